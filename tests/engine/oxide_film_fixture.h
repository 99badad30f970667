// A deuterated polymer film on a native oxide too thin for the data to resolve, on silicon, as a
// kinetics run measures it: fitted with its scale, the oxide's thickness and roughness end on
// their bounds. The data are the engine's own curve with noise; the fit's starts are drawn
// within the bounds.
#pragma once

#include "engine/calls/method_end.h"
#include "method_fixture.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace enginetest {

// Film (Nb 0.065, 420 Å, roughness 9 Å to the air) on an oxide (Nb 0.0347) of `oxide` Å whose
// top is `oxideRoughness` Å rough, on silicon (roughness 3 Å, held). Fitted: the film's thickness,
// roughness and Nb, the oxide's thickness and roughness and the coef (6 values).
inline Parameters oxideFilm(double oxide = 8.5, double oxideRoughness = 2.5)
{
    Parameters p;
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.maxIterations = 100;
    p.angularSpreadWave = 0.02;
    p.wavelengthSpread = 0.05;
    p.thickness = {1.0, 1000.0, 0.01};
    p.roughness = {0.0, 30.0, 0.01};
    p.nb = {0.0, 0.1, 0.00001};
    p.fitCoef = 1;
    p.layers = {{0, 1, 0.065, 0.065, 0, 0, 1, 420.0, 1, 9.0},
                {0, 0, 0.0347, 0.0347, 0, 0, 1, oxide, 1, oxideRoughness},
                {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 3.0}};
    return p;
}

// The oxide's own ranges: above what the data were made with, so that the minimum holds both at
// their min.
inline const char* oxideFilmBounds() { return "bounds = thickness_2 9 15\r\nbounds = roughness_2 3 8\r\n"; }

// Its data: 100 points in k from 0.005 Å⁻¹ by 0.0012 Å⁻¹, the curve of oxideFilm() scaled by
// 0.92, with 5 % Gaussian noise.
inline std::string oxideFilmData(std::uint64_t seed = 28)
{
    std::vector<Point> curve = engineCurve(oxideFilm(), 100, 0.005, 0.0008);
    for (Point& q : curve) q.y *= 0.92;
    return measured(curve, 0.05, seed);
}

// A folder of that fit (cost chi2), removed with the object, and a call of it read as a method
// reads it.
struct OxideFilmFit {
    std::filesystem::path folder;
    sepdrin::MethodSettings settings;
    explicit OxideFilmFit(const std::string& data, const Parameters& start = oxideFilm(10.0, 3.0))
    {
        char pattern[] = "/tmp/oxide-film-XXXXXX";
        folder = mkdtemp(pattern);
        auto write = [&](const char* name, const std::string& text) { std::ofstream(folder / name, std::ios::binary) << text; };
        write("sepdrin35.in", start.text());
        write("data1.dat", data);
        write("sepdrin35.ou1", "0\r\n");
        write("sepdrin35.mdl", oxideFilmBounds());
        write("sepdrin35.cfg", "cost = chi2\r\n");
        settings.cost = sepdrin::CostKind::Chi2;
        settings.maxEvaluations = 10000;
    }
    ~OxideFilmFit() { std::filesystem::remove_all(folder); }
    OxideFilmFit(const OxideFilmFit&) = delete;
    OxideFilmFit& operator=(const OxideFilmFit&) = delete;
    std::string path() const { return folder.string(); }
    std::string file(const char* name) const { return (folder / name).string(); }
    // A call of the folder, its additions and data read.
    std::unique_ptr<sepdrin::FitCall> call() const
    {
        auto c = std::make_unique<sepdrin::FitCall>(path());
        c->readParameters();
        sepdrin::readAdditions(*c, settings);
        c->prepareData(" oxide film");
        return c;
    }
};

// `count` starts drawn from one seed, uniformly within the bounds of the oxide's values and around
// the minimum for the others: the film within 8 Å in thickness (a least squares from further ends
// in a side minimum of the fringes), 6 to 12 Å in roughness, Nb 0.06 to 0.07, the coef 1 to 1.2.
inline std::vector<std::vector<double>> oxideFilmStarts(const sepdrin::FittedVector& vector, int count,
                                                        std::uint64_t seed = 5)
{
    std::mt19937_64 generator(seed);
    std::vector<std::vector<double>> starts;
    for (int s = 0; s < count; ++s) {
        std::vector<double> x;
        for (std::size_t j = 0; j < vector.size(); ++j) {
            double low = vector.low[j], high = vector.high[j];
            switch (vector.parameters[j].kind) {
            case sepdrin::ParameterKind::Coef: low = 1.0, high = 1.2; break;
            case sepdrin::ParameterKind::Thickness:
                if (vector.parameters[j].line == 0) low = 412.0, high = 428.0;
                break;
            case sepdrin::ParameterKind::Roughness:
                if (vector.parameters[j].line == 0) low = 6.0, high = 12.0;
                break;
            default: low = 0.06, high = 0.07; break;
            }
            x.push_back(std::uniform_real_distribution<double>(low, high)(generator));
        }
        starts.push_back(std::move(x));
    }
    return starts;
}

}  // namespace enginetest
