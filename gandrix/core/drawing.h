// What the plot viewer draws, as a list of shapes in twips: the graph box on screen and the
// printed page are both painted from such a list, and tests read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gandrix {

// Where a shape goes on screen: into the graph box, or onto the graph window itself (the X
// labels, placed in window coordinates). The printed page uses Page for everything.
enum class Surface { GraphBox, GraphWindow, Page };

struct Shape {
    enum class Kind { Line, Rect, Circle, Text };
    enum class Role { Frame, Tick, Label, Title, Bar, BarMark, Segment, Symbol };

    Kind kind = Kind::Line;
    Role role = Role::Tick;
    Surface surface = Surface::GraphBox;
    // Line: from (x1, y1) to (x2, y2). Rect: corners. Circle: centre (x1, y1) and radius.
    // Text: top-left corner (x1, y1) of the text.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double radius = 0;
    std::string text;
    std::uint32_t colour = 0;  // RGB &H00BBGGRR
    int style = 0;             // drawing style 0..6 (0 solid, 1 dash, 2 dot, 3 dash-dot,
                               // 4 dash-dot-dot, 5 invisible, 6 inside solid)
    int penWidth = 1;          // pixels
};

struct Drawing {
    std::vector<Shape> shapes;
    // Set when drawing stopped at a run-time error: the description of the error (the
    // shapes before it are still to be drawn).
    std::string error;

    int count(Shape::Role role) const
    {
        int n = 0;
        for (const Shape& s : shapes)
            if (s.role == role) ++n;
        return n;
    }
};

}  // namespace gandrix
