// Drawing the count map.
#include "pelmora/map_drawing.h"

#include "pelmora/core/map_image.h"
#include "platform/picture_box.h"

namespace pelmora {

QColor qColour(const Rgb& c) { return QColor(c.r, c.g, c.b); }

void setPictureScale(platform::PictureBox& picture, const PictureScale& scale)
{
    picture.setScale(scale.left, scale.top, scale.right, scale.bottom);
}

void drawPlannedCells(platform::PictureBox& picture, const PlotPlan& plan, const MapRecord& record)
{
    if (!plan.draw)
        return;
    // One image filled pixel by pixel, handed to the picture once.
    QImage drawing = picture.image();
    PixelImage pixels{reinterpret_cast<std::uint32_t*>(drawing.bits()), drawing.width(), drawing.height(),
                      static_cast<std::ptrdiff_t>(drawing.bytesPerLine() / 4)};
    paintPlannedCells(plan, record.map, record.colourTable, pixels);
    picture.setImage(drawing);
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
