// Speed of reading an ORSO file: 10,000 points of one data set, beside the same points read from
// a curve file by the plot viewer's reader, and the bare read of the ORSO file's bytes (the floor).
#include "common/curve_file.h"
#include "common/file_io.h"
#include "common/orso_file.h"
#include "common/orso_writer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

// Point count used three ways: the points written to both files, the ORSO reader's capacity, and
// the items each iteration counts as processed.
constexpr int kPoints = 10000;

std::string scratchFile(const std::string& name)
{
    // The folder name carries the process id, so two benchmark processes running at once write
    // separate files.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("suite-orso-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

struct Files {
    std::string curve, orso;
};

const Files& files()
{
    // The lambda runs only on the first call, which writes both files. Later calls, from every
    // benchmark here, return the same two paths.
    static const Files f = [] {
        Files made{scratchFile("bench.00"), scratchFile("bench.ort")};
        std::vector<float> x, y, dy;
        common::OrsoDataSet set;
        set.header.title = "benchmark curve";
        set.header.software = "orso_bench";
        // Counting from 1 keeps every y finite and below 1. For example, i = 1 gives x = 0.00001,
        // y = 0.5 and dy = 0.005. The ORSO points get qz = 0.00002, r = 0.5, sR = 0.005 and sQz =
        // 1e-9.
        for (int i = 1; i <= kPoints; ++i) {
            x.push_back(0.00001f * i);
            y.push_back(1.0f / (1.0f + i));
            dy.push_back(0.01f / (1.0f + i));
            // qz is twice the curve file's x, so both files hold the same curve on different axes.
            set.points.qz.push_back(2.0 * x.back());
            set.points.r.push_back(y.back());
            set.points.sR.push_back(dy.back());
            set.points.sQz.push_back(0.0001 * x.back());
        }
        common::writeCurveFile(made.curve, "TV1234.00 benchmark curve", x, y, dy);
        common::FileFailure failure;
        common::writeOrsoFile(made.orso, {set}, failure);
        return made;
    }();
    return f;
}

void BM_ReadOrsoFile(benchmark::State& state)
{
    for (auto _ : state) {
        common::OrsoCurve orso;
        common::OrsoReadOptions options;
        options.capacity = kPoints;
        if (!common::readOrsoFile(files().orso, orso, options).ok())
            state.SkipWithError("ORSO file not read");
        // Converting to CurveData inside the timed loop makes the ORSO path end in the same result
        // the curve reader gives.
        common::CurveData curve = common::orsoCurveData(orso);
        benchmark::DoNotOptimize(curve);
    }
    // Counting kPoints per iteration makes the reported rate points per second.
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadOrsoFile);

void BM_ReadCurveFileSamePoints(benchmark::State& state)
{
    for (auto _ : state) {
        common::CurveData curve;
        std::string message;
        if (!common::readCurveFileForViewer(files().curve, curve, message, kPoints))
            state.SkipWithError(message.c_str());
        benchmark::DoNotOptimize(curve);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadCurveFileSamePoints);

// The floor: the ORSO file's bytes read into memory.
void BM_ReadOrsoBytesFloor(benchmark::State& state)
{
    for (auto _ : state) {
        std::string bytes;
        common::readWholeFile(files().orso, bytes);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadOrsoBytesFloor);

}  // namespace
