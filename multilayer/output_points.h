// The output points of a run: wavelengths from the parameter file's grid or from an abscissa
// file (wavelengths or wave vectors), always in decreasing wavelength, and their wave vectors.
#pragma once

#include "problem_log.h"
#include "simulation_parameters.h"

#include <optional>
#include <string>
#include <vector>

namespace vostane {

struct OutputPoints {
    std::vector<double> lambda;  // Å, decreasing
    std::vector<double> k;       // Å⁻¹, 2π·sin θ / λ, increasing
};

// The values of an abscissa file: its first line is a header, then one value per line from
// its first 10 characters, up to the end or the first line that is not a number. Values above
// 3.0 make every value a wavelength; otherwise every value is a wave vector.
struct AbscissaReading {
    std::vector<double> values;
    bool wavelengths = false;
    std::optional<Problem> problem;
};
AbscissaReading readAbscissaFile(const std::string& bytes, const std::string& name);

// The wavelength grid lambda max ... lambda min of n points.
std::vector<double> wavelengthGrid(const SimulationParameters& parameters);

// The wave vector of a wavelength at the angle theta (degrees).
double waveVector(double theta, double lambda);

// The output points of a run, reading the abscissa file in `folder` when the parameter file
// names one; or the problem that stops the run.
struct PointsReading {
    OutputPoints points;
    std::optional<Problem> problem;
};
PointsReading outputPoints(const SimulationParameters& parameters, const std::string& folder);

}  // namespace vostane
