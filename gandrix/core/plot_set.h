// Plotting the current set on the graph window, as one computation: load the set, fill its
// legend row, graduate the axes when the graph was just cleared, list its extents and draw its
// curve. The window paints the result.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gandrix/core/data_set.h"
#include "gandrix/core/drawing.h"
#include "gandrix/core/graduation.h"
#include "gandrix/core/limit_boxes.h"
#include "gandrix/core/messages.h"
#include "gandrix/core/text_measure.h"

namespace gandrix {

// Shown before Drawing::error when drawing a curve stops.
inline const char* const PlotErrorText = "Plot error : ";

struct LegendRow {
    int row = 0;             // the set number: row of the legend grid
    std::string colourName;  // column 0: ColourNames(ColourIndex)
    std::string symbol;      // column 1: "e" with error bars, else the symbol character
    std::string firstLine;   // column 2
};

struct PlotOutcome {
    bool loaded = false;             // false: LoadSet showed its message; nothing else to do
    LegendRow legend;
    std::optional<Drawing> axes;     // the graduation, when AxesNeeded was raised
    std::vector<std::string> extents;  // lines of the extents box, replacing what it shows
    Drawing curve;                   // curve.error set: show PlotErrorText + error after painting
};

// The common body of the plot routines for state.CurrentSet. When AxesNeeded is raised it is
// lowered, the axes are computed and GraphClear becomes False.
PlotOutcome plotCurrentSet(ViewerState& state, LimitBoxes& boxes, Messages& messages,
                           const ScreenAxesLayout& layout, const TextMeasure& boxFont);

}  // namespace gandrix
