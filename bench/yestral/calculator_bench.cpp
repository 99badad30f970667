// The calculator's file operand brought onto the accumulator's abscissae (the operand scanned
// from its start for every point) and applied, for accumulators of 100 and 1000 points.
#include "yestral/calculator.h"

#include "common/curve_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string writeCurve(const std::string& name, int n, float step)
{
    std::vector<float> x, y, dy;
    for (int i = 0; i < n; ++i) {
        x.push_back(step * static_cast<float>(i + 1));
        y.push_back(static_cast<float>(i % 17) + 1);
        dy.push_back(0.1f);
    }
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    common::writeCurveFile(path, "TV0001.00 bench", x, y, dy);
    return path;
}

void FileOperandOntoAccumulator(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string acc = writeCurve("yestral_bench_acc.00", n, 0.001f);
    const std::string op = writeCurve("yestral_bench_op.00", n, 0.00101f);
    for (auto _ : state) {
        yestral::Calculator calc;
        calc.takeFile(acc);
        calc.operatorKey("+");
        calc.takeFile(op);
        calc.operatorKey("=");
        benchmark::DoNotOptimize(calc.state().AccY[1]);
    }
    std::filesystem::remove(acc);
    std::filesystem::remove(op);
}
BENCHMARK(FileOperandOntoAccumulator)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
