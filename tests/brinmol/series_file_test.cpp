// The series file the fitting program writes, the series table it reads back, and the plot's
// points taken from that table.
#include "brinmol/files/series_file.h"
#include "brinmol/series/series_plot.h"

#include "case_name.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace brinmol;
using testsupport::writeFile;

namespace {

SeriesSettings filesSeries()
{
    SeriesSettings s;
    s.modelFolder = "/data/model";
    s.files = {{"/data/tv0001.05", ""}, {"/data/tv0002.05", "25.5"}};
    return s;
}

}  // namespace

TEST(SeriesFile, IsWrittenOneKeyALineForEachWayOfGivingTheRuns)
{
    SeriesSettings counted = filesSeries();
    counted.runs = SeriesRuns::FirstAndCount;
    counted.firstFile = " m:\\data\\tv1234.00 ";
    counted.count = " 20 ";
    counted.startFromModel = true;
    counted.method = FitMethod::DifferentialEvolution;
    SeriesSettings orso = filesSeries();
    orso.runs = SeriesRuns::Orso;
    orso.orsoFile = "kinetics.ort";
    orso.x = "sample.temperature";
    orso.recentre = true;
    orso.method = FitMethod::PosteriorSampling;
    const std::pair<SeriesSettings, std::string> cases[] = {
        {filesSeries(),
         "model = /data/model\r\nrun = /data/tv0001.05\r\nrun = /data/tv0002.05 25.5\r\nx = run\r\n"
         "start = previous\r\nrecentre = 0\r\nmethod = least_squares\r\n"},
        {counted,
         "model = /data/model\r\nfirst = m:\\data\\tv1234.00\r\ncount = 20\r\nx = run\r\nstart = model\r\n"
         "recentre = 0\r\nmethod = evolution\r\n"},
        {orso,
         "model = /data/model\r\nruns = kinetics.ort\r\nx = sample.temperature\r\nstart = previous\r\n"
         "recentre = 1\r\nmethod = sampling\r\n"},
    };
    for (const auto& [settings, text] : cases) {
        EXPECT_EQ(checkSeriesSettings(settings), "");
        EXPECT_EQ(formatSeriesFile(settings), text);
    }
}

TEST(SeriesFile, RunsTypedOneALineTakeANumberAtTheirEndAsX)
{
    const std::vector<SeriesRun> runs = runsOfLines("tv1.05 12.5\r\n\n  tv2.05\ntv 3.05 x\n");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].dataFile, "tv1.05");
    EXPECT_EQ(runs[0].x, "12.5");
    EXPECT_EQ(runs[1].dataFile, "tv2.05");
    EXPECT_EQ(runs[1].x, "");
    EXPECT_EQ(runs[2].dataFile, "tv 3.05 x");
}

TEST(SeriesFile, DataFilesAreNamedFromTheSeriesFolderWhenThatIsShorter)
{
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"/data/kinetics/tv0201.01", "/data/kinetics/fit", "../tv0201.01"},
        {"/data/kinetics/fit/tv0201.01", "/data/kinetics/fit/", "tv0201.01"},
        {"/d/tv0201.01", "/data/kinetics/fit", "/d/tv0201.01"},
        {"/data/tv0201.01", "", "/data/tv0201.01"},
    };
    for (const auto& [file, folder, name] : cases) EXPECT_EQ(seriesDataName(file, folder), name) << file;
}

struct SettingsSlip {
    const char* what;
    void (*change)(SeriesSettings&);
    const char* message;
};

class SeriesSettingsSlips : public testing::TestWithParam<SettingsSlip> {};

TEST_P(SeriesSettingsSlips, AreRefusedNamingTheBox)
{
    SeriesSettings s = filesSeries();
    GetParam().change(s);
    const std::string why = checkSeriesSettings(s);
    EXPECT_NE(why.find(GetParam().message), std::string::npos) << why;
    EXPECT_NE(why.find("The series file is not written."), std::string::npos) << why;
}

const SettingsSlip kSettingsSlips[] = {
    {"no model", [](SeriesSettings& s) { s.modelFolder = "  "; }, "No model folder is given."},
    {"model with a comment", [](SeriesSettings& s) { s.modelFolder = "/data/#7"; }, "holds a line end or a \"#\""},
    {"no run", [](SeriesSettings& s) { s.files.clear(); }, "No run is given"},
    {"file with a blank", [](SeriesSettings& s) { s.files[0].dataFile = "my run.05"; }, "\"my run.05\" holds a blank"},
    {"x of a run", [](SeriesSettings& s) { s.files[1].x = "2O"; }, "is not a number: \"2O\""},
    {"x of two words", [](SeriesSettings& s) { s.x = "sample temperature"; }, "x must be \"run\" or one ORSO header entry"},
    {"count not whole",
     [](SeriesSettings& s) {
         s.runs = SeriesRuns::FirstAndCount;
         s.firstFile = "tv1.05";
         s.count = "2.5";
     },
     "The count of runs must be a whole number from 1 to 9999: \"2.5\""},
    {"count zero",
     [](SeriesSettings& s) {
         s.runs = SeriesRuns::FirstAndCount;
         s.firstFile = "tv1.05";
         s.count = "0";
     },
     "from 1 to 9999: \"0\""},
    {"no first file",
     [](SeriesSettings& s) {
         s.runs = SeriesRuns::FirstAndCount;
         s.count = "3";
     },
     "No first curve file is given."},
    {"no ORSO file", [](SeriesSettings& s) { s.runs = SeriesRuns::Orso; }, "No ORSO file is given."},
};

INSTANTIATE_TEST_SUITE_P(Cases, SeriesSettingsSlips, testing::ValuesIn(kSettingsSlips),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.what); });

TEST(SeriesFolders, TheModelFolderNeedsItsParametersAndIsNoSeriesFolder)
{
    testsupport::TempFolder root;
    std::filesystem::create_directories(root.file("model"));
    EXPECT_NE(checkSeriesFolders(root.file("series"), root.file("model")).find("holds no fit parameter file sepdrin35.in"),
              std::string::npos);
    writeFile(root.file("model/sepdrin35.in"), "parameters\r\n");
    EXPECT_EQ(checkSeriesFolders(root.file("series"), root.file("model")), "");
    // A model folder relative to the series folder.
    EXPECT_EQ(checkSeriesFolders(root.file("series"), "../model"), "");
    EXPECT_NE(checkSeriesFolders(root.file("model"), ".").find("The series folder is the model folder"), std::string::npos);
    EXPECT_NE(checkSeriesFolders("", root.file("model")).find("No series folder is given."), std::string::npos);
}

TEST(SeriesFile, FitAgainFromARunSetsItsFromLineAndDropsResume)
{
    const std::pair<std::string, std::string> cases[] = {
        {"model = m\r\nrun = a.05\r\n", "model = m\r\nrun = a.05\r\nfrom = 7\r\n"},
        {"model = m\nfrom = 2\nresume = 1\n# from = 1 stays a comment\n",
         "model = m\r\nfrom = 7\r\n# from = 1 stays a comment\r\n"},
        {"from=3\r\nmodel = m\r\nfrom = 4\r\n", "from = 7\r\nmodel = m\r\n"},
    };
    for (const auto& [existing, expected] : cases) EXPECT_EQ(seriesFileFrom(existing, 7), expected);
}

TEST(SeriesFile, TheMethodItNamesIsReadBack)
{
    const std::pair<std::string, std::optional<FitMethod>> cases[] = {
        {"model = m\r\nmethod = evolution\r\n", FitMethod::DifferentialEvolution},
        {"method=sampling  # the posterior\n", FitMethod::PosteriorSampling},
        {"# method = sampling\nmodel = m\n", std::nullopt},
        {"method = simplex\n", std::nullopt},
    };
    for (const auto& [text, method] : cases) EXPECT_EQ(seriesFileMethod(text), method) << text;
}

namespace {

const std::string kHeader =
    "run\tx\tdata\tstatus\titerations\treduced_cost\tthickness_2\tsigma_thickness_2\tcoef\tsigma_coef\r\n";

}  // namespace

TEST(SeriesTable, RowsOfEveryStatusAreRead)
{
    const std::string text = "\xEF\xBB\xBF" + kHeader +
                             "1\t10\ttv1.05\tok\t12\t1.234500E+00\t200.5\t1.50000E+00\t1.01\tundetermined\r\n"
                             "2\t20\ttv2.05\tfailed\t0\t\t\t\t\t\r\n"
                             "3\t3.5e1\ttv3.05\tstopped\t4\t9.000000E-01\t210\t2.00000E+00\t1.02\t1.00000E-02\n";
    SeriesTable t;
    ASSERT_EQ(readSeriesTableText(text, t), "");
    EXPECT_EQ(t.valueNames, (std::vector<std::string>{"thickness_2", "coef"}));
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0].cells[9], "undetermined");
    EXPECT_EQ(t.rows[0].values[0], 200.5);
    EXPECT_EQ(t.rows[0].sigmas[0], 1.5);
    EXPECT_FALSE(t.rows[0].sigmas[1]);
    EXPECT_EQ(t.rows[1].status, RunStatus::Failed);
    EXPECT_FALSE(t.rows[1].values[0]);
    EXPECT_FALSE(t.rows[1].reducedCost);
    EXPECT_EQ(t.rows[2].status, RunStatus::Stopped);
    EXPECT_EQ(t.rows[2].x, 35.0);
    EXPECT_EQ(t.rows[2].dataFile, "tv3.05");
    EXPECT_EQ(t.rows[2].reducedCost, 0.9);
}

struct DamagedTable {
    const char* what;
    std::string text;
    const char* message;
    size_t rowsKept;
};

class DamagedTables : public testing::TestWithParam<DamagedTable> {};

TEST_P(DamagedTables, AreRefusedNamingTheLineAndKeepTheRowsBefore)
{
    SeriesTable t;
    EXPECT_EQ(readSeriesTableText(GetParam().text, t), GetParam().message);
    EXPECT_EQ(t.rows.size(), GetParam().rowsKept);
}

const std::string kGoodRow = "1\t10\ttv1.05\tok\t12\t1.2E+00\t200.5\t1.5E+00\t1.01\tundetermined\r\n";

const DamagedTable kDamagedTables[] = {
    {"empty", "", "the file is empty", 0},
    {"other file", "model = m\r\n", "line 1: column 1 is \"model = m\", not \"run\"", 0},
    {"value without sigma", "run\tx\tdata\tstatus\titerations\treduced_cost\tcoef\r\n", "line 1: a value without its sigma column", 0},
    {"sigma of another value", "run\tx\tdata\tstatus\titerations\treduced_cost\tcoef\tsigma_Nb1_2\r\n",
     "line 1: column 8 is \"sigma_Nb1_2\", not \"sigma_coef\"", 0},
    {"short row", kHeader + kGoodRow + "2\t20\ttv2.05\tok\r\n", "line 3: it holds 4 fields, not 10 as the header names", 1},
    {"run not whole", kHeader + "1.5\t10\ttv1.05\tok\t12\t1.2\t1\t1\t1\t1\r\n",
     "line 2: the run number \"1.5\" is not a whole number from 1", 0},
    {"run past the largest int", kHeader + kGoodRow + "99999999999999999999\t10\ttv1.05\tok\t12\t1.2\t1\t1\t1\t1\r\n",
     "line 3: the run number \"99999999999999999999\" is not a whole number from 1", 1},
    {"run just past the largest int", kHeader + "2147483648\t10\ttv1.05\tok\t12\t1.2\t1\t1\t1\t1\r\n",
     "line 2: the run number \"2147483648\" is not a whole number from 1", 0},
    {"run not a number", kHeader + "nan\t10\ttv1.05\tok\t12\t1.2\t1\t1\t1\t1\r\n",
     "line 2: the run number \"nan\" is not a whole number from 1", 0},
    {"status", kHeader + kGoodRow + "2\t20\ttv2.05\tdone\t12\t1.2\t1\t1\t1\t1\r\n",
     "line 3: the status \"done\" is none of ok, failed, stopped", 1},
    {"empty value of a good run", kHeader + "1\t10\ttv1.05\tok\t12\t1.2\t\t1\t1\t1\r\n",
     "line 2: a value \"\" is not a number", 0},
    {"sigma word", kHeader + "1\t10\ttv1.05\tok\t12\t1.2\t1\tunknown\t1\t1\r\n",
     "line 2: a sigma \"unknown\" is neither a number nor undetermined", 0},
    {"x", kHeader + "1\tx1\ttv1.05\tok\t12\t1.2\t1\t1\t1\t1\r\n", "line 2: x \"x1\" is not a number", 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedTables, testing::ValuesIn(kDamagedTables),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.what); });

TEST(SeriesTable, OfAFolderNamesTheFileWhenItIsMissingOrDamaged)
{
    testsupport::TempFolder folder;
    SeriesTable t;
    const std::string path = folder.file("sepdrin35.tab");
    std::string why = readSeriesTable(folder.path(), t);
    EXPECT_EQ(why.rfind("The series table cannot be read:\r\n" + path + "\r\n", 0), 0u) << why;
    writeFile(path, kHeader + kGoodRow + "2\t20\r\n");
    why = readSeriesTable(folder.path(), t);
    EXPECT_EQ(why, "The series table is damaged:\r\n" + path +
                       "\r\nline 3: it holds 2 fields, not 10 as the header names\r\nThe rows before it are shown.");
    EXPECT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(runFolder(folder.path(), 12), folder.file("0012"));
}

TEST(SeriesPlot, TakesEachRunHoldingTheValueWithItsSigmaAndHoldsTheBarsInside)
{
    SeriesTable t;
    ASSERT_EQ(readSeriesTableText(kHeader + "1\t10\ta\tok\t1\t2.0E+00\t200\t5.0E+00\t1\tundetermined\r\n"
                                            "2\t20\tb\tfailed\t0\t\t\t\t\t\r\n"
                                            "3\t30\tc\tok\t1\t1.0E+00\t210\t1.0E+01\t1\t1E-02\r\n",
                                  t),
              "");
    const SeriesPlot thickness = seriesPlot(t, 0, "run");
    EXPECT_EQ(thickness.title, "thickness_2");
    ASSERT_EQ(thickness.points.size(), 2u);
    EXPECT_EQ(thickness.points[1].run, 3);
    EXPECT_EQ(thickness.points[1].x, 30.0);
    EXPECT_EQ(thickness.points[1].y, 210.0);
    EXPECT_EQ(thickness.points[1].sigma, 10.0);
    // The bars reach 195 and 220; a twentieth of the span beyond.
    EXPECT_DOUBLE_EQ(thickness.yMin, 195 - 1.25);
    EXPECT_DOUBLE_EQ(thickness.yMax, 220 + 1.25);
    EXPECT_DOUBLE_EQ(thickness.xMin, 9.0);
    const SeriesPlot coef = seriesPlot(t, 1, "run");
    EXPECT_FALSE(coef.points[0].sigma);
    const SeriesPlot cost = seriesPlot(t, -1, "run");
    EXPECT_EQ(cost.title, "reduced cost");
    ASSERT_EQ(cost.points.size(), 2u);
    EXPECT_EQ(cost.points[0].y, 2.0);
    EXPECT_FALSE(cost.points[0].sigma);
}

TEST(SeriesPlot, AxisTicksStepByOneTwoOrFiveTimesAPowerOfTen)
{
    const std::tuple<double, double, std::vector<double>> cases[] = {
        {0.0, 1.0, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        {193.75, 221.25, {195, 200, 205, 210, 215, 220}},
        {-0.03, 0.07, {-0.02, 0.0, 0.02, 0.04, 0.06}},
        {1.0, 1.0, {}},
    };
    for (const auto& [low, high, ticks] : cases) {
        const std::vector<double> got = axisTicks(low, high);
        ASSERT_EQ(got.size(), ticks.size()) << low << " " << high;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], ticks[i], 1e-12);
    }
}
