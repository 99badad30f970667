// The range a typed number takes where it is used, and its words in a message: "from 0 to 200",
// "above 0 and below 100", "above .09 (Fit from) and below 100".
#pragma once

#include <string>

namespace common {

// Two ends, each taken or left out, and whether only whole numbers belong to the range. An end
// may be named after the box it comes from.
struct TypedRange {
    double low = 0;
    double high = 0;
    bool lowTaken = true;
    bool highTaken = true;
    bool whole = false;
    std::string lowName = {};
    std::string highName = {};
};

// False for a value outside the range, a fraction in a whole range, and NaN.
bool inRange(double value, const TypedRange& range);

// The range in words, each end in the general text of its number without blanks.
std::string rangeText(const TypedRange& range);

}  // namespace common
