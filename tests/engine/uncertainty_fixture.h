// Fixtures for the uncertainty tests: the uncertainty file read back, a film in line 1 whose
// model curve the engine computes, and noisy data drawn from it.
#pragma once

#include "fit_fixture.h"

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace enginetest {

// "sepdrin35.ou3" read back by blanks.
struct UncertaintyLine {
    int line = 0;
    std::string name;
    double value = 0;
    bool determined = false;
    double sigma = 0;
    bool bound = false;
};
struct UncertaintyFile {
    int points = 0, count = 0;
    double reducedCost = 0;
    std::vector<UncertaintyLine> parameters;
    std::vector<std::vector<double>> correlation;
};

inline UncertaintyFile readUncertainties(const std::string& text)
{
    UncertaintyFile u;
    std::vector<std::string> lines = linesOf(text);
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) return u;
    std::istringstream(lines[0]) >> u.points >> u.count >> u.reducedCost;
    for (int j = 0; j < u.count && std::size_t(j + 1) < lines.size(); ++j) {
        std::istringstream in(lines[std::size_t(j) + 1]);
        UncertaintyLine l;
        std::string sigma, word;
        in >> l.line >> l.name >> l.value >> sigma;
        l.determined = sigma != "undetermined";
        if (l.determined) l.sigma = std::stod(sigma);
        while (in >> word) l.bound = l.bound || word == "bound";
        u.parameters.push_back(l);
    }
    for (std::size_t j = std::size_t(u.count) + 1; j < lines.size(); ++j) {
        std::istringstream in(lines[j]);
        std::vector<double> row;
        double r;
        while (in >> r) row.push_back(r);
        u.correlation.push_back(row);
    }
    return u;
}

// A film of Nb 0.04, 150 Å, roughness 5 Å in line 1 under the vacuum, on silicon.
inline Parameters filmInLineOne()
{
    Parameters p;
    p.kMin = 0.0;
    p.kMax = 1.0;
    p.layers = {{0, 0, 0.04, 0.04, 0, 0, 0, 150.0, 0, 5.0}, {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 0.0}};
    return p;
}

// Data drawn from a model curve: ln R with Gaussian noise of `relative`, σ = relative·R, so that
// every residual of the cost at the model is a standard normal draw.
inline std::string noisyData(const std::vector<Point>& curve, double relative, std::uint64_t seed)
{
    std::mt19937_64 generator(seed);
    std::normal_distribution<double> normal;
    std::vector<Point> data;
    for (const Point& p : curve) {
        const double r = p.y * std::exp(relative * normal(generator));
        data.push_back({p.x, r, relative * r});
    }
    return curveFile("TV0100.00 noisy film", data);
}

}  // namespace enginetest
