#include "brinmol/profile_sketch.h"

#include "fit_fixtures.h"

#include <gtest/gtest.h>

using namespace brinmol;

namespace {
LayerRow row(const char* nb, const char* thickness, const char* roughness, const char* nb2 = "0")
{
    LayerRow r{};
    r[Nb1Column] = nb;
    r[ThicknessColumn] = thickness;
    r[RoughnessColumn] = roughness;
    r[Nb2Column] = nb2;
    return r;
}
}  // namespace

TEST(ProfileSketch, SubstrateOnly)
{
    const ProfileSketch s = sketchProfile({row("2", "0", "4")}, 0, 0);
    EXPECT_DOUBLE_EQ(s.left, -200);
    EXPECT_DOUBLE_EQ(s.right, 300);
    ASSERT_EQ(s.path.size(), 4u);
    EXPECT_DOUBLE_EQ(s.path[1].x, -2.51 * 4);
    EXPECT_DOUBLE_EQ(s.path[2].x, 2.51 * 4);
    EXPECT_DOUBLE_EQ(s.path[2].y, 2);
    EXPECT_DOUBLE_EQ(s.path[3].x, 200);
}

TEST(ProfileSketch, ThousandAngstromsAndRampsBetweenLayers)
{
    const ProfileSketch s = sketchProfile({row("0", "0", "0"), row("4", "1000", "10"), row("2", "0", "5")}, 2, 0);
    EXPECT_DOUBLE_EQ(s.left, -250);
    EXPECT_DOUBLE_EQ(s.right, 1300);
    EXPECT_DOUBLE_EQ(s.top, 4 + 0.1 * (4 + 0.00001));
    ASSERT_EQ(s.path.size(), 8u);
    EXPECT_DOUBLE_EQ(s.path[5].x, 1000 - 2.51 * 5);  // flat part of the layer up to the substrate's ramp
    EXPECT_DOUBLE_EQ(s.path[6].x, 1000 + 2.51 * 5);
    EXPECT_DOUBLE_EQ(s.path.back().x, 1250);
}

TEST(ProfileSketch, AllZeroAndSecondSpin)
{
    const ProfileSketch zero = sketchProfile({row("0", "10", "0"), row("0", "0", "0")}, 1, 0);
    EXPECT_DOUBLE_EQ(zero.top, 0.000012);
    EXPECT_DOUBLE_EQ(zero.bottom, -0.000012);
    const ProfileSketch spin = sketchProfile({row("0", "10", "0", "3"), row("0", "0", "0", "-1")}, 1, 1);
    EXPECT_DOUBLE_EQ(spin.path[3].y, 3);
    EXPECT_DOUBLE_EQ(spin.path.back().y, -1);
}
