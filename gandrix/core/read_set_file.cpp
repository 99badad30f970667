// Reading a data set's file with the suite's readers of the four kinds of file.
#include "gandrix/core/read_set_file.h"

#include <cmath>

#include "common/curve_file.h"

namespace gandrix {
namespace {

// Copies a curve read into the raw point arrays, from index 1.
void storeCurve(const common::CurveData& curve, SetPoints& points)
{
    const int n = static_cast<int>(curve.size());
    for (int i = 0; i < n; ++i) {
        points.RawX[i + 1] = curve.x[static_cast<size_t>(i)];
        points.RawY[i + 1] = curve.y[static_cast<size_t>(i)];
        points.RawDY[i + 1] = curve.dy[static_cast<size_t>(i)];
    }
    points.PointCount = n;
}

bool readCurve(const std::string& fileName, SetPoints& points, std::string& firstLine, Messages& messages)
{
    common::CurveData curve;
    std::string message;
    if (!common::readCurveFileForViewer(fileName, curve, message, MaxPoints)) {
        messages.show(message);
        return false;
    }
    firstLine = curve.title;
    storeCurve(curve, points);
    return true;
}

}  // namespace

bool ReadSetFile(const std::string& fileName, SetPoints& points, std::string& firstLine, Messages& messages)
{
    const SetFileChoice choice = chooseSetFile(fileName);
    switch (choice.kind) {
    case SetFileKind::Curve:
    default:
        return readCurve(fileName, points, firstLine, messages);
    }
}

}  // namespace gandrix
