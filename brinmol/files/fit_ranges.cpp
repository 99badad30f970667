#include "brinmol/files/fit_ranges.h"

#include "brinmol/files/fit_numbers.h"
#include "brinmol/files/fit_parameter_file.h"
#include "platform/trim.h"

#include <vector>

namespace brinmol {

namespace {

// Ranges of the fit parameter file's fields as the window's units give them: a thickness or a
// roughness in F10.3, a setting in F10.6, an Nb in F10.6 after its division by 100.
constexpr double kBelowF3 = 100000;
constexpr double kBelowF6 = 100;
constexpr double kBelowNb = 10000;   // 100 in the file
constexpr double kAboveNb = -1000;   // -10 in the file
// N*sigma of any absorber lies far below 1 A-1 (10-6 A-1 in the grid).
constexpr double kBelowImaginary = 1000000;
// The smallest numbers above 0 that the fields write as other than 0: the last decimal of
// F10.3 and F10.6, and of F10.6 after an Nb's division by 100. A wavelength below .0001 A is
// written as .0001.
constexpr double kLeastF3 = 0.001;
constexpr double kLeastF6 = 0.000001;
constexpr double kLeastNb = 0.0001;
constexpr double kLeastWavelength = 0.0001;
// d(%) is written as 1 + d/100 in F10.6.
constexpr double kLeastPercent = 0.0001;

NumberRange from(double low, double below) { return {.low = low, .lowIncluded = true, .high = below}; }
NumberRange above(double low, double below) { return {.low = low, .high = below}; }
NumberRange closed(double low, double high, bool whole = false)
{
    return {.low = low, .lowIncluded = true, .high = high, .highIncluded = true, .whole = whole};
}

// One number to check: the box or cell's name, its text, and the range it takes.
struct Checked {
    std::string name;
    const std::string* text;
    NumberRange range;
    bool emptyIsZero = false;
    std::string lowName = {}, highName = {};  // the boxes an end is taken from
};

std::string refusal(const Checked& c)
{
    if (c.emptyIsZero && platform::trimBlanks(*c.text).empty()) return {};
    const double value = numericValue(*c.text);
    return inRange(value, c.range) ? std::string() : outOfRange(c.name, *c.text, c.range, c.lowName, c.highName);
}

}  // namespace

std::string outOfRange(std::string_view boxName, std::string_view text, const NumberRange& range,
                       std::string_view lowName, std::string_view highName)
{
    return "\"" + std::string(text) + "\" in \"" + std::string(boxName) + "\" is out of range: it takes " +
           rangeText(range, lowName, highName) + ".";
}

NumberRange layerCountRange() { return closed(0, double(kMaxLayerCount), true); }

NumberRange layerNbRange() { return above(kAboveNb, kBelowNb); }

std::string layerCountRefusal(std::string_view text)
{
    const std::optional<double> count = typedNumber(text);
    if (!count) return notANumber("Nb of layers :", text);
    if (!inRange(*count, layerCountRange())) return outOfRange("Nb of layers :", text, layerCountRange());
    return {};
}

std::string checkTypedRanges(const FitSetup& s)
{
    std::vector<Checked> checks;
    // Max iterations: 0 or less runs the calculation at the starting values only.
    checks.push_back({"Max iterations:", &s.maxIterations, closed(-99999999, 999999999, true)});
    const double theta = numericValue(s.theta);
    if (s.fixedAngle) {
        checks.push_back({"Theta(\xb0):", &s.theta, {.low = 0, .high = 90, .highIncluded = true}});
        // A spread wider than the angle itself reaches below the surface.
        checks.push_back({"dT\xb0:", &s.angularSpread, closed(0, theta), false, {}, "Theta(\xb0):"});
    } else {
        checks.push_back({"Wave(A):", &s.wavelength, from(kLeastWavelength, kBelowF6)});
        checks.push_back({"dT\xb0:", &s.angularSpread, closed(0, 90)});
    }
    // A relative wavelength spread (dl/l=cste, always so with "Fixed wave") of 1 or less; in A,
    // any spread the field holds. 0 means no spread.
    const bool relative = s.constantDlOverL == 1 || !s.fixedAngle;
    checks.push_back({relative ? "Dlamd/lamd :" : "Delt lambda:", &s.wavelengthSpread,
                      relative ? closed(0, 1) : from(0, kBelowF6)});
    checks.push_back({"Fit from", &s.kMin, from(0, kBelowF6)});
    checks.push_back({"to", &s.kMax, above(numericValue(s.kMin), kBelowF6), false, "Fit from"});
    checks.push_back({"N.F.:", &s.coef, from(kLeastF6, kBelowF6)});
    // The steps of the scale coefficient and of the resolution, where they are fitted: the
    // multiplication factor 1 + d/100 stays below 100 and above 1 in its field.
    if (s.fitCoef == 1) checks.push_back({"d(%)", &s.coefStepPercent, from(kLeastPercent, 9900)});
    if (s.fitResolution != 0) checks.push_back({"Fit d: step", &s.resolutionStep, from(kLeastF6, kBelowF6)});
    checks.push_back({"Constrain :", &s.constraint, from(0, kBelowF6)});

    // The bounds and step of a range-grid row, where a layer marks that value for fitting.
    struct RangeRow {
        const char* name;
        int markColumn;
        double lowest, below;
        bool lowestTaken;
        double leastStep;
    };
    const RangeRow rows[] = {{"Thicknes", ThicknessMarkColumn, 0, kBelowF3, true, kLeastF3},
                             {"Rough", RoughnessMarkColumn, 0, kBelowF3, true, kLeastF3},
                             {"Nb(10-6)", NbMarkColumn, kAboveNb, kBelowNb, false, kLeastNb}};
    for (int r = 0; r < 3; ++r) {
        bool marked = false;
        for (const LayerRow& layer : s.layers) marked = marked || markOf(layer[rows[r].markColumn]) == 1;
        const std::string name = rows[r].name;
        if (!marked) {
            // The roughness bounds and step reach the engine whether a roughness is marked or
            // not: a negative bound or a step of 0 is refused all the same.
            if (r == 1) {
                checks.push_back({name + " Min", &s.range[r][0], from(rows[r].lowest, rows[r].below)});
                checks.push_back({name + " Step", &s.range[r][2], from(rows[r].leastStep, rows[r].below)});
            }
            continue;
        }
        checks.push_back({name + " Min", &s.range[r][0],
                          {.low = rows[r].lowest, .lowIncluded = rows[r].lowestTaken, .high = rows[r].below}});
        checks.push_back({name + " Max", &s.range[r][1],
                          above(numericValue(s.range[r][0]), rows[r].below), false, name + " Min"});
        checks.push_back({name + " Step", &s.range[r][2], from(rows[r].leastStep, rows[r].below)});
    }

    // The layer cells: a negative Nb is a density below that of vacuum, which some materials
    // have; thicknesses, roughnesses and the two imaginary terms are 0 or more.
    for (size_t i = 0; i < s.layers.size(); ++i) {
        const LayerRow& row = s.layers[i];
        const std::string of = " of " + rowName(s.layers, i);
        checks.push_back({"Nb(1)" + of, &row[Nb1Column], layerNbRange()});
        checks.push_back({"Nb(2)" + of, &row[Nb2Column], layerNbRange(), true});
        checks.push_back({"Nb(iabs)" + of, &row[AbsorptionColumn], from(0, kBelowImaginary)});
        checks.push_back({"Nb(idif)" + of, &row[IncoherentColumn], from(0, kBelowImaginary)});
        checks.push_back({"Thic(A)" + of, &row[ThicknessColumn], from(0, kBelowF3)});
        checks.push_back({"R(A)" + of, &row[RoughnessColumn], from(0, kBelowF3)});
    }
    for (const Checked& c : checks)
        if (std::string why = refusal(c); !why.empty()) return why + "\r\nFit not started.";
    return {};
}

}  // namespace brinmol
