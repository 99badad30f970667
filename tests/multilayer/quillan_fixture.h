// Simulation parameter files written the way the simulation window writes them.
#pragma once

#include <string>
#include <vector>

namespace multilayertest {

struct Layer {
    double nb = 0;          // 10⁻⁶ Å⁻², as typed in the layer table
    double absorption = 0;
    double thickness = 0;   // Å
    double roughness = 0;   // Å
    double deltaNb = 0;
};

// One 65-character row line: five fields "  000002.0700" / " -000000.5000".
std::string rowLine(const Layer& layer);

struct QuillanPar {
    std::string outputName = "SIM.DAT";
    std::string title = "TEST";
    std::string theta = "0.5";
    std::string deltaTheta = "0";
    std::string lambdaMin = "2.5";
    std::string lambdaMax = "20";
    std::string deltaLambda = "0";
    std::string points = "50";
    std::string abscissaFile = " ";
    std::string layerCount;      // empty: the number of layers above the substrate
    std::vector<Layer> layers{Layer{2.07, 0, 0, 0, 0}};  // the substrate last

    std::string bytes() const;
};

// The values of the rows of a curve file: x and y of each row after the title.
struct CurveRows {
    std::string title;
    std::vector<double> x;
    std::vector<double> y;
};
CurveRows readCurveRows(const std::string& bytes);

}  // namespace multilayertest
