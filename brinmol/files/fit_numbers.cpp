#include "brinmol/files/fit_numbers.h"

#include "common/numtext.h"

#include <cmath>

namespace brinmol {

double numericValue(std::string_view text) { return common::numericValue(text); }
std::optional<double> typedNumber(std::string_view text) { return common::typedNumber(text); }

std::string notANumber(std::string_view boxName, std::string_view text)
{
    return "\"" + std::string(text) + "\" in \"" + std::string(boxName) + "\" is not a number.";
}
std::string generalText(double value) { return common::generalText(value); }
std::string formatPattern(double value, std::string_view pattern) { return common::formatPattern(value, pattern); }

int64_t roundHalfEven(double value)
{
    if (!std::isfinite(value)) return 0;
    const double r = std::nearbyint(value);  // the default rounding mode: halves to even
    if (r >= 9.2e18) return INT64_MAX;
    if (r <= -9.2e18) return INT64_MIN;
    return int64_t(r);
}

std::string cellText(double value)
{
    std::string t;
    for (char c : generalText(value))
        if (c != ' ') t += c;
    return t.substr(0, 6);
}

std::string roundedBoxText(double value, int decimals, size_t maxChars)
{
    const double scale = std::pow(10.0, decimals);
    return generalText(double(roundHalfEven(value * scale)) / scale).substr(0, maxChars);
}

std::string markText(double value) { return value != 0 ? "X" : ""; }

int markOf(std::string_view cell) { return cell == "X" ? 1 : 0; }

}  // namespace brinmol
