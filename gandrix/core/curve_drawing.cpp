// The curve of a data set in the graph box and on the printed page.
#include "gandrix/core/curve_drawing.h"

#include "gandrix/core/arithmetic.h"
#include "gandrix/core/plot_geometry.h"

namespace gandrix {
namespace {

constexpr double BarMarkHalfWidth = 25;  // twips each side of the point
const char* const InvalidPropertyText = "Invalid property value";

bool validStyle(int style) { return style >= 0 && style <= 6; }

struct Painter {
    Drawing& drawing;
    std::uint32_t colour;
    Surface surface;
    int penWidth;

    void line(Shape::Role role, double x1, double y1, double x2, double y2, int style)
    {
        Shape s;
        s.kind = Shape::Kind::Line;
        s.role = role;
        s.surface = surface;
        s.x1 = x1;
        s.y1 = y1;
        s.x2 = x2;
        s.y2 = y2;
        s.colour = colour;
        s.style = style;
        s.penWidth = penWidth;
        drawing.shapes.push_back(s);
    }

    // The set's symbol centred on (px, py), half-size s, drawn solid.
    void symbol(const std::string& c, double px, double py, double s)
    {
        const auto role = Shape::Role::Symbol;
        if (c == "o") {
            Shape sh;
            sh.kind = Shape::Kind::Circle;
            sh.role = role;
            sh.surface = surface;
            sh.x1 = px;
            sh.y1 = py;
            sh.radius = s;
            sh.colour = colour;
            sh.penWidth = penWidth;
            drawing.shapes.push_back(sh);
        } else if (c == "x") {
            line(role, px - s, py - s, px + s, py + s, 0);
            line(role, px - s, py + s, px + s, py - s, 0);
        } else if (c == "+") {
            line(role, px - s, py, px + s, py, 0);
            line(role, px, py - s, px, py + s, 0);
        } else if (c == "-") {
            line(role, px - s, py, px + s, py, 0);
        } else if (c == "c") {
            Shape sh;
            sh.kind = Shape::Kind::Rect;
            sh.role = role;
            sh.surface = surface;
            sh.x1 = px - s;
            sh.y1 = py - s;
            sh.x2 = px + s;
            sh.y2 = py + s;
            sh.colour = colour;
            sh.penWidth = penWidth;
            drawing.shapes.push_back(sh);
        }
    }
};

}  // namespace

float ClampCoord(double value)
{
    if (value > 32767) return 32767.0f;
    if (value < -32767) return -32767.0f;
    return static_cast<float>(value);
}

bool ClipSegment(float x1, float y1, float x2, float y2, const AxisLimits& limits, float& xa,
                 float& ya, float& xb, float& yb)
{
    const double xmin = limits.Xmin, xmax = limits.Xmax, ymin = limits.Ymin;
    const double ymax = limits.Ymax;
    if (x1 < xmin || x2 < xmin || x1 > xmax || x2 > xmax) return false;
    if ((y1 > ymax && y2 > ymax) || (y1 < ymin && y2 < ymin)) return false;
    if ((y1 < ymin && y2 > ymax) || (y1 > ymax && y2 < ymin)) return false;
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y1) - y2;
    if (y1 > ymax) {
        xa = static_cast<float>(x1 + (y1 - ymax) * dx / dy);
        ya = static_cast<float>(ymax);
        xb = x2;
        yb = y2;
    } else if (y2 > ymax) {
        xa = x1;
        ya = y1;
        xb = static_cast<float>(x1 + (y1 - ymax) * dx / dy);
        yb = static_cast<float>(ymax);
    } else if (y1 < ymin) {
        xa = static_cast<float>(x1 + dx * (y1 - ymin) / dy);
        ya = static_cast<float>(ymin);
        xb = x2;
        yb = y2;
    } else if (y2 < ymin) {
        xa = x1;
        ya = y1;
        xb = static_cast<float>(x1 + dx * (y1 - ymin) / dy);
        yb = static_cast<float>(ymin);
    } else {
        xa = x1;
        ya = y1;
        xb = x2;
        yb = y2;
    }
    return true;
}

Drawing DrawCurve(const DataSet& set, const SetPoints& points, const AxisLimits& limits,
                  double boxWidth, double boxHeight)
{
    Drawing drawing;
    try {
        const ScreenMapping m = screenMapping(limits, boxWidth, boxHeight);
        Painter paint{drawing, set.Colour, Surface::GraphBox, 1};
        const std::string c = symbolCharacter(set.Symbol);
        const double s = set.SymbolSize;
        const double ymax = limits.Ymax;
        const int n = points.PointCount;
        const auto& X = points.PlotX;
        const auto& Y = points.PlotY;

        if (set.Bars == 1) {
            for (int i = 1; i <= n; ++i) {
                if (!(limits.Xmin < X[i] && X[i] < limits.Xmax)) continue;
                double top = points.BarHigh[i], bottom = points.BarLow[i];
                if (top > ymax) top = ymax;
                if (bottom < limits.Ymin) bottom = limits.Ymin;
                const double px = ClampCoord(m.px(X[i]));
                paint.line(Shape::Role::Bar, px, ClampCoord(m.py(top)), px, ClampCoord(m.py(bottom)), 0);
                const double py = ClampCoord(m.py(Y[i]));
                paint.line(Shape::Role::BarMark, px - BarMarkHalfWidth, py, px + BarMarkHalfWidth, py, 0);
            }
        }
        if (!validStyle(set.Style)) throw TreatmentError(InvalidPropertyText);

        for (int i = 1; i <= n; ++i) {
            if (X[i] < limits.Xmin || X[i] > limits.Xmax) continue;
            float xa, ya, xb, yb;
            if (set.Style != InvisibleStyle && i > 1 &&
                ClipSegment(X[i - 1], Y[i - 1], X[i], Y[i], limits, xa, ya, xb, yb))
                paint.line(Shape::Role::Segment, ClampCoord(m.px(xa)), ClampCoord(m.py(ya)),
                           ClampCoord(m.px(xb)), ClampCoord(m.py(yb)), set.Style);
            if (c != "i" && limits.Ymin <= Y[i] && Y[i] <= ymax)
                paint.symbol(c, ClampCoord(m.px(X[i])), ClampCoord(m.py(Y[i])), s);
        }
    } catch (const TreatmentError& error) {
        drawing.error = error.what();
    }
    return drawing;
}

Drawing PrintCurve(const DataSet& set, const SetPoints& points, const AxisLimits& limits,
                   double pageWidth, double pageHeight)
{
    Drawing drawing;
    try {
        const PageGeometry g = pageGeometry(limits, pageWidth, pageHeight);
        Painter paint{drawing, set.Colour, Surface::Page, set.Style == 0 ? 3 : 1};
        const std::string c = symbolCharacter(set.Symbol);
        const double s = set.SymbolSize;
        const double ymax = limits.Ymax;
        const int n = points.PointCount;
        const auto& X = points.PlotX;
        const auto& Y = points.PlotY;

        if (set.Bars == 1) {
            for (int i = 1; i <= n; ++i) {
                if (!(limits.Xmin < X[i] && X[i] < limits.Xmax && limits.Ymin < Y[i] && Y[i] < ymax))
                    continue;
                double top = points.BarHigh[i], bottom = points.BarLow[i];
                if (top > ymax) top = ymax;
                if (bottom < limits.Ymin) bottom = limits.Ymin;
                const double px = ClampCoord(g.px(X[i]));
                const double py = ClampCoord(g.py(Y[i]));
                paint.line(Shape::Role::Bar, px, ClampCoord(g.py(top)), px, ClampCoord(g.py(bottom)), 0);
                paint.line(Shape::Role::BarMark, px - BarMarkHalfWidth, py, px + BarMarkHalfWidth, py, 0);
            }
        }
        if (!validStyle(set.Style)) throw TreatmentError(InvalidPropertyText);

        for (int i = 1; i <= n; ++i) {
            if (X[i] > limits.Xmax || X[i] < limits.Xmin) continue;
            float xa, ya, xb, yb;
            if (set.Style != InvisibleStyle && i > 1 &&
                ClipSegment(X[i - 1], Y[i - 1], X[i], Y[i], limits, xa, ya, xb, yb))
                paint.line(Shape::Role::Segment, ClampCoord(g.px(xa)), ClampCoord(g.py(ya)),
                           ClampCoord(g.px(xb)), ClampCoord(g.py(yb)), set.Style);
            if (limits.Ymin <= Y[i] && Y[i] <= ymax)
                paint.symbol(c, ClampCoord(g.px(X[i])), ClampCoord(g.py(Y[i])), s);
        }
    } catch (const TreatmentError& error) {
        drawing.error = error.what();
    }
    return drawing;
}

}  // namespace gandrix
