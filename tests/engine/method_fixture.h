// Fixtures for the methods past the step search: a nickel film on silicon and a nickel and
// titanium bilayer whose measured curves the engine computed (with noise where asked), and the
// engine's own curve at any values, computed through a call of the folder.
#pragma once

#include "engine/fitting/posterior_sampling.h"
#include "engine/methods/fit_methods.h"
#include "engine_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace enginetest {

// Nickel of `thickness` Å (Nb 0.0941, roughness 5 Å to the vacuum) on silicon (roughness 3 Å),
// Kmin 0 and Kmax 1, a resolution of 0.02° and 5 % in λ, `points` k values from 0.006 Å⁻¹ by
// `dk`.
inline Parameters nickelFilm(double thickness = 300.0)
{
    Parameters p;
    p.angularSpreadWave = 0.02;
    p.wavelengthSpread = 0.05;
    p.layers = {{0, 0, 0.0941, 0.0941, 0, 0, 0, thickness, 0, 5.0}, {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 3.0}};
    return p;
}

// The entry functions of the methods past the step search, each with its name.
using MethodRun = std::pair<const char*, bool (*)(const std::string&)>;
inline const std::vector<MethodRun>& methodsPastTheStepSearch()
{
    static const std::vector<MethodRun> methods{{"least squares", sepdrin::runLeastSquares},
                                                {"evolution", sepdrin::runEvolution},
                                                {"sampler", sepdrin::runPosteriorSampling}};
    return methods;
}

// Nickel 300 Å on titanium 150 Å on silicon.
inline Parameters nickelOnTitanium()
{
    Parameters p = nickelFilm();
    p.layers = {{0, 0, 0.0941, 0.0941, 0, 0, 0, 300.0, 0, 5.0},
                {0, 0, -0.0195, -0.0195, 0, 0, 0, 150.0, 0, 4.0},
                {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 3.0}};
    return p;
}

// The engine's calculated curve of `p` at `points` k values from `k0` by `dk` (empty when the
// engine stopped).
inline std::vector<Point> engineCurve(Parameters p, int points, double k0, double dk)
{
    char pattern[] = "/tmp/engine-curve-XXXXXX";
    const std::filesystem::path scratch = mkdtemp(pattern);
    auto write = [&](const char* name, const std::string& text) { std::ofstream(scratch / name, std::ios::binary) << text; };
    std::vector<Point> grid;
    for (int i = 0; i < points; ++i) grid.push_back({k0 + dk * i, 1e-3, 1e-4});
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.maxIterations = 0;
    p.profileWanted = 0;
    p.doubleFit = 0;
    write("sepdrin35.in", p.text());
    write("data1.dat", curveFile("TV0100.00 film", grid));
    write("sepdrin35.ou1", "0\r\n");
    std::vector<Point> curve;
    if (sepdrin::runStepSearch(scratch.string())) {
        std::ifstream in(scratch / "calc1.dat", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // The title line, then k and R in columns 1-10 and 12-21 of each row.
        for (std::size_t at = text.find("\r\n") + 2; at + 21 <= text.size(); at = text.find("\r\n", at) + 2)
            curve.push_back({std::stod(text.substr(at, 10)), std::stod(text.substr(at + 11, 10)), 0.0});
    }
    std::filesystem::remove_all(scratch);
    return curve;
}

// Data from a curve: R with relative Gaussian noise `relative` (none at 0), σ = relative·R (or
// 10 % of R without noise).
inline std::string measured(const std::vector<Point>& curve, double relative, std::uint64_t seed)
{
    std::mt19937_64 generator(seed);
    std::normal_distribution<double> normal;
    std::vector<Point> data;
    for (const Point& p : curve) {
        const double r = relative > 0.0 ? p.y * (1.0 + relative * normal(generator)) : p.y;
        data.push_back({p.x, r, (relative > 0.0 ? relative : 0.1) * r});
    }
    return curveFile("TV0100.00 nickel", data);
}

// Nickel 300 Å on titanium 150 Å on silicon fitted from wide bounds, as a global search starts:
// thickness 75–450 Å, roughness 0–20 Å, Nb −0.10 to 0.15; both thicknesses and Nb and the three
// roughnesses marked (7 values), started from the truth. A search that misses ends in a side
// minimum, the two layers swapped, some 15 times the global minimum's reduced cost at 10 % noise.
inline Parameters wideBilayerSearch()
{
    Parameters p = nickelOnTitanium();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.maxIterations = 100000;
    p.thickness = {75.0, 450.0, 0.01};
    p.roughness = {0.0, 20.0, 0.01};
    p.nb = {-0.10, 0.15, 0.00001};
    for (std::size_t i = 0; i < p.layers.size(); ++i) {
        p.layers[i].roughnessMark = 1;
        if (i + 1 < p.layers.size()) p.layers[i].thicknessMark = p.layers[i].nbMark = 1;
    }
    return p;
}

// Its data: 60 points from 0.006 Å⁻¹ by 0.0012 Å⁻¹ with 10 % noise.
inline std::string wideBilayerData(std::uint64_t noiseSeed = 11)
{
    return measured(engineCurve(nickelOnTitanium(), 60, 0.006, 0.0012), 0.10, noiseSeed);
}

// The same stack with its scale fitted, as a global search starts: no resolution, the silicon's
// roughness held, both thicknesses, Nb and roughnesses and the coef marked (7 values) within the
// same wide bounds. Its side minimum, the two layers swapped, lies some 20 times above the global
// minimum's χ² at 10 % noise.
inline Parameters scaledBilayerSearch()
{
    Parameters p = wideBilayerSearch();
    p.angularSpreadWave = 0.0;
    p.wavelengthSpread = 0.0;
    p.layers.back().roughnessMark = 0;
    p.fitCoef = 1;
    return p;
}

// Its data: 60 points from 0.006 to 0.058 Å⁻¹ without resolution, with 10 % noise.
inline std::string scaledBilayerData(std::uint64_t noiseSeed = 11)
{
    Parameters truth = nickelOnTitanium();
    truth.angularSpreadWave = 0.0;
    truth.wavelengthSpread = 0.0;
    return measured(engineCurve(truth, 60, 0.006, (0.058 - 0.006) / 59), 0.10, noiseSeed);
}

}  // namespace enginetest
