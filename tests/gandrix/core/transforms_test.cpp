#include "gandrix/core/transforms.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "gandrix/core/arithmetic.h"

using namespace gandrix;

namespace {

// A set with the main window's initial settings: multipliers and powers 1, offsets 0.
DataSet plainSet()
{
    DataSet s;
    s.Defined = 1;
    s.XMult = s.YMult = 1;
    s.XPower = s.YPower = 1;
    return s;
}

void onePoint(SetPoints& p, float x, float y, float dy)
{
    p.PointCount = 1;
    p.RawX[1] = x;
    p.RawY[1] = y;
    p.RawDY[1] = dy;
}

void transformAll(const DataSet& s, SetPoints& p)
{
    TransformX(s, p);
    TransformY(s, p);
    TransformErrors(s, p);
}

}  // namespace

TEST(Transforms, CasesOfOnePoint)
{
    struct Case {
        const char* name;
        void (*settings)(DataSet&);
        float x, y, dy;
        float workX, plotX, plotY, error;
    };
    const float s12 = static_cast<float>(6.28318 * std::sin(1.2 * 3.14159 / 180));
    const Case cases[] = {
        {"plain", [](DataSet&) {}, 2, 3, 0.5f, 2, 2, 3, 0.5f},
        {"angle kind theta 1.2, x 5",
         [](DataSet& s) { s.XKind = 1; s.Theta = 1.2f; },
         5, 1, 0, s12 / 5, s12 / 5, 1, 0},
        {"angle kind, raw 0 stays 0", [](DataSet& s) { s.XKind = 1; s.Theta = 1.2f; }, 0, 1, 0, 0, 0, 1, 0},
        {"angle kind theta 0 gives Dx",
         [](DataSet& s) { s.XKind = 1; s.Theta = 0; s.Dx = 0.5f; }, 4, 1, 0, 0.5f, 0.5f, 1, 0},
        {"log y of 100 with error 10", [](DataSet& s) { s.LogY = 1; }, 1, 100, 10, 1, 1, 2,
         static_cast<float>(10 / (100 * std::log(10.0)))},
        {"log of a negative value", [](DataSet& s) { s.LogX = 1; s.LogY = 1; }, -100, -1000, 0, -100, 2, 3, 0},
        {"log of 0 stays 0", [](DataSet& s) { s.LogX = 1; }, 0, 1, 0, 0, 0, 1, 0},
        {"x power 0", [](DataSet& s) { s.XPower = 0; s.XShift = 7; s.YXp = 1; s.YPower = 2; }, 3, 4, 1, 1, 7, 4, 1},
        {"y power 0", [](DataSet& s) { s.YPower = 0; s.YShift = 5; }, 3, 4, 1, 3, 3, 5, 1},
        {"y power 2", [](DataSet& s) { s.YPower = 2; s.YMult = 2; }, 1, 3, 0.5f, 1, 1, 36, 12},
        {"y times x**p", [](DataSet& s) { s.YXp = 1; s.YPower = 2; }, 3, 4, 0.5f, 3, 3, 36, 4.5f},
        {"shift keeps the bar centred", [](DataSet& s) { s.YShift = 5; }, 1, 3, 0.5f, 1, 1, 8, 0.5f},
        {"multiplier and offset", [](DataSet& s) { s.XMult = 2; s.Dx = 1; s.XPower = 2; }, 3, 1, 0, 7, 49, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSet s = plainSet();
        c.settings(s);
        SetPoints p;
        onePoint(p, c.x, c.y, c.dy);
        transformAll(s, p);
        EXPECT_FLOAT_EQ(p.WorkX[1], c.workX);
        EXPECT_FLOAT_EQ(p.PlotX[1], c.plotX);
        EXPECT_FLOAT_EQ(p.PlotY[1], c.plotY);
        if (s.YPower != 0) {
            EXPECT_FLOAT_EQ(p.RawDY[1], c.error);
        }
        EXPECT_FLOAT_EQ(p.BarHigh[1], p.PlotY[1] + (s.YPower != 0 ? p.RawDY[1] : 0));
        EXPECT_FLOAT_EQ(p.BarLow[1], p.PlotY[1] - (s.YPower != 0 ? p.RawDY[1] : 0));
    }
}

TEST(Transforms, AngleKindUsesTheShortPi)
{
    DataSet s = plainSet();
    s.XKind = 1;
    s.Theta = 1.2f;
    SetPoints p;
    onePoint(p, 5, 1, 0);
    TransformX(s, p);
    // 6.28318 * sin(1.2 * 3.14159 / 180) / 5, in single precision.
    EXPECT_EQ(p.WorkX[1], static_cast<float>(static_cast<float>(6.28318 * std::sin(1.2 * 3.14159 / 180)) / 5.0));
    EXPECT_FLOAT_EQ(p.WorkX[1], 0.0263169762f);
    // With the full pi the value would be 0.0263170210: the short pi shows in the last digits.
    EXPECT_NE(p.WorkX[1], static_cast<float>(2 * M_PI * std::sin(1.2 * M_PI / 180) / 5));
}

TEST(Transforms, ArithmeticErrorsStopTheTreatment)
{
    struct Case {
        const char* name;
        void (*settings)(DataSet&);
        float x, y;
        std::string description;
    };
    const Case cases[] = {
        {"half power of a negative abscissa", [](DataSet& s) { s.XPower = 0.5f; }, -4, 1, InvalidCallText},
        {"half power of a negative value", [](DataSet& s) { s.YPower = 0.5f; }, 1, -4, InvalidCallText},
        {"0 to a negative power", [](DataSet& s) { s.XPower = -1; }, 0, 1, DivisionByZeroText},
        {"beyond single precision", [](DataSet& s) { s.YPower = 3; }, 1, 1e20f, OverflowText},
        {"error of a value 0 to a power below 1", [](DataSet& s) { s.YPower = 0.5f; }, 1, 0, DivisionByZeroText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSet s = plainSet();
        c.settings(s);
        SetPoints p;
        onePoint(p, c.x, c.y, 1);
        try {
            transformAll(s, p);
            ADD_FAILURE() << "no error";
        } catch (const TreatmentError& e) {
            EXPECT_EQ(e.what(), c.description);
        }
    }
}

TEST(Transforms, NegativeMultiplierPutsTheHighEndBelow)
{
    DataSet s = plainSet();
    s.YMult = -1;
    SetPoints p;
    onePoint(p, 1, 2, 0.5f);
    transformAll(s, p);
    EXPECT_FLOAT_EQ(p.PlotY[1], -2);
    EXPECT_FLOAT_EQ(p.BarHigh[1], -2.5f);
    EXPECT_FLOAT_EQ(p.BarLow[1], -1.5f);
}

TEST(Transforms, BarEndsAddTheErrorAsComputed)
{
    // e = 1.1 * d in double precision; rounding e to single first would move the upper end
    // by one unit in the last place (1.51144385 instead of 1.51144397).
    DataSet s = plainSet();
    s.YMult = 1.1f;
    SetPoints p;
    onePoint(p, 1, 1.00399995f, 0.370039999f);
    transformAll(s, p);
    const double e = 1.1f * static_cast<double>(0.370039999f);
    EXPECT_EQ(p.RawDY[1], static_cast<float>(e));
    EXPECT_EQ(p.BarHigh[1], static_cast<float>(static_cast<double>(p.PlotY[1]) + e));
    EXPECT_EQ(p.BarHigh[1], 1.51144397f);
}
