// The depth profile of the layer stack: Nb against depth, from the incident medium through the
// layers into the substrate, each interface a straight ramp 2.51 roughness wide on either side.
#pragma once

#include "quillan/simulation_file.h"

#include <string>
#include <vector>

namespace quillan {

struct ProfilePoint {
    double depth = 0;  // Å
    double nb = 0;     // 10⁻⁶ Å⁻²
};

struct DepthProfile {
    // The picture's edges in depth (left, right) and Nb (top, bottom).
    double left = 0, right = 0, top = 0, bottom = 0;
    // One connected line, from the left edge at Nb 0.
    std::vector<ProfilePoint> path;
};

// The profile of `layers` layers on a substrate: rows[0 .. layers - 1] are the layers and
// rows[layers] the substrate. A count beyond the rows given is cut to them.
DepthProfile depthProfile(const std::vector<TableRow>& rows, int layers);

// Why the profile of `layers` layers cannot be drawn from `rows` (the message naming the first
// cell it uses that holds no number: Nb, thickness and roughness of each layer, Nb and roughness
// of the substrate), or an empty text.
std::string profileRefusal(const std::vector<TableRow>& rows, int layers);

}  // namespace quillan
