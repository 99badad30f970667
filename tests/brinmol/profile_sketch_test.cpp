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

// The sketch reads the count box and, in the rows it draws, the density, thickness and
// roughness cells: a text there that is not one number refuses the sketch, naming it.
TEST(ProfileSketch, ATextThatIsNotANumberRefusesTheSketch)
{
    auto labelled = [](const char* label, LayerRow r) {
        r[LabelColumn] = label;
        return r;
    };
    const std::vector<LayerRow> good = {labelled("Layer 1", row("0", "0", "0")),
                                        labelled("Layer 2", row("9.41", "500", "3", "")),
                                        labelled("Substrat", row("2.07", "abc", "2"))};
    EXPECT_EQ(sketchRefusal(good, " 2", 0), "");  // the substrate's thickness is not drawn
    EXPECT_EQ(sketchRefusal(good, "1", 1), "");   // an empty Nb(2) is 0
    EXPECT_EQ(sketchRefusal(good, "7", 0), "");   // the count is bounded by the rows
    struct Case {
        int row, column;
        const char* text;
        const char* count;
        int index;
        std::string says;
    };
    const Case cases[] = {
        {0, 0, nullptr, "abc", 0, "\"abc\" in \"Nb of layers :\" is not a number."},
        {0, 0, nullptr, "", 1, "\"\" in \"Nb of layers :\" is not a number."},
        {1, ThicknessColumn, "5O0", "2", 0, "\"5O0\" in \"Thic(A) of Layer 2\" is not a number."},
        {2, RoughnessColumn, "2,5", "2", 0, "\"2,5\" in \"R(A) of Substrat\" is not a number."},
        {2, Nb1Column, "", "2", 0, "\"\" in \"Nb(1) of Substrat\" is not a number."},
        {0, Nb2Column, "x", "2", 1, "\"x\" in \"Nb(2) of Layer 1\" is not a number."},
        {0, 0, nullptr, "-1", 0, "\"-1\" in \"Nb of layers :\" is out of range: it takes a whole number from 0 to 200."},
        {1, ThicknessColumn, "-5", "2", 0, "\"-5\" in \"Thic(A) of Layer 2\" is out of range: it takes from 0 to below 100000."},
        {0, RoughnessColumn, "-1", "2", 1, "\"-1\" in \"R(A) of Layer 1\" is out of range: it takes from 0 to below 100000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<LayerRow> rows = good;
        if (c.text) rows[size_t(c.row)][c.column] = c.text;
        EXPECT_EQ(sketchRefusal(rows, c.count, c.index), c.says + "\r\nThe profile is not drawn.");
    }
    // Cells the sketch does not read: Nb(1) for the second sketch, rows below the count.
    std::vector<LayerRow> rows = good;
    rows[0][Nb1Column] = "x";
    EXPECT_EQ(sketchRefusal(rows, "2", 1), "");
    rows = good;
    rows[1][ThicknessColumn] = "x";
    EXPECT_EQ(sketchRefusal(rows, "0", 0), "");
}
