// Series fits on a made-up series of a nickel film that swells: each run fitted as a single call,
// the thickness followed within its uncertainty with both starts, a damaged run marked and
// passed over, a stopped series resumed to the table of one that was not stopped.
#include "engine/calls/method_calls.h"
#include "engine/series/series_fit.h"

#include "common/file_io.h"
#include "common/fit_folder_lock.h"
#include "engine/calls/method_end.h"
#include "engine/files/method_progress.h"
#include "method_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sepdrin;

namespace {

// Every made-up curve has 30 points from kFirstK 0.006 in steps of kStepK 0.001: the same grid for
// every run and for the double fit's second file.
constexpr int kPoints = 30;
constexpr double kFirstK = 0.006, kStepK = 0.001;

// The true thickness rises linearly from 200 at run 1 to 260 at the last run; for 5 runs, run 3
// has 200 + 60 * 2 / 4 = 230. max(1, runs - 1) keeps a one-run series from dividing by zero,
// giving 200.
double trueThickness(int run, int runs) { return 200.0 + 60.0 * (run - 1) / std::max(1, runs - 1); }

// A series folder of `runs` curve files tv0001.01 ... as a repeated reduction names them (5 %
// noise), a model folder of the film started at 230 Å with its thickness fitted, and the
// series file with `keys` added.
struct SwellingSeries {
    // Every file of the test is written under this temporary folder: the model folder, the runs'
    // data, the series file and what the series writes back (run folders 0001 on, the table, the
    // listing).
    testsupport::TempFolder folder;
    int runs;

    // The model folder is written first, then one noisy curve per run, then the series file naming
    // them.
    SwellingSeries(int count, const std::string& keys) : runs(count)
    {
        // The model's settings ask for the chi2 cost; tests that need other settings overwrite
        // this file after construction.
        std::filesystem::create_directory(folder.file("model"));
        testsupport::writeFile(folder.file("model/sepdrin35.in"), model().text());
        testsupport::writeFile(folder.file("model/sepdrin35.cfg"), "cost = chi2\r\n");
        for (int run = 1; run <= runs; ++run) {
            char name[32];
            // %04d gives the four-digit names tv0001.01, tv0002.01 and so on, which first =
            // tv0001.01 steps through one by one.
            std::snprintf(name, sizeof name, "tv%04d.01", run);
            const std::vector<enginetest::Point> curve =
                enginetest::engineCurve(enginetest::nickelFilm(trueThickness(run, runs)), kPoints, kFirstK, kStepK);
            // Each run gets its own noise seed, 100 + run, so no two runs carry the same noise,
            // and reruns of a test see the same data.
            testsupport::writeFile(folder.file(name), enginetest::measured(curve, 0.05, 100 + run));
        }
        writeSeries(keys);
    }

    // The film started at 230 Å with its thickness fitted.
    static enginetest::Parameters model()
    {
        // The fits start at 230 Å while the runs span 200 to 260, so most runs must move the
        // thickness to fit.
        enginetest::Parameters model = enginetest::nickelFilm(230.0);
        model.names = {"data1.dat", "toto", "calc1.dat", "", "toto", ""};
        model.thickness = {150.0, 320.0, 0.01};
        // thicknessMark = 1 makes thickness_1 the fitted parameter, whose value and sigma the
        // table's thickness_1 and sigma_thickness_1 columns report.
        model.layers[0].thicknessMark = 1;
        return model;
    }

    // Rewriting the series file between calls to runSeries lets the same folder be fitted again
    // with keys such as resume or from, keeping first and count unchanged.
    void writeSeries(const std::string& keys) const
    {
        testsupport::writeFile(folder.file("sepdrin35.ser"),
                               "model = model\r\nfirst = tv0001.01\r\ncount = " + std::to_string(runs) + "\r\n" + keys);
    }
    std::string table() const { return testsupport::readFile(folder.file("sepdrin35.tab")); }
};

// The table's rows as cells by column name.
std::vector<std::map<std::string, std::string>> tableRows(const std::string& text)
{
    // Each line is split at every tab, keeping empty cells, so a failed row's blank cells still
    // line up with the header.
    std::vector<std::vector<std::string>> lines;
    for (const std::string& line : common::splitLines(text)) {
        std::vector<std::string> cells;
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            cells.push_back(line.substr(at, tab - at));
        cells.push_back(line.substr(at));
        lines.push_back(cells);
    }
    std::vector<std::map<std::string, std::string>> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::map<std::string, std::string> row;
        for (std::size_t c = 0; c < lines[0].size() && c < lines[i].size(); ++c) row[lines[0][c]] = lines[i][c];
        rows.push_back(row);
    }
    return rows;
}

// The thickness field of a fit parameter file's first layer line.
std::string startThickness(const std::string& folder)
{
    return common::splitLines(testsupport::readFile(folder + "/sepdrin35.in"))[17].substr(70, 10);
}

}  // namespace

TEST(SeriesFit, SwellingFilmFollowedWithinThreeSigmaWithBothStarts)
{
    // start = previous and start = model must both follow the same swelling, each on a fresh
    // folder.
    for (const char* start : {"previous", "model"}) {
        SwellingSeries series(50, std::string("start = ") + start + "\r\n");
        // The runs' data are the engine's curves, smeared by its window.
        testsupport::writeFile(series.folder.file("model/sepdrin35.cfg"), "cost = chi2\r\nsmearing = part\r\n");
        ASSERT_TRUE(runSeries(series.folder.path(), FitMethod::LeastSquares, leastSquaresCall)) << start;
        const auto rows = tableRows(series.table());
        // The table has one row per run, in run order, so row i - 1 is run i.
        ASSERT_EQ(rows.size(), 50u) << start;
        for (int run = 1; run <= 50; ++run) {
            const auto& row = rows[static_cast<std::size_t>(run - 1)];
            ASSERT_EQ(row.at("status"), "ok") << start << " run " << run;
            EXPECT_EQ(row.at("run"), std::to_string(run));
            const double fitted = std::stod(row.at("thickness_1"));
            const double sigma = std::stod(row.at("sigma_thickness_1"));
            // The fitted thickness must lie within three of its own sigmas of the true one. A fit
            // that misses passes only if its stated uncertainty covers the miss.
            EXPECT_LT(std::fabs(fitted - trueThickness(run, 50)), 3.0 * sigma) << start << " run " << run;
        }
        // The listing's closing line counts all 50 fitted and none failed.
        EXPECT_NE(testsupport::readFile(series.folder.file("sepdrin35.out")).find(" Series ended: 50 runs of 50 fitted, 0 failed"),
                  std::string::npos);
    }
}

TEST(SeriesFit, EachRunsFilesAreThoseOfASingleCallFromItsStart)
{
    // The model's curve and profile named outside the run folders, as a model names its own
    // (c:\data\film_fit.txt): each run writes them in its folder, under their file part.
    const struct {
        const char* name;
        FitMethod method;
        bool (*call)(const std::string&);  // the entry point's call: a series in a series folder
        const char* settings;
    } methods[] = {
        {"least squares", FitMethod::LeastSquares, runLeastSquares, "cost = chi2\r\n"},
        {"sampler", FitMethod::Sampler, runPosteriorSampling, "cost = chi2\r\nwalkers = 8\r\nsteps = 30\r\nseed = 3\r\n"},
    };
    for (const auto& m : methods) {
        for (const char* start : {"previous", "model"}) {
            SwellingSeries series(3, std::string("start = ") + start + "\r\n");
            enginetest::Parameters model = SwellingSeries::model();
            // The model names its profile ../prof.dat and its curve by a path in the series
            // folder. Each run must write them in its own folder, as prof.dat and fit.dat.
            model.names = {"data1.dat", "../prof.dat", series.folder.file("fit.dat"), "", "", ""};
            model.profileWanted = 1;
            testsupport::writeFile(series.folder.file("model/sepdrin35.in"), model.text());
            testsupport::writeFile(series.folder.file("model/sepdrin35.cfg"), m.settings);
            ASSERT_TRUE(m.call(series.folder.path())) << m.name << start;
            // Nothing a run writes may land in the series folder itself, though the model's names
            // point there.
            for (const char* runFile : {"fit.dat", "prof.dat", "sepdrin35.chn", "sepdrin35.ou4"})
                EXPECT_FALSE(std::filesystem::exists(series.folder.file(runFile))) << m.name << start << runFile;
            std::vector<std::string> wanted{"fit.dat", "prof.dat", "sepdrin35.ou2", "sepdrin35.ou3"};
            // Only the sampler also writes sepdrin35.chn and sepdrin35.ou4, in each run folder.
            if (m.method == FitMethod::Sampler) wanted.insert(wanted.end(), {"sepdrin35.chn", "sepdrin35.ou4"});
            for (const char* folder : {"0001", "0002", "0003"})
                for (const std::string& file : wanted)
                    EXPECT_TRUE(std::filesystem::exists(series.folder.file(folder) + "/" + file)) << m.name << start << folder << file;

            // Run 2's inputs, as the series wrote them, are copied to a fresh folder and fitted by
            // the same call. With start = previous they hold run 1's fitted values, so the
            // comparison covers the start too. The sampler's fixed seed makes its output repeat.
            const std::string run = series.folder.file("0002"), single = series.folder.file("single");
            std::filesystem::create_directory(single);
            for (const char* input : {"sepdrin35.in", "sepdrin35.cfg"})
                std::filesystem::copy_file(run + "/" + input, single + "/" + input);
            ASSERT_TRUE(m.call(single));
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(single))
                names.push_back(entry.path().filename().string());
            EXPECT_GE(names.size(), wanted.size() + 4);  // and sepdrin35.in, .cfg, .out, .ou1
            // Every file of the single call must equal the run's file of the same name, and the
            // run folder may hold no file the single call lacks, so the two folders match exactly.
            for (const std::string& name : names)
                EXPECT_EQ(testsupport::readFile(run + "/" + name), testsupport::readFile(single + "/" + name))
                    << m.name << start << name;
            for (const auto& entry : std::filesystem::directory_iterator(run))
                EXPECT_TRUE(std::filesystem::exists(single + "/" + entry.path().filename().string())) << entry.path();
        }
    }
}

// Data names longer than the parameter file's field (common for ORSO files): each run takes its
// whole name from its settings, the field holding the name's first columns; the model's own
// data_file_1 is not the run's.
TEST(SeriesFit, RunsOfDataNamesLongerThanTheParameterFieldAreFitted)
{
    SwellingSeries series(2, "");
    testsupport::writeFile(series.folder.file("model/sepdrin35.cfg"),
                           "cost = chi2\r\ndata_file_1 = data1.dat\r\n# kept\r\n");
    // The long name alone is 55 characters, longer than the 44-column data field, before ../ and
    // the run name are added.
    const std::string longName = "swelling_film_in_d2o_vapour_measured_at_twenty_degrees_";
    std::string ser = "model = model\r\n";
    for (const char* run : {"tv0001.01", "tv0002.01"}) {
        std::filesystem::copy_file(series.folder.file(run), series.folder.file(longName + run));
        ser += "run = " + longName + run + "\r\n";
    }
    testsupport::writeFile(series.folder.file("sepdrin35.ser"), ser);
    // runLeastSquares is the entry point; with sepdrin35.ser in the folder it fits the series.
    ASSERT_TRUE(runLeastSquares(series.folder.path()));
    const auto rows = tableRows(series.table());
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) EXPECT_EQ(row.at("status"), "ok") << row.at("run");
    // The run's settings keep the model's other lines and comments in order and end with
    // data_file_1 naming the run's own data through ../, in place of the model's data1.dat.
    EXPECT_EQ(testsupport::readFile(series.folder.file("0002/sepdrin35.cfg")),
              "cost = chi2\r\n# kept\r\ndata_file_1 = ../" + longName + "tv0002.01\r\n");
    // The parameter file's field holds only the first 44 characters of that same name.
    EXPECT_EQ(common::splitLines(testsupport::readFile(series.folder.file("0002/sepdrin35.in")))[0].substr(0, 44),
              ("../" + longName).substr(0, 44));
}

// A double fit: every run fits its own data beside the model folder's second data file, which
// the run folders name by its whole path (a name from the model folder would be read from the
// run's own folder, which holds no such file).
TEST(SeriesFit, ADoubleFitsSecondDataFileIsTheModelFolders)
{
    SwellingSeries series(2, "");
    enginetest::Parameters model = SwellingSeries::model();
    model.doubleFit = 1;
    // The second name is tried short, then longer than the 44-column field, on the same folder,
    // whose table is refitted each time.
    for (const std::string second : {"second.dat", "second_spectrum_of_the_swelling_film_at_twenty_degrees.dat"}) {
        SCOPED_TRACE(second);
        model.names = {"data1.dat", "toto", "calc1.dat", second, "toto", "calc2.dat"};
        testsupport::writeFile(series.folder.file("model/sepdrin35.in"), model.text());
        // Only a name too long for the field is also given in the model's settings, as
        // data_file_2. For the short name the settings stay as the constructor wrote them.
        if (second.size() > 44)
            testsupport::writeFile(series.folder.file("model/sepdrin35.cfg"),
                                   "cost = chi2\r\ndata_file_2 = " + second + "\r\n");
        const std::vector<enginetest::Point> curve =
            enginetest::engineCurve(enginetest::nickelFilm(230.0), kPoints, kFirstK, kStepK);
        // The second curve lies in the model folder, made at the model's 230 Å, and is the same
        // for both runs.
        testsupport::writeFile(series.folder.file("model/" + second), enginetest::measured(curve, 0.05, 7));
        ASSERT_TRUE(runLeastSquares(series.folder.path()));
        const auto rows = tableRows(series.table());
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& row : rows) EXPECT_EQ(row.at("status"), "ok") << row.at("run");
        // The run folders must name it by its absolute, lexically normal path, so relative parts
        // are resolved.
        const std::string whole =
            std::filesystem::absolute(series.folder.file("model/" + second)).lexically_normal().string();
        const std::string line4 = common::splitLines(testsupport::readFile(series.folder.file("0002/sepdrin35.in")))[3];
        EXPECT_EQ(line4.substr(0, std::min<std::size_t>(44, whole.size())), whole.substr(0, 44));
        const std::string cfg = testsupport::readFile(series.folder.file("0002/sepdrin35.cfg"));
        // The run's settings name the whole path only when it is longer than 44 characters; a
        // shorter one stays in the parameter file alone.
        EXPECT_EQ(cfg.find("data_file_2 = " + whole + "\r\n") != std::string::npos, whole.size() > 44) << cfg;
    }
}

TEST(SeriesFit, DamagedRunMarkedAndTheNextFittedFromTheRunBeforeIt)
{
    SwellingSeries series(5, "");
    // Run 3's curve is overwritten with text that cannot be read as data, so its fit fails.
    testsupport::writeFile(series.folder.file("tv0003.01"), "TV0003.01 damaged\r\n 0.1E-01 x\r\n");
    // A failed run does not fail the series: runSeries still returns true.
    ASSERT_TRUE(runSeries(series.folder.path(), FitMethod::LeastSquares, leastSquaresCall));
    const auto rows = tableRows(series.table());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].at("status"), "failed");
    // A failed row keeps its data and status but leaves its fit cells empty.
    for (const char* empty : {"iterations", "reduced_cost", "thickness_1", "sigma_thickness_1"})
        EXPECT_EQ(rows[2].at(empty), "") << empty;
    for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_EQ(rows[i].at("status"), "ok") << i;
    const std::string listing = testsupport::readFile(series.folder.file("sepdrin35.out"));
    EXPECT_NE(listing.find(" Run 0003 tv0003.01 : failed, "), std::string::npos) << listing;
    EXPECT_NE(listing.find(" 1 failed"), std::string::npos) << listing;
    // Run 4 starts from run 2's thickness, run 2 from run 1's.
    EXPECT_EQ(std::stod(startThickness(series.folder.file("0004"))), std::stod(rows[1].at("thickness_1")));
    EXPECT_EQ(std::stod(startThickness(series.folder.file("0002"))), std::stod(rows[0].at("thickness_1")));
    // With no start key, each run here starts from the last run that was fitted ok, skipping run
    // 3; run 1 starts from the model's own 230, written " 00230.000".
    EXPECT_EQ(startThickness(series.folder.file("0001")), " 00230.000");
}

TEST(SeriesFit, StopThenResumeGivesTheTableOfOneSeries)
{
    // A series of 6 fitted without a stop gives the table that the stopped and refitted series
    // must reproduce.
    SwellingSeries whole(6, "");
    ASSERT_TRUE(runSeries(whole.folder.path(), FitMethod::LeastSquares, leastSquaresCall));

    SwellingSeries stopped(6, "");
    int calls = 0;
    std::vector<MethodProgress> seen;
    // The stop file made while run 3 is fitted: the series ends after it.
    auto stopAtThird = [&](FitCall& call, const MethodSettings& settings) {
        seen.push_back(methodProgress());
        leastSquaresCall(call, settings);
        // The stop file is written only after the third fit returns, so run 3 is finished and
        // recorded in the table before the series stops.
        if (++calls == 3) testsupport::writeFile(stopped.folder.file("sepdrin35.stp"), "");
    };
    EXPECT_FALSE(runSeries(stopped.folder.path(), FitMethod::LeastSquares, stopAtThird));
    EXPECT_EQ(tableRows(stopped.table()).size(), 3u);
    // The series deletes the stop file it acted on.
    EXPECT_FALSE(std::filesystem::exists(stopped.folder.file("sepdrin35.stp")));
    EXPECT_NE(testsupport::readFile(stopped.folder.file("sepdrin35.out")).find(" Series stopped by the stop file"),
              std::string::npos);
    // Runs done of all, as the progress query's steps.
    ASSERT_EQ(seen.size(), 3u);
    // The progress read as each call begins reports the runs done so far, 0, 1 and 2, of the 6,
    // while the series runs.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_TRUE(seen[i].running);
        EXPECT_EQ(seen[i].stepsDone, static_cast<long long>(i));
        EXPECT_EQ(seen[i].stepsTotal, 6);
    }

    // resume = 1 keeps the 3 rows and fits runs 4 to 6. The table can equal the unstopped one only
    // because each fit from the same start and data gives the same values.
    stopped.writeSeries("resume = 1\r\n");
    EXPECT_TRUE(runSeries(stopped.folder.path(), FitMethod::LeastSquares, leastSquaresCall));
    EXPECT_EQ(stopped.table(), whole.table());

    // Fitted again from run 5 on: the rows before it kept, the same values after it.
    stopped.writeSeries("from = 5\r\n");
    // from = 5 keeps rows 1 to 4 and refits runs 5 and 6, again to the same table.
    EXPECT_TRUE(runSeries(stopped.folder.path(), FitMethod::LeastSquares, leastSquaresCall));
    EXPECT_EQ(stopped.table(), whole.table());
}

TEST(SeriesFit, RowsOfAnotherModelAreNotKept)
{
    // Each change of the model after a series, with what the refusal names.
    const struct {
        const char* file;  // of the model folder, rewritten
        std::string text;
        const char* says;
    } changes[] = {
        {"sepdrin35.in", [] {
             enginetest::Parameters p = SwellingSeries::model();
             // The second layer's Nb1 and Nb2 both change to 0.03; the listing names the changed
             // parameter Nb1_2 with its old and new values.
             p.layers[1].nb1 = p.layers[1].nb2 = 0.03;
             return p.text();
         }(), "Nb1_2 was 0.0207, now 0.03"},
        {"sepdrin35.in", [] {
             enginetest::Parameters p = SwellingSeries::model();
             // Marking roughness_1 as fitted changes the list of fitted parameters that the rows
             // were made with.
             p.layers[0].roughnessMark = 1;
             return p.text();
         }(), "fitted was thickness_1, now thickness_1,roughness_1"},
        {"sepdrin35.cfg", "cost = log\r\n", "cfg_cost was chi2, now log"},
        {"sepdrin35.mdl", "bounds = thickness_1 150 300\r\n", "bounds_thickness_1 was none, now 150 300"},
    };
    // Each change is tried with from = 2 and with resume = 1, each on a fresh 3-run series first
    // fitted with the unchanged model, so its rows are of the old model.
    for (const auto& c : changes) {
        for (const char* again : {"from = 2\r\n", "resume = 1\r\n"}) {
            SwellingSeries series(3, "");
            ASSERT_TRUE(runSeries(series.folder.path(), FitMethod::LeastSquares, leastSquaresCall));
            const std::string table = series.table();
            const std::string listing = testsupport::readFile(series.folder.file("sepdrin35.out"));
            const std::string run3 = testsupport::readFile(series.folder.file("0003/sepdrin35.ou2"));
            testsupport::writeFile(series.folder.file(std::string("model/") + c.file), c.text);
            // With resume, run 3 still to fit: its row removed as a stop would leave it.
            if (std::string(again).rfind("resume", 0) == 0)
                testsupport::writeFile(series.folder.file("sepdrin35.tab"), table.substr(0, table.rfind("\r\n", table.size() - 3) + 2));
            // What the table holds before the refused call; the refusal must leave it byte for
            // byte.
            const std::string kept = series.table();
            series.writeSeries(again);
            int fitted = 0;
            auto counted = [&](FitCall& call, const MethodSettings& settings) {
                ++fitted;
                leastSquaresCall(call, settings);
            };
            EXPECT_FALSE(runSeries(series.folder.path(), FitMethod::LeastSquares, counted)) << c.says << again;
            // The refusal comes before any fit: the call is never made, and the table and run 3's
            // output stay unchanged.
            EXPECT_EQ(fitted, 0) << c.says << again;
            EXPECT_EQ(series.table(), kept) << c.says << again;
            EXPECT_EQ(testsupport::readFile(series.folder.file("0003/sepdrin35.ou2")), run3);
            const std::string now = testsupport::readFile(series.folder.file("sepdrin35.out"));
            // The old listing must still lead the file, and the refusal must add exactly one line
            // after it naming the change.
            EXPECT_EQ(now.rfind(listing, 0), 0u) << now;
            const std::string last = now.substr(listing.size());
            EXPECT_NE(last.find("the table's rows were fitted with another model: "), std::string::npos) << last;
            EXPECT_NE(last.find(c.says), std::string::npos) << c.says << "\n" << last;
            EXPECT_EQ(last.find("\r\n"), last.size() - 2) << last;
        }
    }
    // Start fits the whole series with the new model; so does from = 1, which keeps no row.
    SwellingSeries series(2, "");
    // from = 1 keeps no row, so the changed model is accepted. The rows are then of the new model,
    // so from = 2 is accepted too.
    ASSERT_TRUE(runSeries(series.folder.path(), FitMethod::LeastSquares, leastSquaresCall));
    testsupport::writeFile(series.folder.file("model/sepdrin35.cfg"), "cost = log\r\n");
    series.writeSeries("from = 1\r\n");
    EXPECT_TRUE(runSeries(series.folder.path(), FitMethod::LeastSquares, leastSquaresCall));
    series.writeSeries("from = 2\r\n");
    EXPECT_TRUE(runSeries(series.folder.path(), FitMethod::LeastSquares, leastSquaresCall));
}

TEST(SeriesFit, TheModelFolderIsMarkedWhileTheSeriesRuns)
{
    SwellingSeries series(2, "");
    const std::string model = series.folder.file("model");
    std::vector<bool> marked;
    auto looking = [&](FitCall& call, const MethodSettings& settings) {
        // fitRunsIn is asked from inside each fit, while the series is running.
        marked.push_back(common::fitRunsIn(model));
        leastSquaresCall(call, settings);
    };
    ASSERT_TRUE(runSeries(series.folder.path(), FitMethod::LeastSquares, looking));
    // The model folder is marked during both runs, and the mark is gone once the series returns.
    EXPECT_EQ(marked, (std::vector<bool>{true, true}));
    EXPECT_FALSE(common::fitRunsIn(model));

    // Another program fitting in the model folder: the series is refused before its first run.
    SwellingSeries other(2, "");
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    // The child only calls the system: nothing it does needs the parent's threads or heap.
    const std::string otherModel = other.folder.file("model");
    // The child takes an exclusive flock on the other series' model folder and reports whether it
    // got it. It then holds the lock until the parent writes a byte; exiting closes the
    // descriptor, which releases the lock.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int folder = open(otherModel.c_str(), O_RDONLY | O_DIRECTORY);
        char byte = flock(folder, LOCK_EX) == 0 ? 'y' : 'n';
        if (write(fromChild[1], &byte, 1) != 1 || read(toChild[0], &byte, 1) != 1) _exit(1);
        _exit(0);
    }
    char byte = 0;
    // The parent waits until the lock is held before starting the series, so the series cannot run
    // ahead of the child's flock.
    ASSERT_EQ(read(fromChild[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    int fitted = 0;
    auto counted = [&](FitCall& call, const MethodSettings& settings) {
        ++fitted;
        leastSquaresCall(call, settings);
    };
    EXPECT_FALSE(runSeries(other.folder.path(), FitMethod::LeastSquares, counted));
    // The child is let go only after the series has returned, and waitpid reaps it.
    ASSERT_EQ(write(toChild[1], &byte, 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(fitted, 0);
    EXPECT_FALSE(std::filesystem::exists(other.folder.file("0001")));
    // The listing is just the one refusal line naming the model folder, and no run folder is made.
    EXPECT_EQ(testsupport::readFile(other.folder.file("sepdrin35.out")),
              " A fit runs in the model folder : " + other.folder.file("model") + "\r\n");
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
}

TEST(SeriesFit, ATableThatCannotBeWrittenEndsTheSeriesAndTheListingSaysWhy)
{
    // The table's place taken while run 1 is fitted, as a full disk takes the room for it.
    SwellingSeries series(4, "");
    int calls = 0;
    auto blocking = [&](FitCall& call, const MethodSettings& settings) {
        ++calls;
        leastSquaresCall(call, settings);
        // After run 1's fit, the table's path is taken by a folder that has a folder inside it, so
        // the row cannot be written there.
        std::filesystem::remove(series.folder.file("sepdrin35.tab"));
        std::filesystem::create_directories(series.folder.file("sepdrin35.tab/full"));
    };
    EXPECT_FALSE(runSeries(series.folder.path(), FitMethod::LeastSquares, blocking));
    // The failed write ends the series after one fit: no second call is made and no 0002 folder is
    // created.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(std::filesystem::exists(series.folder.file("0002")));
    const std::string listing = testsupport::readFile(series.folder.file("sepdrin35.out"));
    EXPECT_NE(listing.find(" Run 0001 tv0001.01 : ok\r\n"), std::string::npos) << listing;
    // The ending line gives the write's reason in parentheses, then the counts: 1 of 4 fitted, 0
    // failed.
    EXPECT_NE(listing.find(" Series ended: cannot write sepdrin35.tab ("), std::string::npos) << listing;
    EXPECT_NE(listing.find("): 1 runs of 4 fitted, 0 failed\r\n"), std::string::npos) << listing;
}

TEST(SeriesFit, TheListingNamesAFailedRunsDataAsTheTableDoes)
{
    SwellingSeries series(1, "");
    // The run names data that does not exist, through a relative path.
    testsupport::writeFile(series.folder.file("sepdrin35.ser"), "model = model\r\nrun = ../bad/tv0001.01\r\n");
    ASSERT_TRUE(runSeries(series.folder.path(), FitMethod::LeastSquares, leastSquaresCall));
    const auto rows = tableRows(series.table());
    ASSERT_EQ(rows.size(), 1u);
    // The table names the data as the series file wrote it.
    EXPECT_EQ(rows[0].at("data"), "../bad/tv0001.01");
    const std::string listing = testsupport::readFile(series.folder.file("sepdrin35.out"));
    const std::size_t line = listing.find(" Run 0001 ../bad/tv0001.01 : failed, ");
    ASSERT_NE(line, std::string::npos) << listing;
    const std::string why = listing.substr(line, listing.find("\r\n", line) - line);
    EXPECT_NE(why.find(": failed, ") , std::string::npos);
    // The reason after ": failed, " names the data as the series file does too, not as seen from
    // the run folder one level down, which would add another ../ to give ../../bad/tv0001.01.
    EXPECT_NE(why.find("../bad/tv0001.01", why.find(": failed, ")), std::string::npos) << why;
    EXPECT_EQ(why.find("../../bad"), std::string::npos) << why;
}
