// Steps 7 to 9 of the activation calculation: the transport authorisations with the isotopes
// created, the estimated activities of the sample, the deactivation times and the activation
// levels.
#include "activation/calcul_activation.h"

#include "common/numtext.h"

#include <cmath>
#include <limits>

namespace activation {

namespace {

const char* const kQuantityLabels[kQuantities] = {
    "Estimated Total activity (Bq)", "Estimated Alpha activity (Bq)", "Estimated Beta activity (Bq)",
    "Estimated quantity of phonons < 40KeV", "Estimated quantity of phonons > 40KeV"};

// The cases of one line of a report: 1 to 4, 5 to 8, 9 to 11 (0-based first and end).
constexpr std::array<std::pair<int, int>, 3> kLines = {{{0, 4}, {4, 8}, {8, 11}}};

}  // namespace

void CalculActivation::reportTransport(ActivationOutputs& out) const
{
    out.Text5 = "Transport authorizations of sample at different desactivation times";
    std::array<float, kCases> ratio{};
    for (int c = 0; c < kCases; ++c) {
        const std::size_t cs = static_cast<std::size_t>(c);
        for (const CreatedIsotope& e : created_) {
            if (e.limit <= 0.0f) {
                // No limit to compare with: any activity of this isotope forbids the transport.
                if (e.activity[cs] != 0.0f) ratio[cs] = std::numeric_limits<float>::infinity();
                continue;
            }
            ratio[cs] = ratio[cs] + e.activity[cs] / e.limit;
        }
    }
    for (const auto& [first, end] : kLines) {
        out.Text5 += "\r\n";
        for (int c = first; c < end; ++c) {
            if (c != first) out.Text5 += "\t";
            out.Text5 += ratio[static_cast<std::size_t>(c)] < 1.0f ? "Oui" : "Non";
        }
    }
    for (const CreatedIsotope& e : created_) {
        bool noticeable = false;
        for (float a : e.activity) noticeable = noticeable || a > 1.0f;
        if (!noticeable) continue;
        out.Text5 += "\r\n\r\n" + e.name + "\tTransport limit : " + common::formatPattern(e.limit, "0") + "  ";
        if (!e.listed) out.Text5 += "Not in tables : stable or short period !";
        for (const auto& [first, end] : kLines) {
            out.Text5 += "\r\n";
            for (int c = first; c < end; ++c) {
                if (c != first) out.Text5 += "\t";
                out.Text5 += common::formatPattern(e.activity[static_cast<std::size_t>(c)], "0.000E+00");
            }
        }
    }
}

bool CalculActivation::sumSampleActivities(const ActivationInput& input, ActivationOutputs& out)
{
    sample_ = {};
    // The same sums for a gram of sample: beyond single precision there, the table's or the
    // workbook's value is the cause, not the mass.
    std::array<std::array<double, kQuantities>, kCases> perGram{};
    for (std::size_t k = 0; k < components_.size(); ++k) {
        const ComponentActivation& v = values_[k];
        for (std::size_t q = 0; q < kQuantities; ++q) {
            for (std::size_t c = 0; c < kCases; ++c) {
                const float product = mass_ * v.grid[c][q] * v.molarMass;
                const double grams = static_cast<double>(product) * components_[k].count / weighted_.molarMass;
                const double sum = static_cast<double>(sample_[c][q]) + grams;
                const float productOfAGram = v.grid[c][q] * v.molarMass;
                perGram[c][q] += static_cast<double>(productOfAGram) * components_[k].count / weighted_.molarMass;
                if (!std::isfinite(product) || !common::fitsSingle(sum)) {
                    if (std::isfinite(productOfAGram) && common::fitsSingle(perGram[c][q]))
                        return refuseOverflow(Overflow::Mass, input, out);
                    const int cs = static_cast<int>(c);
                    return refuseValue(q == 0 ? tablePlace(v.tableLine, totalActivityField(cs))
                                              : workbookPlace(components_[k].element,
                                                              std::string(1, kCaseColumn[c]) + std::to_string(4 + q)),
                                       out);
                }
                sample_[c][q] = common::toSingle(sum);
            }
        }
    }
    for (std::size_t q = 0; q < kQuantities; ++q) {
        for (std::size_t c = 0; c < kCases; ++c) {
            const double reference = kReferenceFluence[static_cast<std::size_t>(kCaseFluence[c])];
            const double scaled = static_cast<double>(fluence_) * sample_[c][q] / reference;
            if (!common::fitsSingle(scaled)) return refuseOverflow(Overflow::Fluence, input, out);
            sample_[c][q] = common::toSingle(scaled);
        }
    }
    return true;
}

void CalculActivation::reportActivities(ActivationOutputs& out) const
{
    out.Text8.clear();
    for (std::size_t q = 0; q < kQuantities; ++q) {
        out.Text8 += kQuantityLabels[q];
        for (const auto& [first, end] : kLines) {
            out.Text8 += "\r\n";
            for (int c = first; c < end; ++c) {
                if (c != first) out.Text8 += "       ";
                out.Text8 += common::formatPattern(sample_[static_cast<std::size_t>(c)][q], "0.00E+00");
            }
        }
        out.Text8 += "\r\n\r\n";
    }
}

ShownTime showTime(double seconds)
{
    ShownTime shown{"", "second(s)"};
    if (seconds == 0.0) {
        shown.text = "0";
        return shown;
    }
    struct Step {
        double above;
        const char* unit;
    };
    static const Step ladder[] = {{60, "minute(s)"}, {60, "hour(s)"}, {24, "day(s)"},
                                  {7, "week(s)"},    {4.2, "month(s)"}, {12, "year(s)"}};
    double x = seconds;
    for (const Step& step : ladder) {
        if (!(x > step.above)) break;
        x /= step.above;
        shown.unit = step.unit;
    }
    shown.text = common::formatPattern(x, "########.###");
    return shown;
}

ShownLevel showLevel(double index, int offset)
{
    if (index == 0.0) return {"0", kLevelColours[0]};
    int level = 0;
    if (index > 0.0) {
        const double rounded = std::nearbyint(std::log10(index) + offset);
        level = rounded < 0 ? 0 : rounded > 5 ? 5 : static_cast<int>(rounded);
    }
    return {common::generalText(level), kLevelColours[static_cast<std::size_t>(level)]};
}

void CalculActivation::showDeactivationTimes(ActivationOutputs& out) const
{
    const ShownTime losAlamos = showTime(weighted_.losAlamosTime);
    out.densgcm3 = losAlamos.text;
    out.Label2 = losAlamos.unit;
    if (torvinCovered_) {
        const ShownTime torvin = showTime(weighted_.torvinTime);
        out.Text7 = torvin.text;
        out.Label6 = torvin.unit;
    }
}

void CalculActivation::showActivationLevels(ActivationOutputs& out) const
{
    const ShownLevel losAlamos = showLevel(weighted_.losAlamosIndex, 2);
    out.Text1 = losAlamos.text;
    out.Text1Back = losAlamos.background;
    if (torvinCovered_) {
        const ShownLevel torvin = showLevel(weighted_.torvinIndex, 4);
        out.Text3 = torvin.text;
        out.Text3Back = torvin.background;
    }
}

}  // namespace activation
