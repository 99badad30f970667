// The graduation of the plot's axes on screen and on the printed page.
#include "gandrix/core/graduation.h"

#include "common/number_display.h"
#include "gandrix/core/arithmetic.h"
#include "gandrix/core/curve_drawing.h"
#include "gandrix/core/plot_geometry.h"

namespace gandrix {
namespace {

constexpr double PageTickLength = 200;

struct AxisPainter {
    Drawing& drawing;
    Surface surface;
    int penWidth;

    void line(Shape::Role role, double x1, double y1, double x2, double y2)
    {
        Shape s;
        s.kind = Shape::Kind::Line;
        s.role = role;
        s.surface = surface;
        s.x1 = ClampCoord(x1);
        s.y1 = ClampCoord(y1);
        s.x2 = ClampCoord(x2);
        s.y2 = ClampCoord(y2);
        s.colour = ColourTable[1];
        s.penWidth = penWidth;
        drawing.shapes.push_back(s);
    }

    void text(Shape::Role role, Surface where, double x, double y, const std::string& t)
    {
        Shape s;
        s.kind = Shape::Kind::Text;
        s.role = role;
        s.surface = where;
        s.x1 = ClampCoord(x);
        s.y1 = ClampCoord(y);
        s.text = t;
        s.colour = ColourTable[1];
        s.penWidth = penWidth;
        drawing.shapes.push_back(s);
    }
};

}  // namespace

std::vector<double> graduationValues(double origin, double step, double upper,
                                     GraduationPrecision precision)
{
    std::vector<double> values;
    if (!((origin - upper) * step < 0)) return values;
    double v = precision == GraduationPrecision::Single ? static_cast<double>(static_cast<float>(origin)) : origin;
    while (v <= upper && static_cast<int>(values.size()) < MaxGraduations) {
        values.push_back(v);
        double next = v + step;
        if (precision == GraduationPrecision::Single) next = static_cast<float>(next);
        if (!(next > v)) break;
        v = next;
    }
    return values;
}

std::string graduationLabel(double value) { return common::formatPattern(value, "0.0000E+00"); }

Drawing DrawAxes(const AxisLimits& limits, const ScreenAxesLayout& layout, const TextMeasure& boxFont)
{
    Drawing drawing;
    try {
        const ScreenMapping m = screenMapping(limits, layout.boxWidth, layout.boxHeight);
        AxisPainter paint{drawing, Surface::GraphBox, 1};
        const double W = (limits.Xmax - limits.Xmin) * m.sx;
        const double H = m.H;
        const double t = 0.02 * (limits.Xmax - limits.Xmin) * m.sx;

        const auto xs = graduationValues(limits.X0, limits.dX, limits.Xmax, GraduationPrecision::Double);
        for (double x : xs) paint.line(Shape::Role::Tick, m.px(x), 0, m.px(x), t);
        const double halfLabel = boxFont.width("1.11E");
        for (double x : xs) {
            paint.line(Shape::Role::Tick, m.px(x), H, m.px(x), H - 2 * t);
            paint.text(Shape::Role::Label, Surface::GraphWindow, layout.boxLeft + m.px(x) - halfLabel,
                       layout.boxTop + layout.boxOuterHeight, graduationLabel(x));
        }

        const auto ys = graduationValues(limits.Y0, limits.dY, limits.Ymax, GraduationPrecision::Double);
        const double oneWidth = boxFont.width("1"), oneHeight = boxFont.height("1");
        for (double y : ys) {
            paint.line(Shape::Role::Tick, 0, m.py(y), t, m.py(y));
            paint.text(Shape::Role::Label, Surface::GraphBox, oneWidth, m.py(y) - oneHeight, graduationLabel(y));
        }
        for (double y : ys) paint.line(Shape::Role::Tick, W, m.py(y), W - t, m.py(y));
    } catch (const TreatmentError& error) {
        drawing.error = error.what();
    }
    return drawing;
}

Drawing PrintAxes(const AxisLimits& limits, double pageWidth, double pageHeight,
                  const std::string& title, const TextMeasure& font)
{
    Drawing drawing;
    try {
        const PageGeometry g = pageGeometry(limits, pageWidth, pageHeight);
        AxisPainter paint{drawing, Surface::Page, 3};
        paint.line(Shape::Role::Frame, g.xl, g.yt, g.xr, g.yt);
        paint.line(Shape::Role::Frame, g.xr, g.yt, g.xr, g.yb);
        paint.line(Shape::Role::Frame, g.xr, g.yb, g.xl, g.yb);
        paint.line(Shape::Role::Frame, g.xl, g.yb, g.xl, g.yt);
        paint.text(Shape::Role::Title, Surface::Page, (g.xl + g.xr - font.width(title)) / 2,
                   g.yb + 3 * font.height("1"), title);

        const auto xs = graduationValues(limits.X0, limits.dX, limits.Xmax, GraduationPrecision::Single);
        for (double v : xs) paint.line(Shape::Role::Tick, g.px(v), g.yt, g.px(v), g.yt + PageTickLength);
        for (double v : xs) {
            const double x = g.px(v);
            paint.line(Shape::Role::Tick, x, g.yb, x, g.yb - PageTickLength);
            paint.text(Shape::Role::Label, Surface::Page, x - font.width("1.11"), g.yb + font.height("1.11"),
                       common::formatPattern(static_cast<float>(v), "0.0000E+00"));
        }

        const auto ys = graduationValues(limits.Y0, limits.dY, limits.Ymax, GraduationPrecision::Single);
        for (double v : ys) {
            const double y = g.py(v);
            paint.line(Shape::Role::Tick, g.xl, y, g.xl + PageTickLength, y);
            paint.text(Shape::Role::Label, Surface::Page, g.xl - font.width("1.11E+11 "), y - font.height("1.11"),
                       common::formatPattern(static_cast<float>(v), "0.0000E+00"));
        }
        for (double v : ys) paint.line(Shape::Role::Tick, g.xr, g.py(v), g.xr - PageTickLength, g.py(v));
    } catch (const TreatmentError& error) {
        drawing.error = error.what();
    }
    return drawing;
}

}  // namespace gandrix
