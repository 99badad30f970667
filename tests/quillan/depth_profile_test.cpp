/*
 * Checks how depthProfile turns layer rows (Nb, thickness, roughness, with the last row as
 * substrate) and a layer count into an Nb-against-depth path and its axis range. The cases fix the
 * rules: the depth range runs 25% of the total thickness beyond each end, or ±200 with no
 * thickness. Each interface is a ramp from −2.51σ to +2.51σ around its depth, so roughness 10
 * spans ±25.1 and roughness 5 spans ±12.55.
 */
#include "quillan/depth_profile.h"

#include <gtest/gtest.h>

using namespace quillan;

namespace {

// Builds a row with an empty label and five cells: Nb, 0, thickness, roughness, 0.
TableRow row(const char* nb, const char* thickness, const char* roughness)
{
    return TableRow{"", {nb, "0", thickness, roughness, "0"}};
}

void expectPath(const DepthProfile& p, const std::vector<std::pair<double, double>>& points)
{
    ASSERT_EQ(p.path.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(p.path[i].depth, points[i].first, 1e-9) << i;
        EXPECT_NEAR(p.path[i].nb, points[i].second, 1e-12) << i;
    }
}

}  // namespace

TEST(DepthProfile, OneLayerOnASubstrate)
{
    const DepthProfile p = depthProfile({row(" 4", " 100", " 10"), row(" 2.07", " 0", " 5")}, 1);
    EXPECT_DOUBLE_EQ(p.left, -25);
    EXPECT_DOUBLE_EQ(p.right, 125);
    EXPECT_DOUBLE_EQ(p.top, 4);
    EXPECT_DOUBLE_EQ(p.bottom, -1e-5);
    expectPath(p, {{-25, 0}, {-25.1, 0}, {25.1, 4}, {87.45, 4}, {112.55, 2.07}, {125, 2.07}});
}

TEST(DepthProfile, NoLayer)
{
    const DepthProfile p = depthProfile({row(" 2.07", " 0", " 5")}, 0);
    EXPECT_DOUBLE_EQ(p.left, -200);
    EXPECT_DOUBLE_EQ(p.right, 200);
    EXPECT_DOUBLE_EQ(p.top, 1e-5);  // the substrate's Nb does not widen the range
    EXPECT_DOUBLE_EQ(p.bottom, -1e-5);
    expectPath(p, {{-200, 0}, {-12.55, 0}, {12.55, 2.07}, {200, 2.07}});
}

TEST(DepthProfile, ZeroRoughnessGivesVerticalSteps)
{
    // With roughness 0, each interface gives two points at one depth: 0, 40 and 40 + 60 = 100.
    const DepthProfile p = depthProfile({row("-0.5", "40", "0"), row("6", "60", "0"), row("2", "", "0")}, 2);
    EXPECT_DOUBLE_EQ(p.left, -25);
    EXPECT_DOUBLE_EQ(p.right, 125);
    EXPECT_DOUBLE_EQ(p.top, 6);
    EXPECT_DOUBLE_EQ(p.bottom, -0.5);
    expectPath(p, {{-25, 0}, {0, 0}, {0, -0.5}, {40, -0.5}, {40, 6}, {100, 6}, {100, 2}, {125, 2}});
}

TEST(DepthProfile, ALayerThinnerThanItsRampsRunsBackwards)
{
    const DepthProfile p = depthProfile({row("3", "10", "4"), row("1", "", "4")}, 1);
    // The layer's ramp ends at 10.04, its flat part "ends" at 10 - 10.04.
    expectPath(p, {{-2.5, 0}, {-10.04, 0}, {10.04, 3}, {-0.04, 3}, {20.04, 1}, {12.5, 1}});
}

TEST(DepthProfile, ACountBeyondTheRowsIsCutToThem)
{
    // A count of 5 over two rows is taken as one layer plus the substrate: six path points, and a
    // right edge of 100 + 25.
    const DepthProfile p = depthProfile({row("4", "100", "0"), row("2", "", "0")}, 5);
    EXPECT_EQ(p.path.size(), 6u);
    EXPECT_DOUBLE_EQ(p.right, 125);
}
