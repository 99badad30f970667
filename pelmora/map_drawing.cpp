// Drawing the count map.
#include "pelmora/map_drawing.h"

#include "platform/picture_box.h"

namespace pelmora {

QColor qColour(const Rgb& c) { return QColor(c.r, c.g, c.b); }

void setPictureScale(platform::PictureBox& picture, const PictureScale& scale)
{
    picture.setScale(scale.left, scale.top, scale.right, scale.bottom);
}

void drawPlannedCells(platform::PictureBox& picture, const PlotPlan& plan, const MapRecord& record)
{
    std::array<QColor, 9> colours;
    for (std::size_t k = 0; k < colours.size(); ++k)
        colours[k] = qColour(record.colourTable[k]);
    std::vector<platform::PictureBox::FilledBox> boxes;
    forEachDisplayedCell(plan, record.map, [&](double x, double y, int band) {
        // A filled box covers the pixels its outline would, so the outline adds nothing.
        boxes.push_back({x - 1, y - 1, x, y, colours[static_cast<std::size_t>(band)]});
    });
    picture.filledBoxes(boxes);
}

void invertZoneLine(platform::PictureBox& picture, bool vertical, double at)
{
    const int mode = picture.drawMode();
    picture.setDrawMode(platform::vbInvert);
    const double top = picture.scaleTop(), bottom = picture.scaleTop() + picture.scaleHeight();
    const double left = picture.scaleLeft(), right = picture.scaleLeft() + picture.scaleWidth();
    if (vertical)
        picture.line(at, top, at, bottom);
    else
        picture.line(left, at, right, at);
    picture.setDrawMode(mode);
}

}  // namespace pelmora
