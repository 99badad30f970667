// The uncertainty file as the fitting window reads it: the file, whether it belongs to the last
// fit, the table's rows named as the layer grid names the values, the colours of correlations.
#include "brinmol/files/uncertainty_file.h"

#include "brinmol/files/fit_parameter_file.h"
#include "brinmol/files/fit_result_file.h"
#include "fit_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

using namespace brinmol;

namespace {

const std::string kFile =
    "   150     4  0.10234E+01\r\n"
    "    0 coef       1.020000  0.31000E-02\r\n"
    "    2 thickness   500.123  0.47200E-01\r\n"
    "    2 roughness     0.000 undetermined bound\r\n"
    "    2 Nb1        0.094100  0.11610E-03 bound\r\n"
    "  1.000  0.100  0.000 -0.250\r\n"
    "  0.100  1.000  0.000 -0.980\r\n"
    "  0.000  0.000  1.000  0.000\r\n"
    " -0.250 -0.980  0.000  1.000\r\n";

std::vector<LayerRow> grid()
{
    std::vector<LayerRow> rows(3);
    rows[0][LabelColumn] = "Layer 1";
    rows[1][LabelColumn] = "Layer 2";
    rows[2][LabelColumn] = "Substrat";
    return rows;
}

}  // namespace

TEST(UncertaintyFile, RowsNameTheValuesAsTheGridDoes)
{
    UncertaintyFile file;
    ASSERT_EQ(readUncertaintyText(kFile, file), "");
    EXPECT_EQ(file.points, 150);
    EXPECT_DOUBLE_EQ(file.reducedCost, 1.0234);
    ASSERT_EQ(file.correlation.size(), 4u);
    EXPECT_EQ(file.correlation[3][1], -0.98);
    const std::vector<UncertaintyRow> rows = uncertaintyRows(file, grid());
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::vector<std::string>> expected = {
        {"N.F.", "1.02", ".0031", ".304"},
        {"Layer 2 Thic(A)", "500.123", ".0472", ".00944"},
        {"Layer 2 R(A) (on its bound)", "0", "undetermined", ""},
        {"Layer 2 Nb(1) (on its bound)", "9.41", ".0116", ".123"},
    };
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ((std::vector<std::string>{rows[i].parameter, rows[i].value, rows[i].sigma, rows[i].percent}), expected[i])
            << i;
    EXPECT_EQ(shortParameterName(file.entries[1]), "2 Thic");
}

TEST(UncertaintyFile, BrokenTextsSayWhere)
{
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"", "the file is empty"},
        {"   150     x  0.1E+01\r\n", "line 1: "},
        {"   150     1  0.1E+01\r\n", "the file holds 1 lines, not 3"},
        {"   150     1  0.1E+01\r\n    2 thickness 500.1 ******\r\n  1.000\r\n", "line 2: "},
        {"   150     1  0.1E+01\r\n    2 thickness 500.1 0.1 maybe\r\n  1.000\r\n", "line 2: "},
        {"   150     1  0.1E+01\r\n    2 thickness 500.1 0.1\r\n  1.000 0.5\r\n", "line 3: a row of the correlations holds 2"},
        // Numbers no count or line number can be (a damaged file).
        {"   1E+30     1  0.1E+01\r\n    2 thickness 500.1 0.1\r\n  1.000\r\n", "line 1: "},
        {"   150     1  0.1E+01\r\n    1E+30 thickness 500.1 0.1\r\n  1.000\r\n", "line 2: "},
    };
    for (const Case& c : cases) {
        UncertaintyFile file;
        EXPECT_EQ(readUncertaintyText(c.text, file).rfind(c.why, 0), 0u) << c.text;
    }
}

TEST(UncertaintyFile, OnlyTheFileOfTheLastFitIsShown)
{
    testsupport::TempFolder folder;
    UncertaintyFile file;
    EXPECT_NE(readCurrentUncertainties(folder.path(), file).find("is not there"), std::string::npos);

    testsupport::writeFile(folder.file("sepdrin35.ou2"), "result\r\n");
    testsupport::writeFile(folder.file("sepdrin35.ou3"), kFile);
    EXPECT_EQ(readCurrentUncertainties(folder.path(), file), "");
    EXPECT_EQ(file.entries.size(), 4u);

    // A result file written after it: a fit that stopped, or values of another fit.
    const auto written = std::filesystem::last_write_time(folder.file("sepdrin35.ou3"));
    std::filesystem::last_write_time(folder.file("sepdrin35.ou2"), written + std::chrono::seconds(1));
    EXPECT_NE(readCurrentUncertainties(folder.path(), file).find("is older than the fit result file"),
              std::string::npos);
}

TEST(UncertaintyFile, CorrelationsGoFromBlueThroughWhiteToRed)
{
    struct Case {
        double r;
        int red, green, blue;
    } cases[] = {{-1.0, 0, 0, 255}, {-0.5, 128, 128, 255}, {0.0, 255, 255, 255},
                 {0.5, 255, 128, 128}, {1.0, 255, 0, 0},    {1.5, 255, 0, 0}};
    for (const Case& c : cases) {
        const CorrelationColour colour = correlationColour(c.r);
        EXPECT_EQ(colour.red, c.red) << c.r;
        EXPECT_EQ(colour.green, c.green) << c.r;
        EXPECT_EQ(colour.blue, c.blue) << c.r;
    }
    const CorrelationColour undefined = correlationColour(std::nan(""));
    EXPECT_EQ(undefined.green, 255);
}

// The uncertainties say which fit they belong to (its iterations and cost), whether that fit
// stopped on "Max iterations:", and whether the window shows other values than the fit's.
TEST(UncertaintyFile, TheLinesSayWhichFitTheUncertaintiesBelongTo)
{
    const std::string result = "  0.003000  1.050000 0.50823E+00        68\r\n"
                               "  0.000000  0.000000 0.000E+00 0.000E+00     0.000     0.000\r\n"
                               "  0.094100  0.094100 0.000E+00 0.000E+00   500.123     0.000\r\n";
    const std::string fitLine = "Fit of these uncertainties: Iter. # 68, Chi**2= .50823";
    const std::string maxLine = "That fit stopped on \"Max iterations:\" (68) while its steps still lowered the "
                                "cost: it may not have reached the minimum.";
    const std::string otherLine = "The fitting window shows other values than this fit's: \"Final values\" shows them.";
    struct Case {
        const char* what;
        std::string maxIterations;
        bool showsTheFit;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"the fit's values shown, ended before its Max iterations", "100", true, {fitLine}},
        {"stopped on Max iterations", "68", true, {fitLine, maxLine}},
        {"the start values shown", "100", false, {fitLine, otherLine}},
        {"both", "68", false, {fitLine, maxLine, otherLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder folder;
        FitSetup parameters = test::exampleSetup();
        parameters.maxIterations = c.maxIterations;
        testsupport::writeFile(folder.file("sepdrin35.in"), formatFitParameterFile(parameters));
        testsupport::writeFile(folder.file("sepdrin35.ou2"), result);
        const auto written = std::filesystem::last_write_time(folder.file("sepdrin35.in"));
        std::filesystem::last_write_time(folder.file("sepdrin35.ou2"), written + std::chrono::seconds(1));
        FitSetup shown = test::exampleSetup();
        if (c.showsTheFit) {
            ASSERT_EQ(readFitResultText(result, shown), "");
        }
        EXPECT_EQ(uncertaintyFitLines(folder.path(), shown), c.lines);
    }
    // No result file: nothing to say.
    testsupport::TempFolder empty;
    EXPECT_TRUE(uncertaintyFitLines(empty.path(), test::exampleSetup()).empty());
}
