// The pictures of the posterior window, each computed once from the chain and handed to its
// picture: the corner plot (a histogram of each value on the diagonal with its median and
// 15.87/84.13 % lines, the 2-D density of each pair below it) and the traces of the values
// over the steps.
#pragma once

#include "brinmol/files/posterior_file.h"

#include <QImage>

#include <string>
#include <vector>

namespace brinmol {

// `names`: the values as the layer grid names them; `factors`: the factor that brings each
// value to the grid's unit for the numbers written (posteriorDisplayFactor).
QImage cornerImage(const CornerCounts& counts, const std::vector<std::string>& names,
                   const std::vector<double>& factors);

// One strip per value, the steps along x, the density of the walkers' samples in blue, the
// burn shaded grey.
QImage traceImage(const PosteriorChain& chain, long long burn, const std::vector<std::string>& names, int width,
                  int stripHeight);

// The pixel side of one cell of the corner plot.
inline constexpr int kCornerCell = 130;

}  // namespace brinmol
