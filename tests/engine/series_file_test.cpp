// The series file: every slip stops the call with one listing line naming the line and writes
// nothing else; the names of a repeated reduction's runs; x from an ORSO header entry; the run's
// fit parameter file and model additions written from the model.
#include "engine/series/series_file.h"

#include "common/file_io.h"
#include "common/number_display.h"
#include "engine/calls/method_end.h"
#include "engine/series/series_fit.h"
#include "engine_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sepdrin;

namespace {

// Two data sets, the second at another temperature and start.
const std::string kSeriesOrso =
    "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
    "# data_source: {experiment: {title: Film, start_date: 2024-05-03T10:00:00}, sample: {name: Ni,"
    " temperature: {magnitude: 300, unit: K}}}\n"
    "# columns: [{name: Qz, unit: 1/angstrom}, {name: R}, {error_of: R}]\n"
    "0.02 0.5 0.05\n0.04 0.1 0.01\n"
    "# data_set: hot\n"
    "# data_source: {experiment: {title: Film, start_date: 2024-05-03T10:30:00+00:00}, sample: {name: Ni,"
    " temperature: {magnitude: 320.5, unit: K}}}\n"
    "0.02 0.4 0.04\n0.04 0.2 0.02\n";

// Lists the names directly inside a folder, sorted, so a folder's whole content can be compared
// with one expected list whatever order the directory iteration gives.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Each case is a whole series file with one slip. runSeries must return false and leave
// sepdrin35.out holding one line that starts at the slip's place and gives its reason. Beside the
// inputs, nothing but that listing may be created.
TEST(SeriesFile, EachSlipStopsWithOneLineNamingItAndWritesNothingElse)
{
    const struct {
        const char* text;
        const char* line;  // the listing's line begins so
        const char* says;  // and holds this
    } cases[] = {
        {"model = model\nrun = a.dat\nspeed = 3\n", " sepdrin35.ser line 3: ", "unknown key \"speed\""},
        {"model = model\nrun a.dat\n", " sepdrin35.ser line 2: ", "is not key = value"},
        {"model = model\nstart = model\nstart = previous\nrun = a.dat\n", " sepdrin35.ser line 3: ",
         "start given twice (first on line 2)"},
        {"model = model\nrun = a.dat\nfirst = tv0001.01\ncount = 3\n", " sepdrin35.ser line 3: ", "runs named two ways"},
        {"model = model\nruns = s.ort\nrun = a.dat\n", " sepdrin35.ser line 3: ", "runs named two ways"},
        {"model = model\nfirst = tv0001.01\ncount = 0\n", " sepdrin35.ser line 3: ", "count must be a whole number"},
        {"model = model\nfirst = tv0001.01\ncount = 2.5\n", " sepdrin35.ser line 3: ", "count must be a whole number"},
        {"model = model\ncount = 4\n", " sepdrin35.ser line 2: ", "count without first"},
        {"model = model\nfirst = tvx.01\ncount = 4\n", " sepdrin35.ser line 2: ", "no run number"},
        {"model = nowhere\nrun = a.dat\n", " sepdrin35.ser line 1: ", "no model folder nowhere"},
        {"model = empty\nrun = a.dat\n", " sepdrin35.ser line 1: ", "Cannot open fit parameter file"},
        {"run = a.dat\n", " sepdrin35.ser: ", "no model folder"},
        {"model = model\n", " sepdrin35.ser: ", "no run"},
        {"model = model\nmethod = evolution\nrun = a.dat\n", " sepdrin35.ser line 2: ",
         "method = evolution, but the call fits by least_squares"},
        {"model = model\nmethod = simplex\nrun = a.dat\n", " sepdrin35.ser line 2: ", "method must be"},
        {"model = model\nstart = sideways\nrun = a.dat\n", " sepdrin35.ser line 2: ", "start must be previous or model"},
        {"model = model\nrecentre = 2\nrun = a.dat\n", " sepdrin35.ser line 2: ", "recentre must be 0 or 1"},
        {"model = model\nrun = a.dat\nrun = b.dat\nfrom = 3\n", " sepdrin35.ser line 4: ", "from must be a whole number from 1 to 2"},
        {"model = model\nrun = a.dat\nresume = 1\nfrom = 1\n", " sepdrin35.ser line 4: ", "from and resume"},
        {"model = model\nruns = s.ort\nx = data_source.sample.pressure\n", " sepdrin35.ser line 3: ",
         "no header entry data_source.sample.pressure"},
        {"model = model\nrun = a.dat\nx = data_source.sample.temperature\n", " sepdrin35.ser line 3: ", "needs ORSO data"},
        {"model = model\nruns = missing.ort\n", " sepdrin35.ser line 2: ", "cannot read missing.ort"},
        // Run numbers past the largest whole number: no wrap to 0, no throw.
        {"model = model\nfirst = tv123456789012345678901.01\ncount = 2\n", " sepdrin35.ser line 2: ",
         "the run number 123456789012345678901 of tv123456789012345678901.01 (run 1) has no next"},
        {"model = model\nfirst = tv18446744073709551614.01\ncount = 3\n", " sepdrin35.ser line 2: ",
         "the run number 18446744073709551615 of tv18446744073709551615.01 (run 2) has no next"},
        // The model's additions with a slip: refused before any run.
        {"model = badmodel\nrun = a.dat\n", " Model folder ", "sepdrin35.mdl line 2"},
    };
    // Every case gets a fresh folder with the same inputs: a good model, a model folder without a
    // fit parameter file, a model whose additions file has a slip, and the ORSO series file. Only
    // the series text differs between cases.
    for (const auto& c : cases) {
        testsupport::TempFolder folder;
        std::filesystem::create_directory(folder.file("model"));
        std::filesystem::create_directory(folder.file("empty"));
        testsupport::writeFile(folder.file("model/sepdrin35.in"), enginetest::Parameters().text());
        std::filesystem::create_directory(folder.file("badmodel"));
        testsupport::writeFile(folder.file("badmodel/sepdrin35.in"), enginetest::Parameters().text());
        testsupport::writeFile(folder.file("badmodel/sepdrin35.mdl"), "background = 0\r\nbounds = thickness_9 0 10\r\n");
        testsupport::writeFile(folder.file("s.ort"), kSeriesOrso);
        testsupport::writeFile(folder.file("sepdrin35.ser"), c.text);
        // The series is run for least squares, which is why the method = evolution case reports a
        // mismatch naming least_squares.
        EXPECT_FALSE(runSeries(folder.path(), FitMethod::LeastSquares, leastSquaresCall)) << c.text;
        const std::string listing = testsupport::readFile(folder.file("sepdrin35.out"));
        // rfind from position 0 matches only at the very start. The place is " sepdrin35.ser line
        // N: " for a slip on line N, and " sepdrin35.ser: " when a needed key (model or a run) is
        // absent from every line.
        EXPECT_EQ(listing.rfind(c.line, 0), 0u) << c.text << listing;
        EXPECT_NE(listing.find(c.says), std::string::npos) << c.text << listing;
        // The first CRLF being the last two characters means the listing is exactly one line,
        // ended by CRLF; a second message would put an earlier CRLF in front.
        EXPECT_EQ(listing.find("\r\n"), listing.size() - 2) << c.text << listing;
        // Only the inputs and the listing may be present, so a refused series leaves no run folder
        // and no table.
        EXPECT_EQ(folderEntries(folder.path()),
                  (std::vector<std::string>{"badmodel", "empty", "model", "s.ort", "sepdrin35.out", "sepdrin35.ser"}))
            << c.text;
    }
}

// In these cases the number that changes follows the file part's leading letters. Its width is
// kept (tv0099 to tv0100) and grows when needed (tv9999 to tv10000). A file part without such
// digits, as run.01 under the folder tv1.2, has no next. A number at or past 18446744073709551615,
// the largest 64-bit whole number, also has none.
TEST(SeriesFile, RunsNamedAsARepeatedReductionNamesThem)
{
    const struct {
        const char* name;
        const char* next;
    } cases[] = {{"tv1234.01", "tv1235.01"},   {"data/tv0099.01", "data/tv0100.01"}, {"tv9999.01", "tv10000.01"},
                 {"c:\\d\\tv7.q.ort", "c:\\d\\tv8.q.ort"}, {"run12", "run13"}, {"tv1.2/run.01", ""},
                 {"tv18446744073709551614.01", "tv18446744073709551615.01"}, {"tv18446744073709551615.01", ""},
                 {"tv123456789012345678901234.01", ""}};
    // value_or("") turns "no next" into an empty string, the expected value of the cases that have
    // none.
    for (const auto& c : cases) EXPECT_EQ(nextRunName(c.name).value_or(""), c.next) << c.name;

    testsupport::TempFolder folder;
    std::filesystem::create_directory(folder.file("model"));
    testsupport::writeFile(folder.file("model/sepdrin35.in"), enginetest::Parameters().text());
    // The key file has CRLF line ends, extra bytes before its first key and a comment after #, and
    // must still parse; its start = model is read as SeriesStart::Model.
    const SeriesFile series =
        parseSeriesFile("\xEF\xBB\xBFmodel = model\r\nfirst = tv0098.01 # the first\r\ncount = 3\r\nstart = model\r\n",
                        folder.path(), FitMethod::Evolution);
    ASSERT_EQ(series.runs.size(), 3u);
    // first = tv0098.01 with count = 3 gives tv0098.01, tv0099.01 and tv0100.01. With no x given,
    // each run's x is its position, 3 for the third.
    EXPECT_EQ(series.runs[2].data, "tv0100.01");
    EXPECT_EQ(series.runs[2].x, 3.0);
    EXPECT_EQ(series.start, SeriesStart::Model);
    // A relative data name gets ../ in front, as it is read from a folder one level below the
    // series folder; an absolute name stays as it is.
    EXPECT_EQ(dataNameFromRunFolder(series.runs[2].data), "../tv0100.01");
    EXPECT_EQ(dataNameFromRunFolder("/data/tv1.01"), "/data/tv1.01");
}

TEST(SeriesFile, XFromARunLineOrAnOrsoHeaderEntry)
{
    testsupport::TempFolder folder;
    std::filesystem::create_directory(folder.file("model"));
    testsupport::writeFile(folder.file("model/sepdrin35.in"), enginetest::Parameters().text());
    testsupport::writeFile(folder.file("s.ort"), kSeriesOrso);
    // An ORSO file named alone gives one run per data set, named file;0 for the first and
    // file;name for each named one. With no x key, x is the position, 1 and 2. The start dates
    // 10:00 and 10:30 give 0 and 1800, seconds from the first run's date. A number on a run line
    // wins over the x key (7, not 320.5), and run = s.ort alone takes its first data set's 300.
    const struct {
        std::string text;
        std::vector<std::string> data;
        std::vector<double> x;
    } cases[] = {
        {"runs = s.ort\n", {"s.ort;0", "s.ort;hot"}, {1, 2}},
        {"runs = s.ort\nx = data_source.sample.temperature\n", {"s.ort;0", "s.ort;hot"}, {300, 320.5}},
        {"runs = s.ort\nx = data_source.experiment.start_date\n", {"s.ort;0", "s.ort;hot"}, {0, 1800}},
        {"run = a.dat 12.5\nrun = b.dat\n", {"a.dat", "b.dat"}, {12.5, 2}},
        {"run = s.ort;hot 7\nrun = s.ort\nx = data_source.sample.temperature\n", {"s.ort;hot", "s.ort"}, {7, 300}},
    };
    for (const auto& c : cases) {
        // The model key is put in front of every case, so the case texts hold only run and x keys.
        const SeriesFile series = parseSeriesFile("model = model\n" + c.text, folder.path(), FitMethod::LeastSquares);
        ASSERT_EQ(series.runs.size(), c.data.size()) << c.text;
        for (std::size_t i = 0; i < c.data.size(); ++i) {
            EXPECT_EQ(series.runs[i].data, c.data[i]) << c.text;
            EXPECT_EQ(series.runs[i].x, c.x[i]) << c.text;
        }
    }
    // isoSeconds counts seconds from 1970-01-01 UTC: one day plus 1.5 s is 86400 + 1.5 = 86401.5.
    // A date alone counts from its midnight. An offset is taken off, so 01:00 at +01:00 is the
    // same instant as midnight UTC, 951868800.
    EXPECT_EQ(isoSeconds("1970-01-02T00:00:01.5Z").value_or(-1), 86401.5);
    EXPECT_EQ(isoSeconds("2000-03-01").value_or(-1), 951868800.0);
    EXPECT_EQ(isoSeconds("2000-03-01T01:00:00+01:00").value_or(-1), 951868800.0);
    // Text that is not a date gives an empty optional, which tests false.
    EXPECT_FALSE(isoSeconds("yesterday"));
}

// runParameterText copies the model's fit parameter file and writes only the data name and the
// given start values into their fixed columns. The expected text is built by making those
// replacements by hand.
TEST(SeriesFile, RunFilesFromTheModelWithOnlyTheirDataAndStartReplaced)
{
    enginetest::Parameters p;
    p.layers = {{0, 1, 0.0941, 0.0941, 0, 0, 1, 230.0, 1, 5.0}, {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 3.0}};
    const std::string model = p.text();
    const std::string text = runParameterText(
        model, "../tv0002.01",
        {{"thickness_1", 231.4567}, {"roughness_1", 6.25}, {"Nb1_1", 0.09}, {"coef", 1.2}, {"resolution", 0.03}}, false,
        false);
    // The fields as the fitting program writes them, in their columns.
    std::vector<std::string> lines = common::splitLines(model);
    // put overwrites the ten columns at a 1-based line and column with the value formatted by the
    // given pattern, as the fitting program writes that field.
    auto put = [&](int line, std::size_t column, double value, const char* pattern) {
        lines[static_cast<std::size_t>(line - 1)].replace(column - 1, 10, common::formatPattern(value, pattern));
    };
    lines[0].replace(0, 44, enginetest::pad("../tv0002.01", 44));
    put(8, 11, 0.03, " 00.000000; -0.000000");
    put(15, 11, 1.2, " 00.000000; -0.000000");
    put(18, 21, 0.09, " 00.000000; -0.000000");
    put(18, 71, 231.4567, " 00000.000; -0000.000");
    put(18, 91, 6.25, " 00000.000; -0000.000");
    std::string expected;
    for (const std::string& line : lines) expected += line + "\r\n";
    // 231.4567 written with three decimals in ten columns is " 00231.457", rounded in the last
    // place.
    EXPECT_EQ(lines[17].substr(70, 10), " 00231.457");
    EXPECT_EQ(text, expected);
    EXPECT_EQ(runParameterText(model, "../tv0002.01", {}, false, false).substr(44), model.substr(44));
    // With three decimals, 1e9 needs fourteen characters and cannot be written in the ten-column
    // thickness field; the test expects the call to stop with EngineStop.
    EXPECT_THROW(runParameterText(model, "x", {{"thickness_1", 1e9}}, false, false), EngineStop);

    // The additions hold a comment line, a background with a start and two bounds, bounds on two
    // parameters and a fronting line, each ended by CRLF.
    const std::string additions = "# film\r\nbackground = 1e-7 0 1e-6\r\nbounds = thickness_1 200 300 # wide\r\n"
                                  "bounds = roughness_1 0 10\r\nfronting = 0.0207\r\n";
    // The run starts 10 above the model in thickness_1 (240 against 230), at the model's
    // roughness_1, and at twice the model's background_1.
    const NamedValues modelStart{{"thickness_1", 230}, {"roughness_1", 5}, {"background_1", 1e-7}};
    const NamedValues start{{"thickness_1", 240}, {"roughness_1", 5}, {"background_1", 2e-7}};
    // Without recentring, only the background's start value is replaced, written as 2e-07. Bounds,
    // comments and other lines are kept as they were.
    EXPECT_EQ(runAdditionsText(additions, start, modelStart, false),
              "# film\r\nbackground = 2e-07 0 1e-6\r\nbounds = thickness_1 200 300 # wide\r\n"
              "bounds = roughness_1 0 10\r\nfronting = 0.0207\r\n");
    // With recentring, bounds move by the start's shift from the model: thickness_1's by 240 - 230
    // = 10, giving 210 310, and the background's by 2e-7 - 1e-7 = 1e-7, giving 1e-07 1.1e-06.
    // roughness_1 did not move, so its line is kept. The rewritten thickness line loses its
    // trailing comment.
    EXPECT_EQ(runAdditionsText(additions, start, modelStart, true),
              "# film\r\nbackground = 2e-07 1e-07 1.1e-06\r\nbounds = thickness_1 210 310\r\n"
              "bounds = roughness_1 0 10\r\nfronting = 0.0207\r\n");
    // Starting at the model's own values gives the additions back byte for byte, even with
    // recentring.
    EXPECT_EQ(runAdditionsText(additions, modelStart, modelStart, true), additions);
}
