#include "common/range_text.h"

#include "common/numtext.h"
#include "platform/trim.h"

#include <cmath>

namespace common {

namespace {

std::string end(double value, const std::string& name)
{
    const std::string number = platform::trimBlanks(generalText(value));
    return name.empty() ? number : number + " (" + name + ")";
}

}  // namespace

bool inRange(double value, const TypedRange& r)
{
    if (std::isnan(value)) return false;
    if (r.lowTaken ? value < r.low : value <= r.low) return false;
    if (r.highTaken ? value > r.high : value >= r.high) return false;
    return !r.whole || value == std::floor(value);
}

std::string rangeText(const TypedRange& r)
{
    std::string text = r.whole ? "a whole number " : "";
    const std::string low = end(r.low, r.lowName), high = end(r.high, r.highName);
    if (r.lowTaken) text += "from " + low + (r.highTaken ? " to " : " to below ") + high;
    else text += "above " + low + (r.highTaken ? " up to " : " and below ") + high;
    return text;
}

}  // namespace common
