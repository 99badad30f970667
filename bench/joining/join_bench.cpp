// A join of nine spectra of 50 points each in wavelength, from reading to the merged curve.
#include "joining/join.h"

#include "common/curve_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Builds nine curve files in the temporary directory and the settings for them, checks the join
// once before timing, then times each join in turn. The files are deleted at the end.
void JoinNineSpectra(benchmark::State& state)
{
    darnoch::JoinSettings settings;
    settings.count = 9;
    std::vector<std::string> files;
    // Spectrum s fills slot s of settings.spectra, from 1 to 9. Its x runs from 2.0 to 11.8 in
    // steps of 0.2, and its y is 1/(i+s), so each spectrum sits a little lower than the one before
    // it.
    for (int s = 1; s <= 9; ++s) {
        std::vector<float> x, y, dy;
        for (int i = 0; i < 50; ++i) {
            x.push_back(2.0f + 0.2f * static_cast<float>(i));
            y.push_back(1.0f / static_cast<float>(i + s));
            dy.push_back(0.01f);
        }
        const std::string path = (std::filesystem::temp_directory_path() / ("darnoch_bench." + std::to_string(s))).string();
        common::writeCurveFile(path, "TV0001.00 bench", x, y, dy);
        files.push_back(path);
        settings.spectra[static_cast<std::size_t>(s)] = {path, "0", "10", "1", std::to_string(0.5 * s), "0", 0};
    }
    darnoch::Joiner joiner;
    // A true result from join is treated as a refusal. This untimed first join also leaves a
    // result behind in case the loop never runs.
    if (joiner.join(settings)) state.SkipWithError("the join is refused");
    for (auto _ : state) {
        auto problem = joiner.join(settings);
        benchmark::DoNotOptimize(problem);
    }
    // The count comes from the result of the last join.
    state.counters["points"] = joiner.result().m;
    for (const std::string& f : files) std::filesystem::remove(f);
}
BENCHMARK(JoinNineSpectra)->Unit(benchmark::kMicrosecond);

}  // namespace
