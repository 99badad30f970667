// The profile sketch of the fitting window: Nb against depth for the layer model, each layer a
// flat segment over its thickness, each interface a straight ramp across +/-2.51 sigma.
#pragma once

#include "brinmol/files/fit_setup.h"

#include <string>
#include <string_view>
#include <vector>

namespace brinmol {

struct SketchPoint {
    double x, y;
};

struct ProfileSketch {
    // User coordinates of the picture: x from left to right, y from top to bottom.
    double left = 0, right = 0, top = 0, bottom = 0;
    std::vector<SketchPoint> path;  // joined segments, from the first point on
};

// Sketch 0 draws Nb(1), sketch 1 Nb(2). `layerCount` is the numeric value of the count box;
// it is bounded by the rows the grid holds.
ProfileSketch sketchProfile(const std::vector<LayerRow>& rows, double layerCount, int index);

// Before a sketch is drawn: the count box and every cell the sketch reads hold one number each
// (an empty Nb(2) cell stands for 0, as in the fit parameter file). Returns the message that
// refuses the sketch, naming the box or cell and what it holds, or an empty text.
std::string sketchRefusal(const std::vector<LayerRow>& rows, std::string_view layerCountText, int index);

}  // namespace brinmol
