// Plotting the current set on the graph window.
#include "gandrix/core/plot_set.h"

#include "gandrix/core/curve_drawing.h"
#include "gandrix/core/load_set.h"
#include "gandrix/core/plot_texts.h"

namespace gandrix {

PlotOutcome plotCurrentSet(ViewerState& state, LimitBoxes& boxes, Messages& messages,
                           const ScreenAxesLayout& layout, const TextMeasure& boxFont)
{
    PlotOutcome outcome;
    if (!LoadSet(state, boxes, messages)) return outcome;
    outcome.loaded = true;

    const DataSet& set = state.current();
    outcome.legend.row = state.CurrentSet;
    if (set.ColourIndex >= 1 && set.ColourIndex <= MaxSets)
        outcome.legend.colourName = ColourNames[static_cast<size_t>(set.ColourIndex)];
    outcome.legend.symbol = legendSymbolCell(set);
    outcome.legend.firstLine = set.FirstLine;

    if (state.AxesNeeded != 0) {
        state.AxesNeeded = 0;
        outcome.axes = DrawAxes(state.limits, layout, boxFont);
        state.GraphClear = 0;
    }
    outcome.extents = extentsLines(state.CurrentSet, state.extents);
    outcome.curve = DrawCurve(set, state.points, state.limits, layout.boxWidth, layout.boxHeight);
    return outcome;
}

}  // namespace gandrix
