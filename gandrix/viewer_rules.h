// Rules of the plot viewer's windows that need no window: the symbol size box, the legend's
// colour labels, the graph box size that follows the graph window, and typed numbers that a
// single-precision field cannot hold.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gandrix/core/data_set.h"

namespace gandrix {

// Symbol size box (10..200): the text the box takes after a change (nullopt: keep it), and the
// texts of the up and down clicks.
std::optional<std::string> symbolSizeCorrection(const std::string& text);
std::string symbolSizeUp(const std::string& text);
std::string symbolSizeDown(const std::string& text);
// The stored symbol size: the number in the box rounded to the nearest integer, halves to even.
int symbolSizeOf(const std::string& text);

// A typed number for a single-precision field: nullopt when it lies beyond that range.
std::optional<float> singleValue(const std::string& text);
// The message shown for such a number; the field keeps its previous value.
std::string outOfRangeMessage(const std::string& text);

// Column 0 of legend row k (1..10) when the graph window loads: "1 Black" .. "10 Light b",
// cut or padded to 10 characters.
std::string legendColourLabel(int k);
inline const char* const LegendFirstLineTitle = " First line in file ";

// The graph box follows the graph window: client size in twips -> box size in twips
// (at least 6375 x 4815, the design size).
struct BoxSize {
    int width = 0, height = 0;
};
BoxSize graphBoxSize(double clientWidthTwips, double clientHeightTwips);

}  // namespace gandrix
