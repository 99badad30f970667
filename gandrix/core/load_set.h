// Loading the current data set for drawing or printing: reading its file, transforming its
// points, finding its extents and mid value, and fixing the axis limits after a clear.
#pragma once

#include <functional>
#include <string>

#include "gandrix/core/data_set.h"
#include "gandrix/core/limit_boxes.h"
#include "gandrix/core/messages.h"

namespace gandrix {

inline const char* const CurveNotDefinedText = "Curve not defined";
inline const char* const ConstantCurveText = "Constant Curve : auto scale impossible";
inline const char* const DataTreatmentErrorText = "Data treatment error : ";
// Shown after the file name when a file holds no point.
inline const char* const NoDataPointText = ": no data point";

// Reads a set's file into points.RawX/RawY/RawDY and PointCount and its first line; shows its
// own message and returns false on failure.
using SetFileReader =
    std::function<bool(const std::string& fileName, SetPoints& points, std::string& firstLine, Messages& messages)>;

// Loads set state.CurrentSet with ReadSetFile (read_set_file.h), or with `reader`. Returns true
// when the set is ready to be drawn, false after a message. When state.LimitsNeeded is raised it
// fixes state.limits, from the boxes or (with "Auto scales" checked) from the extents, writing
// the limit boxes; then lowers LimitsNeeded.
bool LoadSet(ViewerState& state, LimitBoxes& boxes, Messages& messages);
bool LoadSet(ViewerState& state, LimitBoxes& boxes, Messages& messages, const SetFileReader& reader);

// Extents of the transformed points and the mid value: the middle of the abscissae where the
// curve crosses half its height on either side of its first maximum (the abscissa of the
// maximum itself for 3 points or fewer, or when no crossing lies before the last point).
// Requires points.PointCount >= 1.
SetExtents computeExtents(const SetPoints& points);

}  // namespace gandrix
