// The calculation run from the parameter file to the curve file.
#include "calculation_run.h"

#include "fine_grid.h"
#include "output_points.h"
#include "simulation_parameters.h"
#include "stack_reflectivity.h"

#include <cctype>
#include <cmath>

#include "common/same_file.h"
#include "common/file_io.h"
#include "common/file_note.h"
#include "platform/paths.h"

namespace vostane {
namespace {

constexpr std::size_t kTitleLength = 132;
constexpr std::size_t kRunTagLength = 9;

// True when the curve name stands for a file the run has read: the parameter file, or the
// abscissa file when the points came from it.
bool curveNamesAnInput(const std::string& folder, const SimulationParameters& p)
{
    std::vector<std::string> inputs{kParameterFileName};
    if (p.readsAbscissaFile()) inputs.push_back(p.abscissaFileName);
    const std::string curve = common::pathInFolder(folder, p.outputName);
    for (const std::string& input : inputs) {
        if (common::sameExistingFile(curve, common::pathInFolder(folder, input))) return true;
    }
    return false;
}

}  // namespace

std::optional<Problem> calculate(const std::string& folder, Calculation& run)
{
    std::string bytes;
    common::FileFailure failure;
    if (!common::readWholeFile(platform::joinPath(folder, kParameterFileName), bytes, failure))
        return Problem{problem::kMissingFile, {kParameterFileName}, common::fileNote(kParameterFileName, failure.code, folder)};
    ParameterReading reading = readSimulationParameters(bytes);
    if (reading.problem) return reading.problem;
    run.parameters = std::move(*reading.parameters);
    const SimulationParameters& p = run.parameters;

    PointsReading points = outputPoints(p, folder);
    if (points.problem) return points.problem;
    run.lambda = points.points.lambda;

    const double halfDeltaTheta = p.deltaTheta / 2;
    const double halfDeltaLambda = p.deltaLambda / 2;
    const double relativeAngularWidth = halfDeltaTheta / p.theta;
    FineGridBuild build = buildFineGrid(points.points.k, run.lambda, halfDeltaLambda, relativeAngularWidth);
    if (build.problem) return build.problem;
    const FineGrid& grid = build.grid;
    const std::vector<reflectivity::ResolutionWindow> windows = resolutionWindows(grid);

    if (!p.magnetic) {
        run.reflectivity = stackReflectivity(p.rows, Spin::None, grid, windows);
    } else {
        std::vector<double> up = stackReflectivity(p.rows, Spin::Up, grid, windows);
        run.reflectivity = stackReflectivity(p.rows, Spin::Down, grid, windows);
        for (std::size_t i = 0; i < up.size(); ++i)
            run.reflectivity[i] = (run.reflectivity[i] + up[i]) * 0.5;
    }
    for (std::size_t i = 0; i < run.reflectivity.size(); ++i)
        if (!std::isfinite(run.reflectivity[i])) return Problem{problem::kNotFinite, {valueText(i + 1)}};
    return std::nullopt;
}

std::string curveTitleLine(const std::string& outputName, const std::string& title)
{
    std::string full = title;
    full.resize(kTitleLength, ' ');
    // The name is written as typed, so the tag may be in small letters; the title carries it in
    // capitals, as run tags are written.
    std::string upper = outputName;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::size_t tag = upper.find("TV");
    if (tag != std::string::npos && tag + kRunTagLength == upper.size())
        return upper.substr(tag, kRunTagLength) + "," + full.substr(0, kTitleLength - kRunTagLength - 1);
    return full;
}

RunOutcome runCalculation(const std::string& folder)
{
    RunOutcome outcome;
    removeProblemLog(folder);
    Calculation run;
    outcome.problem = calculate(folder, run);
    if (!outcome.problem) {
        const std::string& name = run.parameters.outputName;
        std::string bytes = curveFileBytes(curveTitleLine(name, run.parameters.title), run.lambda, run.reflectivity);
        common::FileFailure failure;
        if (name.empty())
            outcome.problem = Problem{problem::kCannotCreate, {name}};
        else if (curveNamesAnInput(folder, run.parameters))
            outcome.problem = Problem{problem::kOverInput, {name}};
        else if (!common::replaceFile(common::pathInFolder(folder, name), bytes, failure))
            outcome.problem = Problem{problem::kCannotCreate, {name}, common::fileNote(name, failure.code, folder)};
        else
            outcome.curveWritten = true;
    }
    if (outcome.problem) writeProblemLog(folder, *outcome.problem);
    return outcome;
}

}  // namespace vostane
