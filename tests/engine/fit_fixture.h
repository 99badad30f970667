// Fixtures for the fit-method tests: a folder holding a fit parameter file and measured data
// that the engine itself computed from a known model, the listing and result file read back,
// and a record of every evaluation a call makes.
#pragma once

#include "engine/calls/fit_call.h"
#include "engine/methods/fit_methods.h"
#include "engine_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace enginetest {

// A film of Nb 0.04 and `thickness` Å on silicon, under an empty incident line.
inline std::vector<Layer> film(double thickness, double roughness = 0.0)
{
    return {{0, 0, 0.0, 0.0, 0, 0, 0, 0.0, 0, 0.0},
            {0, 0, 0.04, 0.04, 0, 0, 0, thickness, 0, roughness},
            {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 0.0}};
}

inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The model reflectivity of `p` as the engine computes it, at `points` k values from 0.01 Å⁻¹
// by 0.0015 Å⁻¹, each with a 10 % uncertainty.
inline std::vector<Point> modelPoints(Parameters p, int points = 40)
{
    testsupport::TempFolder scratch;
    std::vector<Point> grid;
    for (int i = 0; i < points; ++i) grid.push_back({0.01 + 0.0015 * i, 1e-3, 1e-4});
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.maxIterations = 0;
    p.profileWanted = 0;
    p.doubleFit = 0;
    testsupport::writeFile(scratch.file("sepdrin35.in"), p.text());
    testsupport::writeFile(scratch.file("data1.dat"), curveFile("TV0100.00 film", grid));
    testsupport::writeFile(scratch.file("sepdrin35.ou1"), "0\r\n");
    EXPECT_TRUE(sepdrin::runStepSearch(scratch.path()));
    std::vector<std::string> rows = linesOf(testsupport::readFile(scratch.file("calc1.dat")));
    std::vector<Point> data;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        double k = std::stod(rows[i].substr(0, 10)), r = std::stod(rows[i].substr(11, 10));
        data.push_back({k, r, r / 10.0});
    }
    return data;
}

// Measured data as the engine computes them for the model of `p` (modelPoints).
inline std::string computedData(Parameters p, int points = 40)
{
    return curveFile("TV0100.00 film", modelPoints(std::move(p), points));
}

// A folder for one call: the fit parameter file, data file 1, the status "0".
struct FitFolder {
    testsupport::TempFolder folder;
    FitFolder(const Parameters& p, const std::string& data)
    {
        testsupport::writeFile(folder.file("sepdrin35.in"), p.text());
        testsupport::writeFile(folder.file("data1.dat"), data);
        testsupport::writeFile(folder.file("sepdrin35.ou1"), "0\r\n");
    }
    std::string read(const std::string& name) const { return testsupport::readFile(folder.file(name)); }
    std::vector<std::string> listing() const { return linesOf(read("sepdrin35.out")); }
    std::string status() const { return read("sepdrin35.ou1"); }
};

// A double fit of a 100 Å film whose line 2 has its Nb marked; with equalNb false, Nb of
// spectrum 2 on line 2 starts apart from Nb of spectrum 1 (0.05).
inline Parameters twoSpectraNbFit(bool equalNb, long long maxIterations)
{
    Parameters p;
    p.names = {"data1.dat", "", "calc1.dat", "data2.dat", "", "calc2.dat"};
    p.doubleFit = 1;
    p.maxIterations = maxIterations;
    p.layers = film(100.0);
    p.layers[1].nbMark = 1;
    if (!equalNb) p.layers[1].nb2 = 0.05;
    return p;
}

// A folder for a double fit whose two data files hold the same data.
struct TwoSpectraFolder : FitFolder {
    TwoSpectraFolder(const Parameters& p, const std::string& data) : FitFolder(p, data)
    {
        testsupport::writeFile(folder.file("data2.dat"), data);
    }
};

// The values of one line as the engine writes them in its files.
struct Row {
    double nb1 = 0, nb2 = 0, thickness = 0, roughness = 0;
};

// The fit result file: resolution, coef, reduced cost, counter, then the rows.
struct Result {
    double resolution = 0, coef = 0, reducedCost = 0;
    long long counter = 0;
    std::vector<Row> rows;
};

inline Result readResult(const FitFolder& f)
{
    std::vector<std::string> lines = linesOf(f.read("sepdrin35.ou2"));
    Result r;
    r.resolution = std::stod(lines.at(0).substr(0, 10));
    r.coef = std::stod(lines[0].substr(10, 10));
    r.reducedCost = std::stod(lines[0].substr(20, 12));
    r.counter = std::stoll(lines[0].substr(32, 10));
    for (std::size_t i = 1; i < lines.size(); ++i)
        r.rows.push_back({std::stod(lines[i].substr(0, 10)), std::stod(lines[i].substr(10, 10)),
                          std::stod(lines[i].substr(40, 10)), std::stod(lines[i].substr(50, 10))});
    return r;
}

// One iteration or improvement block of the fit listing.
struct Block {
    long long counter = 0;
    double cost = 0;  // as written: cost / (n1 − 1)
    std::vector<Row> rows;
};

// The blocks of a listing with `lineCount` layer lines; the closing line is not a block.
inline std::vector<Block> readBlocks(const std::vector<std::string>& listing, std::size_t lineCount)
{
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (listing[i].rfind("  Number of iterations:", 0) != 0 || i + 1 >= listing.size() ||
            listing[i + 1].rfind(" Resol.:", 0) != 0)
            continue;
        Block b;
        b.counter = std::stoll(listing[i].substr(23, 10));
        b.cost = std::stod(listing[i].substr(50));
        for (std::size_t j = 0; j < lineCount; ++j) {
            const std::string& row = listing.at(i + 2 + j);
            b.rows.push_back({std::stod(row.substr(0, 10)), 0.0, std::stod(row.substr(40, 10)),
                              std::stod(row.substr(50, 10))});
        }
        blocks.push_back(b);
    }
    return blocks;
}

// What one evaluation saw: every line's values, the coef, the half angular spread and the cost.
struct Evaluation {
    std::vector<sepdrin::LayerLine> lines;
    double coef = 0, halfAngularSpread = 0, cost = 0;
};

// The evaluation with the lowest cost before evaluation `t` (the first of equal ones): the best
// model a trial draws around.
inline const Evaluation& bestBefore(const std::vector<Evaluation>& seen, std::size_t t)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < t; ++i)
        if (seen[i].cost < seen[best].cost) best = i;
    return seen[best];
}

// Runs one call of `method` in `f`, recording each evaluation.
template <class Method>
bool runWatched(const FitFolder& f, Method method, std::vector<Evaluation>& seen)
{
    sepdrin::FitCall call(f.folder.path());
    call.watchEvaluations([&](sepdrin::FitCall& c, double cost) {
        seen.push_back({c.lines(), c.settings().coef, c.resolution().halfAngularSpread, cost});
    });
    return call.guarded(method);
}

}  // namespace enginetest
