// The step search's order table: the order in which the lines of the layer table are tried,
// drawn afresh before each pass; the substrate always comes last.
#pragma once

#include "engine/model/random.h"

#include <vector>

namespace sepdrin {

// The order table of a stack of `layers` layers (N): lines 0..N, the substrate N last.
std::vector<int> initialOrder(int layers);

// A new random order: the first N entries shuffled into a uniformly drawn permutation of
// themselves with one draw each; entry N (the substrate) stays in place.
void newRandomOrder(std::vector<int>& order, UniformRandom& random);

}  // namespace sepdrin
