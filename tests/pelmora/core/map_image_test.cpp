// The pixel-by-pixel picture of the count map: which cell each pixel column and row shows, and
// the bands found by comparison.
#include "pelmora/core/map_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pelmora;

namespace {

TEST(AxisOwners, EachPixelShowsTheLastCellDrawnOverIt)
{
    // Four cells over eight pixels: each covers three pixels, sharing its edge pixels with the
    // next cell, which is drawn later.
    EXPECT_EQ(axisOwners(1, 4, 4, 0, 4, 8), (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4}));
    // Eight cells over four pixels: the later cells win.
    EXPECT_EQ(axisOwners(1, 8, 8, 0, 8, 4), (std::vector<int>{2, 4, 6, 8}));
    // A display past the map: the cells beyond it are not drawn.
    EXPECT_EQ(axisOwners(1, 4, 2, 0, 4, 4), (std::vector<int>{1, 2, 2, 0}));
    // A scale from top to bottom (y grows upwards): cell 2, drawn later, takes the pixel both
    // squares share.
    EXPECT_EQ(axisOwners(1, 2, 2, 2, 0, 4), (std::vector<int>{2, 2, 2, 1}));
    // Fractional limits: cells at 1.5 and 2.5 are cells 2 and 2 (halves to even), squares 0.5..1.5
    // and 1.5..2.5.
    EXPECT_EQ(axisOwners(1.5, 2.5, 4, 0.5, 2.5, 4), (std::vector<int>{2, 2, 2, 2}));
    EXPECT_TRUE(axisOwners(1, 4, 4, 0, 4, 0).empty());
}

TEST(BandThresholds, GiveTheBandOfEveryCount)
{
    std::vector<PlotPlan> plans;
    PlotPlan linear;
    linear.kind = PlotKind::Linear;
    for (auto [zmin, step] : {std::pair<std::int64_t, std::int64_t>{0, 126}, {10, 1}, {-2147483648LL, 536870912},
                              {2147483646, 1}, {-50, 7}}) {
        linear.zmin = zmin;
        linear.step = step;
        plans.push_back(linear);
    }
    PlotPlan log;
    log.kind = PlotKind::Log;
    for (auto [zmin, zmax] : {std::pair<double, double>{3, 3000}, {1, 2147483647.0}, {0, 1000}, {5, 6}, {1e-3, 1e12}}) {
        log.lnZmin = std::log(zmin);
        log.logStep = (std::log(zmax) - log.lnZmin) / (8 * std::log(10.0));
        plans.push_back(log);
    }
    const std::int64_t lowest = std::numeric_limits<std::int32_t>::min(), highest = std::numeric_limits<std::int32_t>::max();
    for (const PlotPlan& plan : plans) {
        BandThresholds bands(plan);
        std::vector<std::int64_t> counts{lowest, lowest + 1, -1, 0, 1, 2, 3, highest - 1, highest};
        // Every count around each place where the band changes.
        for (std::int64_t c = -3000; c <= 3000; ++c)
            counts.push_back(c);
        for (std::int64_t c = lowest; c < highest; c += 7919 * 131)
            for (std::int64_t d = -2; d <= 2; ++d)
                if (c + d >= lowest && c + d <= highest)
                    counts.push_back(c + d);
        for (std::int64_t c : counts) {
            const auto count = static_cast<std::int32_t>(c);
            ASSERT_EQ(bands.band(count), plan.band(count)) << "count " << c << " zmin " << plan.zmin << " lnZmin " << plan.lnZmin;
        }
    }
}

}  // namespace
