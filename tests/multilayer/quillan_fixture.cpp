// Simulation parameter files for the tests.
#include "quillan_fixture.h"

#include <sstream>

#include "common/number_display.h"

namespace multilayertest {

std::string rowLine(const Layer& layer)
{
    std::string line;
    for (double v : {layer.nb, layer.absorption, layer.thickness, layer.roughness, layer.deltaNb})
        line += common::formatPattern(v, "  000000.0000; -000000.0000");
    return line;
}

std::string QuillanPar::bytes() const
{
    std::string count = layerCount.empty() ? std::to_string(layers.size() - 1) : layerCount;
    std::string text;
    for (const std::string& line : {outputName, title, theta, deltaTheta, lambdaMin, lambdaMax, deltaLambda,
                                    points, std::string(" "), abscissaFile, count})
        text += line + "\r\n";
    for (const Layer& layer : layers) text += rowLine(layer) + "\r\n";
    return text;
}

CurveRows readCurveRows(const std::string& bytes)
{
    CurveRows rows;
    std::istringstream in(bytes);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rows.title = line;
    while (std::getline(in, line)) {
        if (line.size() < 21) continue;
        rows.x.push_back(std::stod(line.substr(0, 10)));
        rows.y.push_back(std::stod(line.substr(11, 10)));
    }
    return rows;
}

}  // namespace multilayertest
