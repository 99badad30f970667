// Footprint factor: the share of the direct beam in the detector window, and the factor.
#include "reduction/footprint.h"

#include "reduction_fixture.h"

#include <gtest/gtest.h>

using namespace reduction;

TEST(TransmittedShare, Cases)
{
    // penumbra half width 3, umbra half width 1: umbra share U = 2*2/(6+2) = 0.5, T = 0.25
    const float w1 = 3, w2 = 1, u = 0.5f, t = 0.25f;
    struct Case {
        double lower, upper, expected;
    };
    for (const Case& c : {
             Case{-3, 3, 1},                         // the whole beam
             Case{-10, 10, 1},
             Case{3, 5, 0},                          // beyond the beam
             Case{-6, -3, 0},
             Case{-0.5, 0.5, 0.5 * 1.0 / 2},         // both edges in the umbra: U (u - l) / (2 W2)
             Case{-2, 3, 1 - 0.25 * 0.25},           // lower edge in a penumbra: its quadratic tail
             Case{-3, 2, 1 - 0.25 * 0.25},
             Case{0, 3, 1 - 0.25 - 0.5 * 0.5},       // lower edge at the centre: one tail, half the umbra
             Case{2, 3, 0.25 * 0.25},                // only the far tail beyond 2
         }) {
        EXPECT_NEAR(transmittedShare(c.lower, c.upper, w1, w2, u, t), c.expected, 1e-12)
            << c.lower << " " << c.upper;
    }
}

TEST(TransmittedShare, ZeroSharesTakeNothing)
{
    // no umbra (W2 = 0, U = 0): only the tails count; no penumbra (W1 = W2, T = 0): only the umbra
    EXPECT_NEAR(transmittedShare(0, 5, 2, 0, 0, 0.5f), 0.5, 1e-12);
    EXPECT_NEAR(transmittedShare(0, 5, 1, 1, 1, 0), 0.5, 1e-12);
}

namespace {

// The geometry boxes the footprint reads, as typed.
struct Geometry {
    std::string slits12, slit2Sample, sampleDetector, slit1, slit2, detector, sample;
};

void setGeometry(ReductionControls& c, const Geometry& g)
{
    c.Slits12 = g.slits12;
    c.Slit2Sample = g.slit2Sample;
    c.SampleDetector = g.sampleDetector;
    c.Slit1Aperture = g.slit1;
    c.Slit2Aperture = g.slit2;
    c.DetectorAperture = g.detector;
    c.SampleSize = g.sample;
    c.Angle = "0.6";
}

}  // namespace

TEST(FootprintFactor, ChannelsThatSeeNoSampleGetZero)
{
    testfixture::Context k;
    // A sample moved far off the beam (a mean fall of 1 m) sends nothing into the detector slit.
    setGeometry(k.controls, {.slits12 = "2", .slit2Sample = "0.2", .sampleDetector = "2.5", .slit1 = "2", .slit2 = "1",
                             .detector = "20", .sample = "10"});
    k.record.NbPoints = 3;
    for (int i = 1; i <= 3; ++i) {
        k.record.XData[i] = 4.0f * i;
        k.record.YData[i] = 0.5f;
    }
    float factor = -1;
    ASSERT_TRUE(FootprintFactor(k.ctx, 0.01, 1000, factor, 0, 0));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(k.record.YData[i], 0.0f);
    EXPECT_EQ(factor, 0.0f);
    EXPECT_EQ(k.view.printed, std::vector<std::string>{" 0"});
}

TEST(FootprintFactor, AReferenceIntegralOfMoreThanTenMillionStepsIsRefused)
{
    // A beam 3 mm wide at the detector: the reference integral takes 300/ad steps.
    struct Case {
        const char* detectorAperture;
        bool refused;
    };
    for (const Case& c : {Case{"1e-9", true}, Case{"2.99999e-5", true}, Case{"3e-5", false}, Case{"0.1", false}}) {
        testfixture::Context k;
        setGeometry(k.controls, {.slits12 = "2", .slit2Sample = "0.5", .sampleDetector = "1.5", .slit1 = "1",
                                 .slit2 = "1", .detector = c.detectorAperture, .sample = "10"});
        k.record.NbPoints = 1;
        k.record.XData[1] = 4.0f;
        k.record.YData[1] = 0.5f;
        float factor = -1;
        EXPECT_EQ(FootprintFactor(k.ctx, 0.01, 0, factor, 0, 0), !c.refused) << c.detectorAperture;
        EXPECT_FALSE(k.view.waitCursor);
        if (c.refused) {
            EXPECT_EQ(k.view.boxes, (std::vector<ReductionBox>{{"Detector slit aperture too small for the beam width",
                                                                "Plot impossible", BoxIcon::Information}}));
            EXPECT_EQ(k.record.YData[1], 0.5f) << "nothing rescaled";
            EXPECT_TRUE(k.view.printed.empty());
        } else {
            EXPECT_TRUE(k.view.boxes.empty()) << c.detectorAperture;
        }
    }
}
