// The joining program and ORSO files: spectra read in k from ORSO files, and the joined result
// written as an ORSO file beside its curve file.
#include "joining/join_orso.h"

#include "common/orso_file.h"
#include "orso_rules.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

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

// The two data sets of one ORSO file "a.ort", each 2 points in k, as spectra 1 and 2.
JoinSettings bothSetsOf(const TempFolder& folder)
{
    writeFile(folder.file("a.ort"), kHead + "0.02 0.5 0.05\n0.04 0.4 0.04\n# data_set: b\n0.06 0.3 0.03\n0.08 0.2 0.02\n");
    JoinSettings s;
    s.count = 2;
    s.spectra[1] = slot(folder.file("a.ort"), 0);
    s.spectra[2] = slot(folder.file("a.ort;b"), 0);
    return s;
}

}  // namespace

TEST(JoinOrso, SpectraInKAndTheResultBesideItsCurveFile)
{
    TempFolder folder;
    JoinSettings s = bothSetsOf(folder);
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
    // Data files are files; the data set is said in a comment.
    EXPECT_NE(text.find("    - file: \"" + folder.file("a.ort") + "\""), std::string::npos) << text;
    EXPECT_EQ(text.find(folder.file("a.ort;b")), std::string::npos) << text;
    EXPECT_NE(text.find("      comment: \"data set b\""), std::string::npos) << text;

    // The first set named twice, once by its number, is one set of points: refused.
    s.spectra[2] = slot(folder.file("a.ort;0"), 0);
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

// One data set spelled two ways is one set of points: two spectra of it over k ranges that meet
// are refused, as one file named twice is.
TEST(JoinOrso, OneDataSetSpelledTwoWaysIsRefusedAsRepeated)
{
    TempFolder folder;
    writeFile(folder.file("r.ort"), kHead.substr(0, kHead.find('\n') + 1) + "# data_set: film\n" +
                                         kHead.substr(kHead.find('\n') + 1) + "0.02 0.5 0.05\n0.04 0.4 0.04\n" +
                                         "# data_set: substrate\n0.06 0.3 0.03\n0.08 0.2 0.02\n");
    writeFile(folder.file("n.ort"), kHead + "0.02 0.5 0.05\n0.04 0.4 0.04\n# data_set: 1\n0.06 0.3 0.03\n" +
                                         "0.08 0.2 0.02\n# data_set: 2\n0.06 0.3 0.03\n0.08 0.2 0.02\n");
    const struct {
        const char* first;
        const char* second;
        bool repeated;
    } cases[] = {
        {"r.ort", "r.ort;film", true},         {"n.ort;1", "n.ort;01", true},  {"n.ort", "n.ort;0", true},
        {"n.ort;2", "n.ort; 02", true},        {"r.ort;film", "r.ort;substrate", false},
        {"n.ort;1", "n.ort;2", false},
    };
    for (const auto& c : cases) {
        JoinSettings s;
        s.count = 2;
        s.spectra[1] = slot(folder.file(c.first), 0);
        s.spectra[2] = slot(folder.file(c.second), 0);
        const std::optional<std::string> refused = typedNumberRefusal(s);
        EXPECT_EQ(refused.has_value(), c.repeated) << c.first << " " << c.second << ": " << refused.value_or("");
        if (refused) {
            EXPECT_NE(refused->find("le m\xeame fichier"), std::string::npos) << *refused;
        }
    }
}

// The result's ORSO file carries what its spectra hold: each spectrum's angle and their range,
// the first ORSO spectrum's title, sample, start date and instrument, and sQz joined like R.
TEST(JoinOrso, ResultCarriesTheSpectraAnglesHeaderAndResolution)
{
    TempFolder folder;
    writeFile(folder.file("a.ort"),
              "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
              "# data_source:\n#   experiment: {title: Interdiffusion in Fe, instrument: Amor, start_date: 2020-12-24}\n"
              "#   sample: {name: fe-457-2}\n"
              "#   measurement: {instrument_settings: {incident_angle: {magnitude: 0.6, unit: deg}}}\n"
              "# columns: [{name: Qz, unit: 1/angstrom}, {name: R}, {name: sR}, {name: sQz}]\n"
              "0.02 0.5 0.05 0.001\n0.04 0.4 0.04 0.002\n0.06 0.4 0.04 0.004\n");
    // A spectrum in wavelength at 1.5 degrees: k = 2 pi sin(1.5 deg) / lambda.
    const double s15 = std::sin(1.5 / 57.2958) * 6.28318;
    writeFile(folder.file("w.01"), "w.01 wavelength\r\n" + std::to_string(s15 / 0.06) + " 0.2 0.02\r\n" +
                                       std::to_string(s15 / 0.05) + " 0.2 0.02\r\n");
    // A second ORSO spectrum with a point at the same k as the first's last one.
    writeFile(folder.file("b.ort"), kHead.substr(0, kHead.find('\n') + 1) +
                                        "# columns: [{name: Qz, unit: 1/angstrom}, {name: R}, {name: sR}, {name: sQz}]\n"
                                        "0.06 0.4 0.04 0.006\n");
    JoinSettings s;
    s.count = 3;
    s.spectra[1] = slot(folder.file("a.ort"), 0);
    s.spectra[2] = {folder.file("w.01"), "0", "100", "1", "1.5", "0", 0};
    s.spectra[3] = slot(folder.file("b.ort"), 0);
    Joiner joiner;
    ASSERT_EQ(joiner.join(s), std::nullopt);
    std::string message;
    ASSERT_TRUE(joiner.write(folder.file("j.02"), true, &message)) << message;
    const std::string text = testsupport::readFile(folder.file("j.02.ort"));
    EXPECT_EQ(testsupport::orsoRuleFaults(text), std::vector<std::string>{});
    for (const char* line : {"    title: \"Interdiffusion in Fe\"\n", "    instrument: \"Amor\"\n",
                             "    start_date: 2020-12-24\n", "    name: \"fe-457-2\"\n",
                             "      incident_angle: {min: 0.6, max: 1.5, unit: deg}\n",
                             "      incident_angle: {magnitude: 0.6, unit: deg}\n",
                             "      incident_angle: {magnitude: 1.5, unit: deg}\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    common::OrsoCurve written;
    ASSERT_TRUE(common::readOrsoFile(folder.file("j.02.ort"), written).ok());
    // k 0.01, 0.02, 0.03 of a.ort (0.03 also in b.ort: averaged), then the wavelength spectrum's
    // 0.05 and 0.06 without a resolution.
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written.sQz[0], 0.001f);
    EXPECT_EQ(written.sQz[2], (0.004f + 0.006f) / 2);
    EXPECT_TRUE(std::isnan(written.sQz[3]) && std::isnan(written.sQz[4]));

    // A curve file first: the ORSO file's title is its whole title line, not the result's tag
    // put in place of its first 9 characters as the curve file's title is.
    s.count = 2;
    s.spectra[1] = s.spectra[2];
    s.spectra[2] = slot(folder.file("b.ort"), 0);
    ASSERT_EQ(joiner.join(s), std::nullopt);
    ASSERT_TRUE(joiner.write(folder.file("j.03"), true, &message)) << message;
    EXPECT_EQ(testsupport::readFile(folder.file("j.03")).find("w.01 wavelength"), std::string::npos);
    EXPECT_NE(testsupport::readFile(folder.file("j.03.ort")).find("    title: \"w.01 wavelength\"\n"), std::string::npos);
}

// A result named as an ORSO file is written as one; with a data set it is refused. The name
// proposed after an ORSO spectrum is a curve file's, which darnoch writes.
TEST(JoinOrso, ResultNamedAsAnOrsoFileAndTheNameProposedAfterOne)
{
    TempFolder folder;
    JoinSettings s = bothSetsOf(folder);
    Joiner joiner;
    ASSERT_EQ(joiner.join(s), std::nullopt);
    std::string message;
    ASSERT_TRUE(joiner.write(folder.file("joined.ort"), true, &message)) << message;
    common::OrsoCurve written;
    ASSERT_TRUE(common::readOrsoFile(folder.file("joined.ort"), written).ok());
    EXPECT_EQ(written.size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(folder.file("joined.ort.ort")));
    EXPECT_FALSE(joiner.write(folder.file("other.ort;1"), true, &message));
    EXPECT_EQ(message, folder.file("other.ort;1") + ": un fichier ORSO s'\xe9" "crit sans \xab ;1 \xbb, rien n'est \xe9" "crit");
    EXPECT_FALSE(std::filesystem::exists(folder.file("other.ort")));

    const struct {
        std::string box, proposal;
    } proposals[] = {
        {"c:\\data\\reflectivity.ort", "c:\\data\\reflectivity.01"},
        {"c:\\data\\reflectivity.ort;01", "c:\\data\\reflectivity.01"},
        {"run.ORT;film", "run.01"},
        {"tv1234.07", "tv1234.08"},
    };
    for (const auto& p : proposals)
        EXPECT_EQ(proposedOutputName(p.box), p.proposal) << p.box;
    ASSERT_TRUE(joiner.write(proposedOutputName(folder.file("a.ort;b")), true, &message)) << message;
    EXPECT_TRUE(std::filesystem::exists(folder.file("a.01.ort")));
}
