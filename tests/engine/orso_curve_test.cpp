// Measured curves named by ORSO files: read in k whatever the abscissa type, the data set chosen
// by its suffix, a damaged file stopping the engine with the reader's message.
#include "engine/files/orso_curve.h"

#include "engine/files/fit_parameters.h"
#include "engine_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <regex>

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

namespace {

// A file of three points in 1/nm, each with a kernel of three nodes after the four columns; a
// row's kernel written as `rows[i]` replaces the first point's.
std::string kernelFile(const std::string& firstKernel = "0.19 0.2 0.21 0.25 0.5 0.25")
{
    return "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
           "# data_source: {experiment: {title: Film}, sample: {name: Ni}}\n"
           "# columns: [{name: Qz, unit: 1/nm}, {name: R}, {error_of: R}, {error_of: Qz},\n"
           "#   {name: kernel_Qz_1}, {name: kernel_Qz_2}, {name: kernel_Qz_3}, {name: kernel_w_1},\n"
           "#   {name: kernel_w_2}, {name: kernel_w_3}]\n"
           "0.2 0.5 0.05 0.01 " + firstKernel + "\n"
           "0.4 0.1 0.01 0.02 0.37 0.4 0.42 0.2 0.6 0.2\n"
           "0.6 0.01 0.001 0.03 0.58 0.6 0.62 0.3 0.4 0.3\n";
}

}  // namespace

// Each point's kernel read in k beside its point, and kept with it when the points are cut to
// the fit range; a file without the columns has none.
TEST(OrsoMeasuredCurves, EachPointsKernelReadInKAndKeptWithItsPoint)
{
    const CurveText text = orsoCurveText(kernelFile(), {"run.ort", ""});
    ASSERT_EQ(text.kernels.size(), 3u);
    EXPECT_EQ(text.kernels[1].k, (std::vector<double>{0.37 / 20, 0.4 / 20, 0.42 / 20}));
    EXPECT_EQ(text.kernels[1].weight, (std::vector<double>{0.2, 0.6, 0.2}));
    EXPECT_TRUE(orsoCurveText(kFile, {"run.ort", ""}).kernels.empty());

    testsupport::TempFolder folder;
    testsupport::writeFile(folder.file("run.ort"), kernelFile());
    enginetest::Parameters p;
    p.names[0] = "run.ort";
    p.kMax = 0.02;
    FitParameterFile f = parseFitParameters(p.text());
    FitListing listing(folder.file("sepdrin35.out"));
    Spectrum s1, s2;
    readMeasuredCurves(folder.path(), f, f.settings, listing, s1, s2);
    ASSERT_EQ(s1.k.size(), 2u);
    ASSERT_EQ(s1.kernels.size(), 2u);
    EXPECT_EQ(s1.kernels[1].weight, (std::vector<double>{0.2, 0.6, 0.2}));
}

// A damaged kernel stops the call, naming the file and the point.
TEST(OrsoMeasuredCurves, ADamagedKernelStopsNamingThePoint)
{
    const struct {
        std::string text, stop;
    } cases[] = {
        {kernelFile("0.19 0.2 0.21 0.25 0.5 0.2499"), " run.ort: the resolution kernel of point 1 (Qz = 0.2): weights sum to 0.9999, not 1"},
        {kernelFile("0.19 0.21 0.2 0.25 0.5 0.25"), " run.ort: the resolution kernel of point 1 (Qz = 0.2): abscissae out of order"},
        {kernelFile("0.19 0.2 0.21 -0.25 1.0 0.25"), " run.ort: the resolution kernel of point 1 (Qz = 0.2): a weight below 0"},
        {kernelFile("nan nan nan nan nan nan"), " run.ort: point 1 (Qz = 0.2) has no resolution kernel"},
        {std::regex_replace(kernelFile(), std::regex("kernel_w_3"), "kernel_w_4"),
         " run.ort: the resolution kernel's columns are not kernel_Qz_1..N and kernel_w_1..N of two nodes or more"},
    };
    for (const auto& c : cases) {
        try {
            orsoCurveText(c.text, {"run.ort", ""});
            ADD_FAILURE() << c.stop;
        } catch (const EngineStop& stop) {
            EXPECT_EQ(stop.line, c.stop);
        }
    }
    // Within 1e-6 of 1 is whole.
    EXPECT_NO_THROW(orsoCurveText(kernelFile("0.19 0.2 0.21 0.25 0.5 0.2500005"), {"run.ort", ""}));
}
