// The plot of the "Series" window: one value of the series table against x, its sigma as error
// bars, or the reduced cost against x. The points are plain numbers taken from the table; the
// picture is drawn from them once and handed to the window.
#pragma once

#include "brinmol/files/series_file.h"

#include <QImage>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace brinmol {

struct SeriesPoint {
    int run = 0;
    double x = 0.0;
    double y = 0.0;
    std::optional<double> sigma;  // the error bar's half height; none for the reduced cost
};

struct SeriesPlot {
    std::string title;
    std::string xName;
    QString yLabel;  // the y axis: the value's name with the unit the table counts it in
    std::vector<SeriesPoint> points;  // the runs that hold the value, in run order
    // The axes' ends: every point and error bar inside, with a margin.
    double xMin = 0.0, xMax = 1.0, yMin = 0.0, yMax = 1.0;
};

// `valueIndex`: a value of table.valueNames, or -1 for the reduced cost. A run without the value
// (a failed run) gives no point.
SeriesPlot seriesPlot(const SeriesTable& table, int valueIndex, const std::string& xName);

// The unit the series table counts a value in, as the engine writes it: lengths in Å, Nb in
// 10⁻⁴ Å⁻², the resolution in degrees; empty for the coef, a background and the reduced cost.
QString seriesValueUnit(const std::string& name);

// The ticks of an axis from `low` to `high`: steps of 1, 2 or 5 times a power of ten, about five.
std::vector<double> axisTicks(double low, double high);

QImage seriesPlotImage(const SeriesPlot& plot, int width, int height);

}  // namespace brinmol
