// Reading the simulation parameter file line by line.
#include "simulation_parameters.h"

#include "list_values.h"

#include <cmath>
#include <string_view>

#include "common/fixed_fields.h"

namespace vostane {
namespace {

constexpr double kUnitScale = 0.01f;            // Nb, absorption and delta Nb to run units
constexpr double kMagneticThreshold = 1e-4f;    // |delta Nb| as read above this: magnetic
constexpr std::size_t kTitleLength = 132;
constexpr std::size_t kRowFieldWidth = 13;
constexpr int kRowFieldDecimals = 4;

std::string dropTrailingBlanks(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// The file's lines in order, CR LF or LF ended, without their line ends.
class LineReader {
public:
    explicit LineReader(const std::string& bytes) : lines_(splitLines(bytes)) {}

    // The next line, or empty when the file has ended.
    std::optional<std::string_view> next()
    {
        if (position_ >= lines_.size()) return std::nullopt;
        return lines_[position_++];
    }
    // The next line that is not blank, as a free-form read takes it.
    std::optional<std::string_view> nextValueLine()
    {
        while (position_ < lines_.size()) {
            std::string_view line = lines_[position_++];
            if (!isBlankLine(line)) return line;
        }
        return std::nullopt;
    }
    int lineNumber() const { return static_cast<int>(position_); }  // of the line last taken

private:
    std::vector<std::string> lines_;
    std::size_t position_ = 0;
};

Problem unreadable(const LineReader& reader, bool ended)
{
    int line = ended ? reader.lineNumber() + 1 : reader.lineNumber();
    return Problem{problem::kUnreadableLine, {kParameterFileName, valueText(line)}};
}

}  // namespace

ParameterReading readSimulationParameters(const std::string& bytes)
{
    LineReader reader(bytes);
    SimulationParameters p;
    auto fail = [&](Problem problem) { return ParameterReading{std::nullopt, std::move(problem)}; };

    auto text = [&](std::string& into) {
        std::optional<std::string_view> line = reader.next();
        if (!line) return false;
        into = std::string(*line);
        return true;
    };
    auto real = [&](double& into) -> std::optional<Problem> {
        std::optional<std::string_view> line = reader.nextValueLine();
        if (!line) return unreadable(reader, true);
        std::optional<double> value = firstReal(*line);
        if (!value) return unreadable(reader, false);
        into = *value;
        return std::nullopt;
    };
    auto integer = [&](int& into) -> std::optional<Problem> {
        std::optional<std::string_view> line = reader.nextValueLine();
        if (!line) return unreadable(reader, true);
        std::optional<int> value = firstInteger(*line);
        if (!value) return unreadable(reader, false);
        into = *value;
        return std::nullopt;
    };

    if (!text(p.outputName)) return fail(unreadable(reader, true));
    p.outputName = dropTrailingBlanks(p.outputName);
    if (!text(p.title)) return fail(unreadable(reader, true));
    p.title.resize(kTitleLength, ' ');
    for (double* value : {&p.theta, &p.deltaTheta, &p.lambdaMin, &p.lambdaMax, &p.deltaLambda})
        if (auto problem = real(*value)) return fail(*problem);
    if (auto problem = integer(p.pointCount)) return fail(*problem);
    if (p.pointCount != 1)
        p.wavelengthStep = static_cast<double>(
            (static_cast<long double>(p.lambdaMax) - static_cast<long double>(p.lambdaMin)) /
            static_cast<long double>(p.pointCount - 1LL));
    if (!text(p.spareLine)) return fail(unreadable(reader, true));
    if (!text(p.abscissaFileName)) return fail(unreadable(reader, true));
    p.abscissaFileName = dropTrailingBlanks(p.abscissaFileName);
    if (auto problem = integer(p.layerCount)) return fail(*problem);
    if (p.layerCount < 0 || p.layerCount > kMaxLayers)
        return fail(Problem{problem::kLayerCount, {valueText(p.layerCount)}});

    p.rows.reserve(static_cast<std::size_t>(p.layerCount) + 1);
    for (int row = 0; row <= p.layerCount; ++row) {
        std::optional<std::string_view> line = reader.next();
        if (!line) return fail(unreadable(reader, true));
        double fields[5];
        for (std::size_t f = 0; f < 5; ++f) {
            std::size_t start = f * kRowFieldWidth;
            std::string_view field =
                start < line->size() ? line->substr(start, kRowFieldWidth) : std::string_view();
            std::optional<double> value = common::readFortranReal(field, kRowFieldDecimals);
            if (!value) return fail(unreadable(reader, false));
            fields[f] = *value;
        }
        LayerRow layer;
        layer.thickness = fields[2];
        layer.roughness = fields[3];
        layer.absorption = fields[1] * kUnitScale;
        if (std::fabs(fields[4]) > kMagneticThreshold) p.magnetic = true;
        layer.deltaNb = fields[4] * kUnitScale;
        layer.nb = fields[0] * kUnitScale;
        p.rows.push_back(layer);
    }
    return ParameterReading{std::move(p), std::nullopt};
}

}  // namespace vostane
