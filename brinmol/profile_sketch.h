// The profile sketch of the fitting window: Nb against depth for the layer model, each layer a
// flat segment over its thickness, each interface a straight ramp across +/-2.51 sigma.
#pragma once

#include "brinmol/fit_setup.h"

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

}  // namespace brinmol
