// Fixtures of the soft-matter components: a call prepared in a folder, the engine's own curve of
// a model with its additions (the data of a made-up measurement), and a DMPC bilayer on silicon
// oxide measured through silicon.
#pragma once

#include "engine/calls/fit_call.h"
#include "engine/files/method_settings.h"
#include "engine/calls/method_end.h"
#include "engine/fitting/residuals.h"

#include "fit_fixture.h"
#include "joint_fixture.h"
#include "method_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace enginetest {

inline constexpr double kWater = -0.0056, kMatched = 0.0207, kHeavyWater = 0.0635;  // the layer table's unit

// A call of a method past the step search prepared in `folder`, its additions read.
struct PreparedCall {
    sepdrin::FitCall call;
    explicit PreparedCall(const std::string& folder) : call(folder)
    {
        sepdrin::MethodSettings m;
        m.cost = sepdrin::CostKind::Chi2;
        call.readParameters();
        sepdrin::readAdditions(call, m);
        call.prepareData(" test");
    }
    std::vector<double> curve(const sepdrin::Values& v)
    {
        sepdrin::ResidualOptions o;
        o.cost = sepdrin::CostKind::Chi2;
        sepdrin::Residuals r(call, o);
        std::vector<double> t, costs;
        EXPECT_TRUE(r.at(v, false, t, costs));
        return r.curve(1);
    }
};

inline std::string gridData(int points, double k0, double dk)
{
    std::vector<Point> grid;
    for (int i = 0; i < points; ++i) grid.push_back({k0 + dk * i, 1e-3, 1e-4});
    return curveFile("TV0100.00 film", grid);
}

// The engine's curve of the model `p` with `additions` at its start, at `points` k values from
// 0.006 Å⁻¹ by `dk`: the data of a made-up measurement.
inline std::vector<Point> modelCurve(Parameters p, const std::string& additions, int points, double dk)
{
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    FitFolder folder(p, gridData(points, 0.006, dk));
    testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), additions);
    PreparedCall call(folder.folder.path());
    const std::vector<double> r = call.curve(sepdrin::currentValues(call.call));
    std::vector<Point> curve;
    for (int i = 0; i < points; ++i) curve.push_back({0.006 + dk * i, r[static_cast<std::size_t>(i)], 0.0});
    return curve;
}

// A made-up DMPC bilayer on silicon oxide, measured through silicon: the oxide (its solvent
// fitted), the inner leaflet's heads and tails, the outer leaflet's tails and heads (reversed),
// the water. Both leaflets share the area per molecule; each part's thickness is that of its twin.
struct Bilayer {
    double oxide = 12.0, oxideSolvent = 0.15, heads = 8.0, tails = 15.0, area = 60.0, roughness = 3.5;
};

inline Parameters bilayer(const Bilayer& b, double water)
{
    Parameters p = nickelFilm();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.maxIterations = 100;
    p.thickness = {1.0, 100.0, 0.01};
    p.roughness = {0.0, 10.0, 0.01};
    p.nb = {-0.01, 0.1, 0.00001};
    p.angularSpreadWave = 0.0;
    p.wavelengthSpread = 0.03;
    p.layers = {{0, 0, kOxideNb, kOxideNb, 0, 0, 1, b.oxide, 1, b.roughness},
                {0, 0, 0.0, 0.0, 0, 0, 1, b.heads, 0, b.roughness},
                {0, 0, 0.0, 0.0, 0, 0, 1, b.tails, 0, b.roughness},
                {0, 0, 0.0, 0.0, 0, 0, 0, b.tails, 0, b.roughness},
                {0, 0, 0.0, 0.0, 0, 0, 0, b.heads, 0, b.roughness},
                {0, 0, water, water, 0, 0, 0, 0.0, 0, b.roughness}};
    return p;
}

inline std::string bilayerAdditions(const Bilayer& b, const char* lipid = "DMPC")
{
    std::ostringstream text;
    text << "fronting = 0.0207\n"
         << "solvent = 1 " << b.oxideSolvent << " 0 0.6\n"
         << "leaflet = 2 " << lipid << " " << b.area << " 40 90\n"
         << "leaflet = 4 " << lipid << " " << b.area << " reverse\n"
         << "tie = area_per_molecule_4 = area_per_molecule_2\n"
         << "tie = thickness_4 = thickness_3\n"
         << "tie = thickness_5 = thickness_2\n"
         << "tie = roughness_2 = roughness_1\ntie = roughness_3 = roughness_1\ntie = roughness_4 = roughness_1\n"
         << "tie = roughness_5 = roughness_1\ntie = roughness_6 = roughness_1\n";
    return text.str();
}

}  // namespace enginetest
