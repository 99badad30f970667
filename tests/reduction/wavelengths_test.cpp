// Wavelength scale.
#include "reduction/wavelengths.h"

#include "common/numtext.h"
#include "reduction_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace reduction;
using testfixture::Context;

TEST(ComputeWavelengths, ChannelNumbersWithoutLog)
{
    Context t;
    t.record.NbPoints = 5;
    t.controls.ChannelNumbers = true;
    ASSERT_TRUE(ComputeWavelengths(t.ctx));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(t.record.XData[i], static_cast<float>(i));
    EXPECT_TRUE(t.view.log.empty());
}

TEST(ComputeWavelengths, FlightPathAndMultidiscs)
{
    struct Case {
        std::string angle;
        bool degrees;
        bool discs;
        std::string distance;
    };
    for (const Case& c : {Case{"2", true, false, "0"}, Case{"0.03", false, false, "0"}, Case{"2", true, true, "0"},
                          Case{"2", true, true, "0.6"}}) {
        Context t;
        t.record.NbPoints = 4;
        t.controls.Delay = "50";
        t.controls.ChannelWidth = "32";
        t.controls.TofLength = "6";
        t.controls.SampleDetector = "2.5";
        t.controls.Angle = c.angle;
        t.controls.AngleInDegrees = c.degrees;
        t.controls.Multidiscs = c.discs;
        t.controls.DiscDistance = c.distance;
        ASSERT_TRUE(ComputeWavelengths(t.ctx));
        double theta = c.degrees ? std::stod(c.angle) * 3.1415926 / 180 : std::stod(c.angle);
        double path = 6 + (1 / std::cos(theta) - 1) * 2.5;
        EXPECT_EQ(t.view.log, "\r\n" + common::generalText(path));
        double d = std::stod(c.distance);
        for (int i = 1; i <= 4; ++i) {
            double time = (i - 0.5) * 32 + 50;
            double expected = c.discs ? time / (252.77 * (path - d / 2)) : time / (252.77 * path);
            EXPECT_NEAR(t.record.XData[i], expected, 1e-6 * expected);
        }
    }
}

TEST(ComputeWavelengths, NegativeLambdaIsLoggedAndKept)
{
    Context t;
    t.record.NbPoints = 3;
    t.controls.Delay = "-64";
    t.controls.ChannelWidth = "32";   // times -48, -16, 16
    ASSERT_TRUE(ComputeWavelengths(t.ctx));
    EXPECT_EQ(t.view.log, "\r\n 1\r\nPb negative lambda\r\nPb negative lambda");
    EXPECT_LT(t.record.XData[1], 0.0f);
    EXPECT_GT(t.record.XData[3], 0.0f);
}

TEST(ComputeWavelengths, ZeroFlightPathIsRefused)
{
    Context t;
    t.record.NbPoints = 3;
    t.controls.TofLength = "0";
    EXPECT_FALSE(ComputeWavelengths(t.ctx));
    EXPECT_EQ(t.view.boxes, (std::vector<ReductionBox>{{"Flight path is 0", "Plot impossible", BoxIcon::Information}}));
}
