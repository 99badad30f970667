// The picture of a plot plan computed pixel by pixel: every pixel takes the colour of the last
// displayed cell whose unit square covers it in the plot's drawing order (rows by increasing y,
// cells by increasing x), so the image is that of the cells drawn one by one as filled boxes,
// at a cost that follows the picture's pixels rather than the map's cells.
#pragma once

#include "pelmora/core/plot_plan.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelmora {

// A 32-bit picture to draw into: pixel (px, py) is pixels[py * stride + px], 0xFFRRGGBB.
struct PixelImage {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;   // in pixels
};

// The colour of a band as the picture stores it.
inline std::uint32_t pixelColour(const Rgb& c)
{
    return 0xFF000000u | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | std::uint32_t(c.b);
}

// The pixels of one axis that the plan's cells cover: for each pixel the map index (1..n) of the
// last cell drawn over it, 0 where no cell is drawn. `first`, `last` are the typed limits of the
// displayed range, `n` the map's extent; the scale maps `scaleFrom` to pixel 0 and `scaleTo` to
// pixel `pixels`, as the picture's user scale does.
std::vector<int> axisOwners(double first, double last, int n, double scaleFrom, double scaleTo, int pixels);

// The band 1..8 of every count, as PlotPlan::band gives it, by comparison with the counts at
// which the band changes (a band never falls as the count grows).
class BandThresholds {
public:
    explicit BandThresholds(const PlotPlan& plan);
    int band(std::int32_t count) const
    {
        int k = 1;
        for (std::int64_t t : thresholds_)
            k += count >= t;
        return k;
    }

private:
    std::array<std::int64_t, 7> thresholds_{};
};

// Draws the plan's displayed cells of `map` into `image`, whose user scale is plan.scale, each
// in colours[band]; pixels no cell covers keep what they hold. Nothing is drawn unless plan.draw.
void paintPlannedCells(const PlotPlan& plan, const CountMap& map, const std::array<Rgb, 9>& colours,
                       const PixelImage& image);

}  // namespace pelmora
