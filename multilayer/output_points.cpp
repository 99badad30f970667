// Wavelengths and wave vectors of the output points.
#include "output_points.h"

#include "list_values.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/file_io.h"
#include "common/file_note.h"
#include "common/fixed_fields.h"

namespace vostane {
namespace {

constexpr long double kDegree = 0.0174533f;
constexpr long double kTwoPi = 6.2831855f;
constexpr double kWavelengthAbove = 3.0;  // abscissa values above this are wavelengths
constexpr std::size_t kAbscissaFieldWidth = 10;
constexpr int kAbscissaDecimals = 4;

}  // namespace

double waveVector(double theta, double lambda)
{
    return static_cast<double>(std::sin(static_cast<long double>(theta) * kDegree) * kTwoPi /
                               static_cast<long double>(lambda));
}

AbscissaReading readAbscissaFile(const std::string& bytes, const std::string& name)
{
    AbscissaReading reading;
    std::vector<std::string> lines = splitLines(bytes);
    if (lines.empty()) {
        reading.problem = Problem{problem::kUnreadableLine, {name, "1"}};
        return reading;
    }
    // Blank lines at the end close the list; a blank line between values reads as 0.
    std::size_t last = lines.size();
    while (last > 1 && isBlankLine(lines[last - 1])) --last;
    for (std::size_t line = 1; line < last; ++line) {
        std::optional<double> value =
            common::readFortranReal(lines[line].substr(0, kAbscissaFieldWidth), kAbscissaDecimals);
        if (!value) break;
        if (reading.values.size() == static_cast<std::size_t>(kMaxPoints)) {
            reading.problem = Problem{problem::kTooManyPoints, {valueText(kMaxPoints + 1)}};
            return reading;
        }
        if (!(*value > 0) || !std::isfinite(*value)) {
            reading.problem = Problem{problem::kAbscissaValue, {name, valueText(line + 1)}};
            return reading;
        }
        if (*value > kWavelengthAbove) reading.wavelengths = true;
        reading.values.push_back(*value);
    }
    return reading;
}

std::vector<double> wavelengthGrid(const SimulationParameters& parameters)
{
    std::vector<double> lambda;
    int n = parameters.pointCount;
    for (int i = 1; i <= n; ++i)
        lambda.push_back(static_cast<double>(
            static_cast<long double>(n - i) * static_cast<long double>(parameters.wavelengthStep) +
            static_cast<long double>(parameters.lambdaMin)));
    return lambda;
}

PointsReading outputPoints(const SimulationParameters& parameters, const std::string& folder)
{
    PointsReading reading;
    auto fail = [&](Problem problem) {
        reading.problem = std::move(problem);
        return reading;
    };
    if (parameters.pointCount > kMaxPoints)
        return fail(Problem{problem::kTooManyPoints, {valueText(parameters.pointCount)}});
    if (!(parameters.theta > 0 && parameters.theta < 180))
        return fail(Problem{problem::kTheta, {valueText(parameters.theta)}});

    std::vector<double>& lambda = reading.points.lambda;
    if (!parameters.readsAbscissaFile()) {
        if (parameters.pointCount < 2)
            return fail(Problem{problem::kTooFewPoints, {valueText(parameters.pointCount)}});
        for (double end : {parameters.lambdaMin, parameters.lambdaMax})
            if (!(end > 0)) return fail(Problem{problem::kLambda, {valueText(end)}});
        lambda = wavelengthGrid(parameters);
    } else {
        std::string bytes;
        common::FileFailure failure;
        if (!common::readWholeFile(common::pathInFolder(folder, parameters.abscissaFileName), bytes, failure))
            return fail(Problem{problem::kMissingFile, {parameters.abscissaFileName},
                                common::fileNote(parameters.abscissaFileName, failure.code, folder)});
        AbscissaReading abscissa = readAbscissaFile(bytes, parameters.abscissaFileName);
        if (abscissa.problem) return fail(*abscissa.problem);
        if (abscissa.values.empty()) return fail(Problem{problem::kTooFewPoints, {"0"}});
        lambda = abscissa.values;
        for (std::size_t i = 0; i < lambda.size(); ++i) {
            if (!abscissa.wavelengths) lambda[i] = waveVector(parameters.theta, lambda[i]);  // k to λ
            const double k = waveVector(parameters.theta, lambda[i]);
            if (!std::isfinite(lambda[i]) || !(k > 0) || !std::isfinite(k))  // values lie on lines 2, 3 ...
                return fail(Problem{problem::kAbscissaValue, {parameters.abscissaFileName, valueText(i + 2)}});
        }
        if (lambda.back() > lambda.front()) std::reverse(lambda.begin(), lambda.end());
    }
    for (double l : lambda) reading.points.k.push_back(waveVector(parameters.theta, l));
    return reading;
}

}  // namespace vostane
