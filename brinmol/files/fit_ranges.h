// The ranges the fitting window's typed numbers take where they are used: widths, spreads and
// steps from the least number their field writes as other than 0, thicknesses, roughnesses and
// imaginary terms from 0, angles up to 90 degrees, a min below its max, the layer count from 0
// to 200, every number within its field of the fit parameter file. A number outside its range
// is refused, naming the box and the range.
#pragma once

#include "brinmol/files/fit_setup.h"
#include "common/numtext.h"

#include <string>
#include <string_view>

namespace brinmol {

using common::NumberRange;
using common::inRange;
using common::rangeText;

// "\"-1\" in \"Nb of layers :\" is out of range: it takes a whole number from 0 to 200."; an end
// taken from another box is followed by that box's name.
std::string outOfRange(std::string_view boxName, std::string_view text, const NumberRange& range,
                       std::string_view lowName = {}, std::string_view highName = {});

inline constexpr int kMaxLayerCount = 200;

// The count box "Nb of layers :": a whole number from 0 to 200.
NumberRange layerCountRange();

// An Nb cell of the layer grid (10-6 A-2): above -1000 and below 10000, -10 and 100 in the file.
NumberRange layerNbRange();

// The refusal of a typed layer count (not a number, or out of its range), or an empty text.
std::string layerCountRefusal(std::string_view text);

// Before "Start Fit" writes anything, after checkTypedNumbers passed: every box and cell whose
// number the fit uses lies in its range. Boxes the chosen geometry hides, the steps of values
// not fitted and the bounds of a range grid row no layer marks are left as they are, but for
// the roughness row's min and step, which are checked whatever the marks. Returns
// the message that refuses the fit, naming the box or cell and its range, or an empty text.
std::string checkTypedRanges(const FitSetup& setup);

}  // namespace brinmol
