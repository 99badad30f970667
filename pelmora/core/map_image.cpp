// The count map's picture, pixel by pixel.
#include "pelmora/core/map_image.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora {

std::vector<int> axisOwners(double first, double last, int n, double scaleFrom, double scaleTo, int pixels)
{
    // The result holds one entry per pixel, with 0 meaning no cell. A non-positive pixel count
    // yields an empty vector.
    std::vector<int> owner(static_cast<std::size_t>(std::max(pixels, 0)), 0);
    if (pixels <= 0)
        return owner;
    const double span = scaleTo - scaleFrom;
    // The same loop as the plot's: typed start, steps of 1, indexes rounded.
    for (double v = first; v <= last; v += 1) {
        const double index = std::nearbyint(v);
        if (index > n)
            break;
        if (index < 1)
            continue;
        // The cell's unit square from v - 1 to v in pixels, both ends' pixels included.
        const double a = (v - 1 - scaleFrom) * pixels / span;
        const double b = (v - scaleFrom) * pixels / span;
        const double lo = std::floor(std::min(a, b)), hi = std::floor(std::max(a, b));
        // A zero span makes a and b infinite or NaN; such cells, and cells wholly off the picture,
        // are skipped.
        if (!std::isfinite(lo) || !std::isfinite(hi) || hi < 0 || lo > pixels - 1)
            continue;
        const int from = static_cast<int>(std::max(lo, 0.0));
        const int to = static_cast<int>(std::min(hi, static_cast<double>(pixels - 1)));
        std::fill(owner.begin() + from, owner.begin() + to + 1, static_cast<int>(index));
    }
    return owner;
}

BandThresholds::BandThresholds(const PlotPlan& plan)
{
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    auto bandOf = [&](std::int64_t c) { return plan.band(static_cast<std::int32_t>(c)); };
    for (int k = 1; k <= 7; ++k) {
        // The smallest count whose band is above k (highest + 1 when there is none).
        std::int64_t lo = lowest, hi = highest + 1;
        if (bandOf(lowest) > k) {
            // If even the lowest count is above band k, every count passes this threshold.
            hi = lowest;
        } else {
            while (hi - lo > 1) {
                const std::int64_t mid = lo + (hi - lo) / 2;
                if (bandOf(mid) > k)
                    hi = mid;
                else
                    lo = mid;
            }
        }
        // When band() runs, each count at or above a threshold adds 1 to band 1. This is why
        // band() needs bands that never fall as the count grows.
        thresholds_[static_cast<std::size_t>(k - 1)] = hi;
    }
}

void paintPlannedCells(const PlotPlan& plan, const CountMap& map, const std::array<Rgb, 9>& colours,
                       const PixelImage& image)
{
    // Without plan.draw, or with an empty image, the pixels keep what they hold.
    if (!plan.draw || image.width <= 0 || image.height <= 0)
        return;
    const PictureScale& s = plan.scale;
    const std::vector<int> columns = axisOwners(plan.a, plan.b, map.nx(), s.left, s.right, image.width);
    const std::vector<int> rows = axisOwners(plan.c, plan.d, map.ny(), s.top, s.bottom, image.height);
    const BandThresholds bands(plan);
    std::array<std::uint32_t, 9> palette{};
    // Bands run 1..8, so palette entry 0 is filled but never picked for a covered pixel.
    for (std::size_t k = 0; k < palette.size(); ++k)
        palette[k] = pixelColour(colours[k]);

    // Each picture column reads one map column, whose cells lie together in memory.
    std::vector<std::uint32_t> column(static_cast<std::size_t>(image.height));
    // A real column index is never 0, so the first covered pixel column always fills the buffer.
    // Neighbouring pixel columns owned by the same map column then reuse the buffer.
    int columnCell = 0;
    for (int px = 0; px < image.width; ++px) {
        const int x = columns[static_cast<std::size_t>(px)];
        if (x == 0)
            continue;
        if (x != columnCell) {
            const std::int32_t* counts = map.column(x);
            for (int py = 0; py < image.height; ++py) {
                const int y = rows[static_cast<std::size_t>(py)];
                // Rows with owner 0 get a placeholder 0, which the write below skips.
                column[static_cast<std::size_t>(py)] = y == 0 ? 0 : palette[static_cast<std::size_t>(bands.band(counts[y]))];
            }
            columnCell = x;
        }
        // Each pixel in column px sits one stride further along per row.
        std::uint32_t* out = image.pixels + px;
        for (int py = 0; py < image.height; ++py)
            if (rows[static_cast<std::size_t>(py)] != 0)
                out[py * image.stride] = column[static_cast<std::size_t>(py)];
    }
}

}  // namespace pelmora
