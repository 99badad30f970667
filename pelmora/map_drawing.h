// Drawing the count map on the main window's picture: the cells of a plot plan as filled unit
// squares in their band's colour, the scale, and the four zone lines drawn by inverting pixels.
#pragma once

#include "pelmora/core/map_record.h"
#include "pelmora/core/plot_plan.h"

#include <QColor>

namespace platform {
class PictureBox;
}

namespace pelmora {

QColor qColour(const Rgb& c);

// The picture takes the scale: left, top, right, bottom.
void setPictureScale(platform::PictureBox& picture, const PictureScale& scale);

// Every displayed cell of the plan (inside the map) as the unit square (x - 1, y - 1)..(x, y)
// filled, and outlined, in the colour of its band from the record's colour table: the picture's
// image computed pixel by pixel and handed to it once. The picture's scale is plan.scale.
void drawPlannedCells(platform::PictureBox& picture, const PlotPlan& plan, const MapRecord& record);

// A zone line at `at` across the whole picture in invert mode: vertical lines at an x value
// from the scale's top to its bottom, horizontal ones at a y value over the full width.
void invertZoneLine(platform::PictureBox& picture, bool vertical, double at);

}  // namespace pelmora
