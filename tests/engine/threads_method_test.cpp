// The least squares with its uncertainty step, a joint fit and a series at 1, 3 and 8 threads,
// each twice: every file a call writes (listing, result, curves, "sepdrin35.ou3" with its σ and
// correlations, the run folders and the series table) is the same byte for byte. The moved
// models of the uncertainty step are evaluated side by side, and which thread takes which of
// them depends on timing: nothing a value's column takes may depend on it.
#include "engine/calls/method_calls.h"
#include "engine/fitting/least_squares.h"
#include "engine/model/worker_pool.h"
#include "engine/series/series_fit.h"

#include "joint_fixture.h"
#include "method_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace enginetest;
namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// Every file under `folder`, by its path there, with the folder's own name (which a joint
// listing gives) written as "<folder>".
Files filesUnder(const fs::path& folder)
{
    Files files;
    const std::string name = folder.string();
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::string text = readText(entry.path());
        for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), "<folder>");
        files[fs::relative(entry.path(), folder).string()] = text;
    }
    return files;
}

// Nickel 300 Å on titanium 150 Å on silicon, 5 % in λ: both thicknesses, the nickel's roughness
// and Nb and the coef fitted by least squares on χ² (five values).
Parameters fiveValues()
{
    Parameters p = nickelOnTitanium();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.maxIterations = 200;
    p.thickness = {50.0, 500.0, 0.01};
    p.roughness = {0.0, 20.0, 0.01};
    p.nb = {-0.10, 0.15, 0.00001};
    p.layers[0].thicknessMark = p.layers[0].roughnessMark = p.layers[0].nbMark = 1;
    p.layers[1].thicknessMark = 1;
    p.layers[0].thickness = 296.0;
    p.layers[1].thickness = 153.0;
    p.fitCoef = 1;
    p.coef = 0.97;
    return p;
}

std::string fiveValuesData(std::uint64_t seed)
{
    return measured(engineCurve(nickelOnTitanium(), 80, 0.006, 0.0008), 0.05, seed);
}

// `write` makes a folder's inputs; the least squares runs there at 1, 3 and 8 threads, twice
// each, in fresh folders: every run's files are those of the first, and `uncertainties` (a file
// of the folder) is among them.
template <class Write>
void expectTheSameFilesAtAnyThreadCount(const std::string& uncertainties, Write write)
{
    Files first;
    for (int threads : {1, 3, 8, 1, 3, 8}) {
        ScratchFolder scratch;
        write(scratch.path());
        reflectivity::setEvaluationThreads(threads);
        const bool ended = sepdrin::runLeastSquares(scratch.path().string());
        reflectivity::setEvaluationThreads(0);
        ASSERT_TRUE(ended) << readText(scratch.path() / "sepdrin35.out");
        const Files files = filesUnder(scratch.path());
        ASSERT_TRUE(files.count(uncertainties)) << uncertainties;
        if (first.empty()) {
            first = files;
            continue;
        }
        ASSERT_EQ(files.size(), first.size()) << threads << " threads";
        for (const auto& [name, bytes] : first) {
            ASSERT_TRUE(files.count(name)) << name;
            EXPECT_TRUE(files.at(name) == bytes) << name << " differs at " << threads << " threads:\n"
                                                 << files.at(name) << "\nagainst\n" << bytes;
        }
    }
}

}  // namespace

TEST(MethodThreads, ASingleCallWritesTheSameUncertaintiesAtOneThreeAndEightThreads)
{
    const std::string data = fiveValuesData(21);
    expectTheSameFilesAtAnyThreadCount("sepdrin35.ou3", [&](const fs::path& folder) {
        writeText(folder / "sepdrin35.in", fiveValues().text());
        writeText(folder / "data1.dat", data);
        writeText(folder / "sepdrin35.ou1", "0\r\n");
        writeText(folder / "sepdrin35.cfg", "cost = chi2\r\n");
    });
}

TEST(MethodThreads, ASeriesWritesTheSameRunsAndTableAtOneThreeAndEightThreads)
{
    std::vector<std::string> runs;
    for (int run = 1; run <= 3; ++run) runs.push_back(fiveValuesData(static_cast<std::uint64_t>(30 + run)));
    for (const std::string start : {"previous", "model"}) {
        SCOPED_TRACE(start);
        expectTheSameFilesAtAnyThreadCount("0003/sepdrin35.ou3", [&](const fs::path& folder) {
            writeText(folder / "model" / "sepdrin35.in", fiveValues().text());
            writeText(folder / "model" / "sepdrin35.cfg", "cost = chi2\r\n");
            for (std::size_t i = 0; i < runs.size(); ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "tv%04zu.01", i + 1);
                writeText(folder / name, runs[i]);
            }
            writeText(folder / "sepdrin35.ser",
                      "model = model\r\nfirst = tv0001.01\r\ncount = 3\r\nstart = " + start + "\r\n");
        });
    }
}

TEST(MethodThreads, AJointFitWritesTheSameFilesAtOneThreeAndEightThreads)
{
    ScratchFolder made;
    writeThreeContrasts(made.path(), 60);
    const Files inputs = filesUnder(made.path());
    expectTheSameFilesAtAnyThreadCount("d2o/sepdrin35.ou3", [&](const fs::path& folder) {
        for (const auto& [name, bytes] : inputs) writeText(folder / name, bytes);
        writeText(folder / "sepdrin35.cfg", "cost = chi2\nmax_evaluations = 3000\n");
    });
}
