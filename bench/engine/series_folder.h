// The series folder of the engine benchmarks: runs of nickel on titanium on silicon (5 % noise,
// the nickel swelling from 300 to 315 Å), the model folder fitting five values (both thicknesses,
// both roughnesses of the films, the nickel's Nb) from 305 Å, and the series file, start = model.
#pragma once

#include "engine/calls/method_end.h"
#include "engine/series/series_fit.h"
#include "method_fixture.h"
#include "model_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace enginebench {

class SwellingSeriesFolder : public BenchFolder {
public:
    // `runs` runs of `points` points in k from 0.006 by `dk`.
    SwellingSeriesFolder(int runs, int points, double dk) : runs_(runs)
    {
        std::filesystem::create_directory(path_ / "model");
        enginetest::Parameters model = bilayer(305.0);
        model.names = {"data1.dat", "", "calc1.dat", "", "", ""};
        model.thickness = {75.0, 450.0, 0.01};
        model.roughness = {1.5, 7.5, 0.01};
        model.nb = {-0.03, 0.14, 0.00001};
        model.layers[0].thicknessMark = model.layers[1].thicknessMark = 1;
        model.layers[0].roughnessMark = model.layers[1].roughnessMark = 1;
        model.layers[0].nbMark = 1;
        write(path_ / "model" / "sepdrin35.in", model.text());
        for (int run = 1; run <= runs; ++run) {
            char name[32];
            std::snprintf(name, sizeof name, "tv%04d.01", run);
            const double nickel = 300.0 + 15.0 * (run - 1) / (runs - 1);
            write(path_ / name, enginetest::measured(enginetest::engineCurve(bilayer(nickel), points, 0.006, dk), 0.05, run));
        }
        write(path_ / "sepdrin35.ser",
              "model = model\r\nfirst = tv0001.01\r\ncount = " + std::to_string(runs) + "\r\nstart = model\r\n");
    }

    // The run folders, the table and the listing of the series fitted last.
    void removeRuns() const
    {
        for (int run = 1; run <= runs_; ++run) {
            char name[16];
            std::snprintf(name, sizeof name, "%04d", run);
            std::filesystem::remove_all(path_ / name);
        }
        std::filesystem::remove(path_ / "sepdrin35.tab");
        std::filesystem::remove(path_ / "sepdrin35.out");
    }

    // Each iteration of `state` the series fitted for the first time by the least squares: the run
    // folders of the one before removed outside the timing.
    void fitAfresh(benchmark::State& state) const
    {
        for (auto _ : state) {
            state.PauseTiming();
            removeRuns();
            state.ResumeTiming();
            if (!sepdrin::runSeries(path_.string(), sepdrin::FitMethod::LeastSquares, sepdrin::leastSquaresCall))
                state.SkipWithError("the series stopped");
        }
    }

    static enginetest::Parameters bilayer(double nickel)
    {
        enginetest::Parameters p = enginetest::nickelOnTitanium();
        p.layers[0].thickness = nickel;
        return p;
    }

private:
    int runs_;
};

}  // namespace enginebench
