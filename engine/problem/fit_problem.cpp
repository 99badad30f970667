// A fit problem: its resolution, cost settings and fine grids made from its spectra.
#include "engine/problem/fit_problem.h"

#include <algorithm>

namespace sepdrin {

FitProblem::FitProblem(FitParameterFile parameters, Spectrum spectrum1, Spectrum spectrum2, ModelAdditions additions)
    : parameters_(std::move(parameters)), spectrum1_(std::move(spectrum1)), spectrum2_(std::move(spectrum2)),
      additions_(std::move(additions))
{
    if (!parameters_.settings.isDoubleFit()) spectrum2_ = Spectrum{};
    rescale();
    prepareModel([](const std::string&) {});
}

const std::string& FitProblem::dataFile(int number) const
{
    // The full name continues the fit parameter file's 44 columns; where these name another
    // file (a series run's, a name changed since), they hold.
    const std::string& full = additions_.dataFile[number == 1 ? 0 : 1];
    const std::string& own = parameters_.dataFile(number);
    std::string head = full.substr(0, std::min(full.size(), kNameColumns));
    while (!head.empty() && head.back() == ' ') head.pop_back();
    return !full.empty() && head == own ? full : own;
}

void FitProblem::prepareModel(const std::function<void(const std::string&)>& gridLine)
{
    const FitSettings& s = parameters_.settings;
    resolution_ = makeResolution(s, spectrum1_);
    cost_.highQWeight = s.highQWeight;
    cost_.constraint = s.constraint;
    cost_.fixedAngle = s.fixedAngle;
    cost_.wavelength = s.wavelength;
    cost_.fourPiSinTheta = resolution_.fourPiSinTheta;
    rebuildGrids(gridLine);
}

void FitProblem::rebuildGrids(const std::function<void(const std::string&)>& gridLine)
{
    // The grid line (NF and n) comes before the stop line of a window that cannot be built.
    auto build = [&](const Spectrum& spectrum, FineGrid& grid) {
        std::string line;
        try {
            buildFineGrid(resolution_, spectrum, grid, line);
        } catch (const EngineStop&) {
            if (!line.empty()) gridLine(line);
            throw;
        }
        if (!line.empty()) gridLine(line);
    };
    build(spectrum1_, grid1_);
    if (parameters_.settings.isDoubleFit())
        build(spectrum2_, grid2_);
    else
        grid2_ = FineGrid{};
}

void FitProblem::rescale()
{
    spectrum1_.rescale(parameters_.settings.coef);
    if (parameters_.settings.isDoubleFit()) spectrum2_.rescale(parameters_.settings.coef);
}

}  // namespace sepdrin
