// The curve of a data set as drawn in the graph box and on the printed page: error bars, line
// segments cut at the Y limits, and symbols, all within the axis limits.
#pragma once

#include "gandrix/core/data_set.h"
#include "gandrix/core/drawing.h"

namespace gandrix {

// A drawing coordinate as single precision within -32767..32767.
float ClampCoord(double value);

// The part of the segment (x1, y1)-(x2, y2) to draw within the limits: False when an end is
// outside the X range, both ends lie beyond the same Y limit, or the segment crosses the whole
// Y range; otherwise True with the ends A = (xa, ya) and B = (xb, yb) cut at the Y limits.
bool ClipSegment(float x1, float y1, float x2, float y2, const AxisLimits& limits, float& xa,
                 float& ya, float& xb, float& yb);

// The curve in the graph box of inner size width x height (twips, y downwards). A drawing
// style outside 0..6 stops the drawing after the error bars with Drawing::error set
// ("Invalid property value"); the caller shows "Plot error : " and the error.
Drawing DrawCurve(const DataSet& set, const SetPoints& points, const AxisLimits& limits,
                  double boxWidth, double boxHeight);

// The curve on a printed page of printable size width x height (twips): the plot spans
// 0.15..0.95 of the width and 0.25..0.9 of the height; pen width 3 for solid sets, 1 otherwise;
// error bars need the point strictly inside both ranges. An error stops the drawing with
// Drawing::error set; the caller shows "Data treatment error : " and the error.
Drawing PrintCurve(const DataSet& set, const SetPoints& points, const AxisLimits& limits,
                   double pageWidth, double pageHeight);

}  // namespace gandrix
