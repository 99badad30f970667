// Measured curves named by ORSO files: read in k whatever the abscissa type, the data set chosen
// by its suffix, a damaged file stopping the engine with the reader's message.
#include "engine/files/orso_curve.h"

#include "engine/files/fit_parameters.h"
#include "engine_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace sepdrin;

namespace {

const std::string kFile = "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
                          "# data_source: {experiment: {title: Film}, sample: {name: Ni}}\n"
                          "# columns: [{name: Qz, unit: 1/nm}, {name: R}, {error_of: R}]\n"
                          "0.2 0.5 0.05\n0.4 0.1 0.01\n0.6 0.01 0.001\n"
                          "# data_set: spin_down\n"
                          "0.2 0.4 0.04\n0.4 0.2 0\n";

}  // namespace

TEST(OrsoMeasuredCurves, PointsInKWhateverTheAbscissaTypeAndSaidSoInTheListing)
{
    testsupport::TempFolder folder;
    testsupport::writeFile(folder.file("run.ort"), kFile);
    for (long long type : {2LL, 3LL}) {
        enginetest::Parameters p;
        p.names[0] = "run.ort";
        p.names[3] = "run.ort;spin_down";
        p.doubleFit = 1;
        p.abscissaType = type;
        FitParameterFile f = parseFitParameters(p.text());
        FitListing listing(folder.file("sepdrin35.out"));
        Spectrum s1, s2;
        EXPECT_TRUE(readMeasuredCurves(folder.path(), f, f.settings, listing, s1, s2));
        listing.close();
        const std::string typeLine = type == 2 ? "" : " ORSO file: points read in k, abscissa type 3 not applied\r\n";
        EXPECT_EQ(testsupport::readFile(folder.file("sepdrin35.out")),
                  " Number of points read :     3\r\n" + typeLine + "   No sigma in data file2, I guess 1% error\r\n" +
                      " Number of points read :     2\r\n" + typeLine)
            << type;
        EXPECT_EQ(s1.k, (std::vector<double>{0.01, 0.02, 0.03})) << type;
        EXPECT_EQ(s1.r, (std::vector<double>{0.5, 0.1, 0.01}));
        EXPECT_EQ(s1.title.substr(0, 10), "Film | Ni ");
        EXPECT_EQ(s1.title.size(), kTitleLength);
        EXPECT_EQ(s2.r, (std::vector<double>{0.4, 0.2}));
    }
}

TEST(OrsoMeasuredCurves, DamagedFileStopsWithTheReadersMessage)
{
    const struct {
        std::string text, set, stop;
    } cases[] = {
        {kFile + "0.1 x\n", "spin_down", " run.ort, line 10: \"x\" is not a number"},
        {kFile, "up", " run.ort: no data set \"up\", the file holds 0, \"spin_down\""},
        // The engine fits in double precision the numbers a single-precision curve file holds.
        {kFile + "0.8 1e39 0\n", "spin_down", " run.ort, line 10: 1e39 is beyond single precision"},
        {"# columns\n", "", " run.ort, line 1: not an ORSO reflectivity file (the first line does not begin \"# # ORSO "
                              "reflectivity data file\")"},
    };
    for (const auto& c : cases) {
        try {
            orsoCurveText(c.text, {"run.ort", c.set});
            ADD_FAILURE() << c.stop;
        } catch (const EngineStop& stop) {
            EXPECT_EQ(stop.line, c.stop);
        }
    }
}

// A file whose first set is named at the end of the main header, after its columns (as orsopy
// writes): that set by its name, or without a suffix, and the next set by its own.
TEST(OrsoMeasuredCurves, FirstSetNamedAfterItsColumns)
{
    const std::string text = "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
                             "# data_source: {experiment: {title: Film}, sample: {name: Ni}}\n"
                             "# columns: [{name: Qz, unit: 1/nm}, {name: R}, {error_of: R}]\n"
                             "# data_set: spin_up\n"
                             "# #  Qz R sR\n"
                             "0.2 0.5 0.05\n0.4 0.1 0.01\n"
                             "# data_set: spin_down\n"
                             "0.2 0.4 0.04\n";
    const struct {
        const char* set;
        std::vector<double> r;
    } cases[] = {{"", {0.5, 0.1}}, {"spin_up", {0.5, 0.1}}, {"spin_down", {0.4}}};
    for (const auto& c : cases) {
        try {
            const CurveText curve = orsoCurveText(text, {"run.ort", c.set});
            EXPECT_EQ(curve.r, c.r) << c.set;
            EXPECT_EQ(curve.x.front(), 0.01) << c.set;
        } catch (const EngineStop& stop) {
            ADD_FAILURE() << c.set << ":" << stop.line;
        }
    }
}

// The ORSO example holds the points of the example curve file: the engine fits the same numbers
// from either, so brinmol's fit of one is the fit of the other.
TEST(OrsoMeasuredCurves, ExampleGivesTheEngineTheCurveFilesNumbers)
{
    Spectrum fromCurve, fromOrso, none;
    for (auto [name, spectrum] : {std::pair{"reflectivity.txt", &fromCurve}, std::pair{"reflectivity.ort;film", &fromOrso}}) {
        enginetest::Parameters p;
        p.names[0] = name;
        FitParameterFile f = parseFitParameters(p.text());
        testsupport::TempFolder folder;
        FitListing listing(folder.file("sepdrin35.out"));
        try {
            readMeasuredCurves(SUITE_EXAMPLES_DIR, f, f.settings, listing, *spectrum, none);
        } catch (const EngineStop& stop) {
            FAIL() << name << ":" << stop.line;
        }
    }
    ASSERT_EQ(fromCurve.k.size(), 150u);
    EXPECT_EQ(fromOrso.k, fromCurve.k);
    EXPECT_EQ(fromOrso.r, fromCurve.r);
    EXPECT_EQ(fromOrso.sigma, fromCurve.sigma);
}

// Rows of nan (bins without counts) are skipped, and the listing says how many.
TEST(OrsoMeasuredCurves, RowsOfNanSkippedAndCountedInTheListing)
{
    testsupport::TempFolder folder;
    testsupport::writeFile(folder.file("run.ort"), kFile.substr(0, kFile.find("# data_set")) + "nan nan nan\n0.8 nan nan\n");
    enginetest::Parameters p;
    p.names[0] = "run.ort";
    FitParameterFile f = parseFitParameters(p.text());
    FitListing listing(folder.file("sepdrin35.out"));
    Spectrum s1, s2;
    readMeasuredCurves(folder.path(), f, f.settings, listing, s1, s2);
    listing.close();
    EXPECT_EQ(testsupport::readFile(folder.file("sepdrin35.out")),
              " Number of points read :     3\r\n ORSO file: 2 rows of nan skipped\r\n");
    EXPECT_EQ(s1.k, (std::vector<double>{0.01, 0.02, 0.03}));
}
