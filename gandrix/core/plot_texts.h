// The texts the viewer shows beside a plot: the extents box, the legend cells, the printed
// legend tag, the cursor read-out and the point reply of a click in the graph.
#pragma once

#include <string>
#include <vector>

#include "gandrix/core/data_set.h"

namespace gandrix {

// The extents box after a set is plotted: "curve 3:", "ymax=...", "ymin=...", "xmax=...",
// "xmin=...", " ", "mid=...", the values in the pattern "0.0000E+00".
std::vector<std::string> extentsLines(int setNumber, const SetExtents& extents);

// The legend's symbol cell: "e" when the set has error bars, else its symbol character.
std::string legendSymbolCell(const DataSet& set);

// The tag that begins a set's printed legend line: the set number with its leading blank, one
// blank, then "e" with error bars or the symbol character (a blank for none): " 1 e".
std::string printedLegendTag(int setNumber, const DataSet& set);

// The first line of a printed page: 20 blanks, "Reflectivity curve", 4 blanks, the date as
// dd/mm/yyyy, 2 blanks, the time as hh:mm (24-hour clock).
std::string printHeaderLine(int day, int month, int year, int hour, int minute);

// Axis values under the mouse at (x, y) twips from the graph box's inner top-left corner,
// scaled by the box's outer size (so the far edges read slightly short of Xmax and Ymin).
struct CursorValues {
    float x = 0, y = 0;
};
CursorValues cursorValues(const AxisLimits& limits, double mouseX, double mouseY, double outerWidth,
                          double outerHeight);

// "cursor position", "y: ...", "x: ..." (y before x, pattern "0.0000E+00").
std::vector<std::string> cursorLines(const CursorValues& at);

// The point reply: x in "0.0000E+00", a blank, y in "0.000E+00".
std::string pointReply(const CursorValues& at);

}  // namespace gandrix
