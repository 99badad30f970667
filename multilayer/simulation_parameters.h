// The simulation parameter file "quillan.par" as the calculation reads it: the output name and
// title, the beam and its resolution, the output points and the layer stack.
#pragma once

#include "problem_log.h"

#include <optional>
#include <string>
#include <vector>

namespace vostane {

inline constexpr const char* kParameterFileName = "quillan.par";
inline constexpr int kMaxPoints = 300;
inline constexpr int kMaxLayers = 299;  // layers above the substrate

// One row of the layer table; Nb, absorption and delta Nb already scaled by 0.01.
struct LayerRow {
    double nb = 0;
    double absorption = 0;
    double thickness = 0;
    double roughness = 0;
    double deltaNb = 0;
};

struct SimulationParameters {
    std::string outputName;        // line 1, trailing blanks dropped
    std::string title;             // line 2, cut or padded to 132 characters
    double theta = 0;              // degrees
    double deltaTheta = 0;         // full width as read, degrees
    double lambdaMin = 0;
    double lambdaMax = 0;
    double deltaLambda = 0;        // full width as read
    int pointCount = 0;            // line 8
    double wavelengthStep = 0;     // (lambda max - lambda min) / (n - 1)
    std::string spareLine;         // line 9, not used
    std::string abscissaFileName;  // line 10, trailing blanks dropped
    int layerCount = 0;            // layers above the substrate
    std::vector<LayerRow> rows;    // layerCount + 1 rows, the substrate last
    bool magnetic = false;         // some row has a magnetic contrast

    // The output points come from the abscissa file (a name of two characters or more), not
    // from the wavelength grid.
    bool readsAbscissaFile() const { return abscissaFileName.size() > 1; }
};

// Reads the content of the simulation parameter file. A line that cannot be read, or a layer
// count outside 0..299, gives the problem to log instead.
struct ParameterReading {
    std::optional<SimulationParameters> parameters;
    std::optional<Problem> problem;
};
ParameterReading readSimulationParameters(const std::string& bytes);

}  // namespace vostane
