// Texts of the fit result file, the calculated curves and the density profiles.
#include "engine/files/result_files.h"

#include "common/curve_file.h"
#include "common/file_io.h"
#include "common/fixed_fields.h"
#include "common/numtext.h"
#include "engine/files/key_value_lines.h"

#include <cmath>
#include <exception>
#include <optional>
#include <string_view>

namespace sepdrin {

std::string FieldWriter::f(double value, int w, int d)
{
    if (!std::isfinite(value)) {
        undefined_ = true;
        return std::string(static_cast<std::size_t>(w), '*');
    }
    return common::fortranF(value, w, d);
}

std::string FieldWriter::e(double value, int w, int d)
{
    if (!std::isfinite(value)) {
        undefined_ = true;
        return std::string(static_cast<std::size_t>(w), '*');
    }
    return common::fortranE(value, w, d);
}

std::string FieldWriter::cost(double value, int w, int d)
{
    const std::string text = e(value, w, d);
    if (!std::isfinite(value) || text.find('E') != std::string::npos) return text;
    return common::fortranE(value, w, d, 3);
}

std::string runTagTitle(const std::string& name, const std::string& dataTitle)
{
    std::string title = dataTitle;
    title.resize(kTitleLength, ' ');
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < 5) return title;  // positions 6 onward (0-based 5)
    auto at = [&](std::size_t from, std::size_t count) {
        std::string field;
        for (std::size_t i = from; i < from + count; ++i) field += i < name.size() ? name[i] : ' ';
        return field;
    };
    std::optional<long long> run = common::readFortranInt(at(dot - 4, 4));
    std::optional<long long> counter = common::readFortranInt(at(dot + 1, 2));
    if (!run || !counter) return title;
    std::string tag = "TV" + common::fortranI(*run, 4, 4) + "." + common::fortranI(*counter, 2, 2);
    return tag + title.substr(9);
}

double reducedCost(double cost, int n1, int n2, int fittedParameters)
{
    int d = n1 + n2 - fittedParameters + 1;
    if (d < 1) d = 1;
    return cost / static_cast<double>(d);
}

std::string resultFileText(double fullAngularSpread, double coef, double reduced, long long counter,
                           const std::vector<LayerLine>& lines, FieldWriter& fields)
{
    std::string text = fields.f(fullAngularSpread, 10, 6) + fields.f(coef, 10, 6) + fields.e(reduced, 12, 5) +
                       common::fortranI(counter, 10) + "\r\n";
    for (const LayerLine& l : lines) {
        text += fields.f(l.nb1, 10, 6) + fields.f(l.nb2, 10, 6) + fields.e(l.absorption, 10, 3) +
                fields.e(l.incoherent, 10, 3) + fields.f(l.thickness, 10, 3) + fields.f(l.roughness, 10, 3) + "\r\n";
    }
    return text;
}

namespace {

// A fixed-column field: an all-blank or missing field is 0, otherwise the field must hold a
// number (a field of asterisks, written for a value too wide, does not).
std::optional<double> resultField(const std::string& line, std::size_t first, std::size_t width)
{
    if (first >= line.size()) return 0.0;
    std::string_view f = std::string_view(line).substr(first, width);
    if (f.find_first_not_of(' ') == std::string_view::npos) return 0.0;
    return common::parseNumber(f);
}

std::string unreadable(std::size_t lineNumber, const std::string& line, std::size_t first, std::size_t width)
{
    std::string text = first < line.size() ? line.substr(first, width) : std::string();
    return "line " + std::to_string(lineNumber) + ": \"" + text + "\" is not a number";
}

}  // namespace

std::string readFitResultValues(const std::string& bytes, FitResultValues& r, std::size_t mostLines)
{
    r = FitResultValues{};
    std::vector<std::string> lines = common::splitLines(bytes);
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
    if (lines.empty()) return "the file is empty";

    static constexpr std::size_t headFirst[] = {0, 10, 20, 32};
    static constexpr std::size_t headWidth[] = {10, 10, 12, 10};
    double head[4];
    for (int k = 0; k < 4; ++k) {
        auto v = resultField(lines[0], headFirst[k], headWidth[k]);
        if (!v) return unreadable(1, lines[0], headFirst[k], headWidth[k]);
        head[k] = *v;
    }
    r.headRead = true;
    r.angularSpread = head[0];
    r.coef = head[1];
    r.reducedCost = head[2];
    r.counter = head[3];

    for (std::size_t n = 1; n < lines.size() && n <= mostLines; ++n) {
        std::array<double, 6> v{};
        for (std::size_t k = 0; k < 6; ++k) {
            auto x = resultField(lines[n], 10 * k, 10);
            if (!x) return unreadable(n + 1, lines[n], 10 * k, 10);
            v[k] = *x;
        }
        r.lines.push_back(v);
    }
    return {};
}

void readResultCost(const std::string& bytes, double& reducedCost, long long& counter)
{
    reducedCost = NAN;
    counter = 0;
    const std::vector<std::string> head = common::splitLines(bytes);
    if (head.empty()) return;
    readNumber(trimmedText(common::fixedField(head[0], 21, 12)), reducedCost);
    const std::string count(trimmedText(common::fixedField(head[0], 33, 10)));
    try {
        counter = std::stoll(count);
    } catch (const std::exception&) {
    }
}

namespace {

std::string curveRow(double x, double y, FieldWriter& fields)
{
    fields.note(x);
    fields.note(y);
    return common::fixedColumnCurveRow(x, y, 0.0);
}

std::string titleLine(const std::string& title)
{
    return common::fixedLengthText(title, kTitleLength) + "\r\n";
}

}  // namespace

std::string calculatedCurveText(const std::string& title, const std::vector<double>& k, const std::vector<double>& r,
                                FieldWriter& fields)
{
    std::string text = titleLine(title);
    for (std::size_t i = 0; i < k.size() && i < r.size(); ++i) text += curveRow(k[i], r[i], fields);
    return text;
}

double profileErf(double x)
{
    constexpr double c0 = 1.265512228012085, c1 = 1.0000237226486206, c2 = 0.3740919530391693,
                     c3 = 0.09678418189287186, c4 = 0.18628805875778198, c5 = 0.27886807918548584,
                     c6 = 1.1352039575576782, c7 = 1.488515853881836, c8 = 0.8221522569656372,
                     c9 = 0.170872762799263;
    if (std::fabs(x) > 6.0) return x > 0 ? 1.0 : -1.0;
    double t = 1.0 / (1.0 + 0.5 * std::fabs(x));
    double erfc =
        t * std::exp(-x * x - c0 +
                     t * (c1 + t * (c2 + t * (c3 + t * (-c4 + t * (c5 + t * (-c6 + t * (c7 + t * (-c8 + t * c9)))))))));
    return x >= 0 ? 1.0 - erfc : erfc - 1.0;
}

namespace {

constexpr double kSharpLimit = 0.10000000149011612;  // 0.1 Å
constexpr double kStep = 0.9900000095367432;         // 0.99
constexpr double kSame = 1.0000000116860974e-7;      // 1E-7
constexpr double kNear = 0.00020000001247972264;     // 2E-4
constexpr double kChange = 0.0010000000474974513;    // 1E-3
constexpr int kLineLimit = 3198;

// The density across one interface at z_i of roughness r between Nb above and Nb below (BVCAL).
double acrossInterface(double z, double zi, double r, double above, double below)
{
    double e;
    if (r >= kSharpLimit)
        e = profileErf((z - zi) / (4.0 * r));
    else
        e = z >= zi ? 1.0 : -1.0;
    return (above + below) / 2.0 - e * (above - below) / 2.0;
}

struct Interface {
    double position;
    double roughness;
    double above;
    double below;
};

}  // namespace

std::string densityProfileText(const std::string& title, const std::vector<LayerLine>& lines,
                               const std::vector<double>& nb, FieldWriter& fields)
{
    std::string text = titleLine(title);
    const int n = static_cast<int>(lines.size()) - 1;
    if (n < 1) return text;
    auto thickness = [&](int line) { return line == n + 1 ? 10000.0 : lines[line - 1].thickness; };
    auto roughness = [&](int line) { return lines[line - 1].roughness; };
    auto density = [&](int line) { return line == 0 ? 0.0 : nb[line - 1]; };

    double z0 = roughness(1) == 0.0 ? -2.0 : -7.5 * roughness(1);
    double z = z0 + 1.0;
    double written = 0.0;  // the value held since the last write
    double a = 0.0;
    int count = 1;
    int current = 0;  // the vacuum
    Interface upper{-10000.0, 1.0, 0.0, 0.0};
    Interface lower{0.0, roughness(1), 0.0, density(1)};
    do {
        a += kStep;
        // The substrate is the last line: a depth beyond its 10000 Å stays in it.
        if (z > lower.position && current <= n) {
            int next = current + 1;
            upper = lower;
            upper.roughness = roughness(next);
            upper.above = density(current);
            upper.below = density(next);
            double position = lower.position + thickness(next);
            if (next == n + 1)
                lower = {position, 1.0, density(n + 1), density(n + 1)};
            else
                lower = {position, roughness(next + 1), density(next), density(next + 1)};
            current = next;
        }
        if (current == n + 1 && z > upper.position + 7.5 * roughness(n + 1)) {
            text += curveRow(z - a, written, fields);
            text += curveRow(z, written, fields);
            text += curveRow(z, density(n + 1), fields);
            text += curveRow((z + 10.0) * 1.25, density(n + 1), fields);
            break;
        }
        double vUp = acrossInterface(z, upper.position, upper.roughness, upper.above, upper.below);
        double vLow = acrossInterface(z, lower.position, lower.roughness, lower.above, lower.below);
        double span = lower.position - upper.position;
        // A line of no thickness has no blend at this depth: nothing is written for the step.
        if (span != 0.0) {
            double v = ((z - upper.position) * vLow + (lower.position - z) * vUp) / span;
            double own = density(current);
            if (std::isfinite(v) &&
                ((std::fabs(own - written) > kSame && std::fabs(v - own) < kNear) || std::fabs(v - written) >= kChange)) {
                text += curveRow(z - a, written, fields);
                text += curveRow(z, written, fields);
                written = std::fabs(v - own) < kNear ? own : v;
                a = 0.0;
                count += 2;
            }
        }
        z += 1.0;
    } while (count <= kLineLimit);
    return text;
}

}  // namespace sepdrin
