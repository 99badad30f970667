// One multilayer calculation run: "quillan.par" in, the simulated curve file out, or one line
// in the problem log "vostane.pb" saying why no curve was written.
#pragma once

#include "problem_log.h"
#include "simulation_parameters.h"

#include <optional>
#include <string>
#include <vector>

namespace vostane {

struct RunOutcome {
    bool curveWritten = false;
    std::optional<Problem> problem;  // logged when the run stopped early
};

// Everything a run computes before it writes the curve file.
struct Calculation {
    SimulationParameters parameters;
    std::vector<double> lambda;        // Å, decreasing
    std::vector<double> reflectivity;  // averaged, the mean of both spin states when magnetic
};

// Reads the files of `folder` and computes the curve; or gives the problem that stops the run.
std::optional<Problem> calculate(const std::string& folder, Calculation& run);

// Runs the calculation on the files of `folder`; names inside the files that are relative
// lie in that folder too.
RunOutcome runCalculation(const std::string& folder);

// The title line of the curve file: the run tag the output name ends in (the first "TV" in any
// letter case), in capitals, a comma and the first 122 characters of the title; or the
// 132-character title when the name ends in none.
std::string curveTitleLine(const std::string& outputName, const std::string& title);

// The whole curve file: title line, then one row per point (λ, R, 0).
std::string curveFileBytes(const std::string& titleLine, const std::vector<double>& lambda,
                           const std::vector<double>& reflectivity);

}  // namespace vostane
