// The joining program and ORSO files: spectra read in k from ORSO files, and the joined result
// written as an ORSO file beside its curve file.
#include "joining/join_orso.h"

#include "common/orso_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace darnoch;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

const std::string kHead = "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
                          "# columns: [{name: Qz, unit: 1/angstrom}, {name: R}, {error_of: R}]\n";

SpectrumSlot slot(const std::string& file, int fileInK)
{
    // The angle box holds no number: an ORSO spectrum needs none, its points being in k.
    return {file, "0", "100", "1", "x", "0", fileInK};
}

}  // namespace

TEST(JoinOrso, SpectraInKAndTheResultBesideItsCurveFile)
{
    TempFolder folder;
    writeFile(folder.file("a.ort"), kHead + "0.02 0.5 0.05\n0.04 0.4 0.04\n# data_set: b\n0.06 0.3 0.03\n0.08 0.2 0.02\n");
    JoinSettings s;
    s.count = 2;
    s.spectra[1] = slot(folder.file("a.ort"), 0);
    s.spectra[2] = slot(folder.file("a.ort;b"), 0);
    Joiner joiner;
    ASSERT_EQ(joiner.join(s), std::nullopt);
    const WorkCurve& r = joiner.result();
    ASSERT_EQ(r.m, 4);
    EXPECT_EQ(r.x[1], 0.01f);
    EXPECT_EQ(r.x[4], 0.04f);
    std::string message;
    ASSERT_TRUE(joiner.write(folder.file("j.02"), true, &message)) << message;
    common::OrsoCurve written;
    ASSERT_TRUE(common::readOrsoFile(folder.file("j.02.ort"), written).ok());
    EXPECT_EQ(written.k, (std::vector<double>{0.01f, 0.02f, 0.03f, 0.04f}));
    EXPECT_EQ(written.r[3], 0.2f);
    EXPECT_EQ(written.sR[3], 0.02f);
    EXPECT_FALSE(written.hasResolution && !std::isnan(written.sQz[0]));
    const std::string text = testsupport::readFile(folder.file("j.02.ort"));
    EXPECT_NE(text.find("  software: {name: \"darnoch\""), std::string::npos);
    EXPECT_NE(text.find("    - file: \"" + folder.file("a.ort;b") + "\""), std::string::npos);

    // The first set named twice, once by its number, is one set of points: refused.
    s.spectra[2] = slot(folder.file("a.ort;1"), 0);
    EXPECT_NE(joiner.join(s), std::nullopt);
    s.spectra[2] = slot(folder.file("a.ort;b"), 0);

    // Saved in wavelength, the ORSO file still holds the points in k.
    s.saveInK = false;
    ASSERT_EQ(joiner.join(s), std::nullopt);
    ASSERT_TRUE(joiner.write(folder.file("l.02"), false, &message)) << message;
    ASSERT_TRUE(common::readOrsoFile(folder.file("l.02.ort"), written).ok());
    EXPECT_EQ(written.k[0], 0.01f);
}

TEST(JoinOrso, DamagedSpectrumAndAResultThatWouldReplaceASpectrum)
{
    TempFolder folder;
    writeFile(folder.file("a.ort"), kHead + "0.02 0.5 0.05\n0.04 0.4 0.04\n");
    writeFile(folder.file("bad.ort"), kHead + "0.02 0.5\n");
    JoinSettings s;
    s.count = 2;
    s.spectra[1] = slot(folder.file("a.ort"), 1);
    s.spectra[2] = slot(folder.file("bad.ort"), 1);
    Joiner joiner;
    EXPECT_EQ(joiner.join(s), folder.file("bad.ort") + ", line 3: 2 numbers where the columns need 3");
    // The result "a" would put its ORSO file over spectrum 1: the curve file is written, the
    // ORSO file refused.
    writeFile(folder.file("b.ort"), kHead + "0.06 0.3 0.03\n0.08 0.2 0.02\n");
    s.spectra[2] = slot(folder.file("b.ort"), 1);
    ASSERT_EQ(joiner.join(s), std::nullopt);
    const std::string before = testsupport::readFile(folder.file("a.ort"));
    std::string message;
    EXPECT_FALSE(joiner.write(folder.file("a"), true, &message));
    EXPECT_EQ(message, folder.file("a.ort") + ": fichier du Spectre 1, non remplac\xe9");
    EXPECT_EQ(testsupport::readFile(folder.file("a.ort")), before);
}
