// Numbers typed into the viewer's boxes: a box whose number is used (a set's transform, the axis
// limits and graduation when "Auto scales" is unchecked) must hold one whole number, blanks
// around it allowed. Otherwise nothing is loaded, drawn or written, and a message names the box
// and the text; the box keeps what was typed.
#pragma once

#include <string>

#include "gandrix/core/data_set.h"
#include "gandrix/core/limit_boxes.h"
#include "gandrix/core/messages.h"

namespace gandrix {

// caption : "text" is not a number
std::string notANumberMessage(const std::string& caption, const std::string& text);
// caption : "text" is out of range: range
std::string outOfRangeMessage(const std::string& caption, const std::string& text, const std::string& range);

// The range of a single-precision box.
inline const char* const SingleRangeText = "-3.4028235E+38 to 3.4028235E+38";

// The message for the first number box of set k that did not hold a number, or one out of its
// range: beyond single precision, Theta (with the 2*pi*sin(teta)/X abscissa) of more than 0 to 90
// degrees, a symbol size from 10 to 200. Empty when none.
std::string setSlipMessage(const ViewerState& state, int k);

// The message for the first limit or graduation box that does not hold a number, or one beyond
// single precision, or an upper limit below its lower one, when the limits are taken from the
// boxes ("Auto scales" unchecked); empty otherwise. Equal limits are the constant curve's own
// message, and a step of 0 or below draws no graduation on its axis.
std::string limitSlipMessage(const LimitBoxes& boxes);

// Sets 1..SetCount, then the limit boxes: shows the first message and returns true when one of
// them refuses.
bool refuseTypedSlips(const ViewerState& state, const LimitBoxes& boxes, Messages& messages);

}  // namespace gandrix
