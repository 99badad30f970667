// The computing half of the two colour plots of the count map: the checks, the picture's
// scale, the colour table, the band width, the legend and the band of each displayed cell.
// The window clears its picture and draws the boxes the plan lists.
#pragma once

#include "pelmora/core/map_record.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace pelmora {

// Colours of bands 1..8 (index 0 holds nothing).
extern const std::array<Rgb, 9> kLinearPalette;
extern const std::array<Rgb, 9> kLogPalette;

// The fixed colours of the legend swatches "1" to "8".
extern const std::array<Rgb, 8> kSwatchColours;

// The user scale of the map picture: left, top, right, bottom (y grows upwards).
struct PictureScale {
    double left = 0, top = 128, right = 128, bottom = 0;
};

// The scale the displayed range sets: left Text4 - 1, top Text7, right Text5, bottom Text6 - 1;
// empty when one of the four boxes does not hold one number (the picture keeps its scale).
std::optional<PictureScale> displayedScale(const MainTexts& texts);

enum class PlotKind { Linear, Log };

struct PlotPlan {
    bool draw = false;            // false: the plot has ended (after its message, or silently)
    bool checked = false;         // the range checks passed and the scale is set
    PlotKind kind = PlotKind::Linear;
    PictureScale scale;
    double a = 1, b = 1, c = 1, d = 1;  // displayed X low, high, Y low, high as typed
    // Linear bands.
    std::int64_t zmin = 0, step = 1;
    // Log bands.
    double lnZmin = 0, logStep = 1;

    // The band 1..8 of a count.
    int band(std::int32_t count) const;
};

// Steps of a plot up to its legend: "Pas de fichier lu", the displayed range's checks of
// limitsInMap (a box that is not one whole number, "Xmin < 1", "Xmin > Xmax", "Xmax >" Str(nx),
// "Ymin < 1", "Ymin > Ymax", "Ymax >" Str(ny)), the scale, Text12 and Text13 when they are used
// (a box that is not one number, or one beyond the 32-bit counts, is refused by naming it), the silent end of a flat map (linear) or of a
// map without a count above 0 (log), the colour table into the record, the colour scale check
// ("zmin > Zmax"), the band width and the legend Text14(0..8); the log plot first puts
// Str(min > 0) into Text12 when its value is at most 1. Messages carry the title "Attention"
// and the information icon.
PlotPlan planPlot(PlotKind kind, MapRecord& record, MainTexts& texts, MessageSink& sink);

// The displayed cells of a plan, rows by increasing y, cells by increasing x, starting at the
// typed values in steps of 1: the unit square from (x - 1, y - 1) to (x, y) and its band. Only
// cells inside the map are visited (their indexes are the loop values rounded).
void forEachDisplayedCell(const PlotPlan& plan, const CountMap& map,
                          const std::function<void(double x, double y, int band)>& draw);

}  // namespace pelmora
