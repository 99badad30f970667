// Series fits on a made-up series of a nickel film that swells: each run fitted as a single call,
// the thickness followed within its uncertainty with both starts, a damaged run marked and
// passed over, a stopped series resumed to the table of one that was not stopped.
#include "engine/series/series_fit.h"

#include "common/file_io.h"
#include "engine/fitting/least_squares.h"
#include "engine/files/method_progress.h"
#include "method_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

using namespace sepdrin;

namespace {

constexpr int kPoints = 30;
constexpr double kFirstK = 0.006, kStepK = 0.001;

double trueThickness(int run, int runs) { return 200.0 + 60.0 * (run - 1) / std::max(1, runs - 1); }

// A series folder of `runs` curve files tv0001.01 ... as a repeated reduction names them (5 %
// noise), a model folder of the film started at 230 Å with its thickness fitted, and the
// series file with `keys` added.
struct SwellingSeries {
    testsupport::TempFolder folder;
    int runs;

    SwellingSeries(int count, const std::string& keys) : runs(count)
    {
        std::filesystem::create_directory(folder.file("model"));
        enginetest::Parameters model = enginetest::nickelFilm(230.0);
        model.names = {"data1.dat", "toto", "calc1.dat", "", "toto", ""};
        model.thickness = {150.0, 320.0, 0.01};
        model.layers[0].thicknessMark = 1;
        testsupport::writeFile(folder.file("model/sepdrin35.in"), model.text());
        testsupport::writeFile(folder.file("model/sepdrin35.cfg"), "cost = chi2\r\n");
        for (int run = 1; run <= runs; ++run) {
            char name[32];
            std::snprintf(name, sizeof name, "tv%04d.01", run);
            const std::vector<enginetest::Point> curve =
                enginetest::engineCurve(enginetest::nickelFilm(trueThickness(run, runs)), kPoints, kFirstK, kStepK);
            testsupport::writeFile(folder.file(name), enginetest::measured(curve, 0.05, 100 + run));
        }
        writeSeries(keys);
    }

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
    for (const char* start : {"previous", "model"}) {
        SwellingSeries series(50, std::string("start = ") + start + "\r\n");
        ASSERT_TRUE(runSeries(series.folder.path(), FitMethod::LeastSquares, leastSquaresCall)) << start;
        const auto rows = tableRows(series.table());
        ASSERT_EQ(rows.size(), 50u) << start;
        for (int run = 1; run <= 50; ++run) {
            const auto& row = rows[static_cast<std::size_t>(run - 1)];
            ASSERT_EQ(row.at("status"), "ok") << start << " run " << run;
            EXPECT_EQ(row.at("run"), std::to_string(run));
            const double fitted = std::stod(row.at("thickness_1"));
            const double sigma = std::stod(row.at("sigma_thickness_1"));
            EXPECT_LT(std::fabs(fitted - trueThickness(run, 50)), 3.0 * sigma) << start << " run " << run;
        }
        EXPECT_NE(testsupport::readFile(series.folder.file("sepdrin35.out")).find(" Series ended: 50 runs of 50 fitted, 0 failed"),
                  std::string::npos);
    }
}

TEST(SeriesFit, EachRunsFilesAreThoseOfASingleCallFromItsStart)
{
    for (const char* start : {"previous", "model"}) {
        SwellingSeries series(3, std::string("start = ") + start + "\r\n");
        ASSERT_TRUE(runSeries(series.folder.path(), FitMethod::LeastSquares, leastSquaresCall));
        const std::string run = series.folder.file("0002"), single = series.folder.file("single");
        std::filesystem::create_directory(single);
        for (const char* input : {"sepdrin35.in", "sepdrin35.cfg"})
            std::filesystem::copy_file(run + "/" + input, single + "/" + input);
        ASSERT_TRUE(runLeastSquares(single));
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(single)) names.push_back(entry.path().filename().string());
        EXPECT_GE(names.size(), 7u);
        for (const std::string& name : names)
            EXPECT_EQ(testsupport::readFile(run + "/" + name), testsupport::readFile(single + "/" + name)) << start << name;
        for (const auto& entry : std::filesystem::directory_iterator(run))
            EXPECT_TRUE(std::filesystem::exists(single + "/" + entry.path().filename().string())) << entry.path();
    }
}

TEST(SeriesFit, DamagedRunMarkedAndTheNextFittedFromTheRunBeforeIt)
{
    SwellingSeries series(5, "");
    testsupport::writeFile(series.folder.file("tv0003.01"), "TV0003.01 damaged\r\n 0.1E-01 x\r\n");
    ASSERT_TRUE(runSeries(series.folder.path(), FitMethod::LeastSquares, leastSquaresCall));
    const auto rows = tableRows(series.table());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].at("status"), "failed");
    for (const char* empty : {"iterations", "reduced_cost", "thickness_1", "sigma_thickness_1"})
        EXPECT_EQ(rows[2].at(empty), "") << empty;
    for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_EQ(rows[i].at("status"), "ok") << i;
    const std::string listing = testsupport::readFile(series.folder.file("sepdrin35.out"));
    EXPECT_NE(listing.find(" Run 0003 tv0003.01 : failed, "), std::string::npos) << listing;
    EXPECT_NE(listing.find(" 1 failed"), std::string::npos) << listing;
    // Run 4 starts from run 2's thickness, run 2 from run 1's.
    EXPECT_EQ(std::stod(startThickness(series.folder.file("0004"))), std::stod(rows[1].at("thickness_1")));
    EXPECT_EQ(std::stod(startThickness(series.folder.file("0002"))), std::stod(rows[0].at("thickness_1")));
    EXPECT_EQ(startThickness(series.folder.file("0001")), " 00230.000");
}

TEST(SeriesFit, StopThenResumeGivesTheTableOfOneSeries)
{
    SwellingSeries whole(6, "");
    ASSERT_TRUE(runSeries(whole.folder.path(), FitMethod::LeastSquares, leastSquaresCall));

    SwellingSeries stopped(6, "");
    int calls = 0;
    std::vector<MethodProgress> seen;
    // The stop file made while run 3 is fitted: the series ends after it.
    auto stopAtThird = [&](FitCall& call, const MethodSettings& settings) {
        seen.push_back(methodProgress());
        leastSquaresCall(call, settings);
        if (++calls == 3) testsupport::writeFile(stopped.folder.file("sepdrin35.stp"), "");
    };
    EXPECT_FALSE(runSeries(stopped.folder.path(), FitMethod::LeastSquares, stopAtThird));
    EXPECT_EQ(tableRows(stopped.table()).size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(stopped.folder.file("sepdrin35.stp")));
    EXPECT_NE(testsupport::readFile(stopped.folder.file("sepdrin35.out")).find(" Series stopped by the stop file"),
              std::string::npos);
    // Runs done of all, as the progress query's steps.
    ASSERT_EQ(seen.size(), 3u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_TRUE(seen[i].running);
        EXPECT_EQ(seen[i].stepsDone, static_cast<long long>(i));
        EXPECT_EQ(seen[i].stepsTotal, 6);
    }

    stopped.writeSeries("resume = 1\r\n");
    EXPECT_TRUE(runSeries(stopped.folder.path(), FitMethod::LeastSquares, leastSquaresCall));
    EXPECT_EQ(stopped.table(), whole.table());

    // Fitted again from run 5 on: the rows before it kept, the same values after it.
    stopped.writeSeries("from = 5\r\n");
    EXPECT_TRUE(runSeries(stopped.folder.path(), FitMethod::LeastSquares, leastSquaresCall));
    EXPECT_EQ(stopped.table(), whole.table());
}
