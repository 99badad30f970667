// Whole reductions of raw count files and NeXus runs against curve files computed
// independently of this program, compared byte for byte.
#include "reduction/curve_output.h"
#include "reduction/reduction_chain.h"
#include "reduction_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace reduction;
using testfixture::Context;
using testfixture::RawSpec;

namespace {

constexpr int kChannels = 32;

int reflected(int i) { return static_cast<int>(800 * std::exp(-std::pow((i - 12) / 9.0, 2))) + 3 + (i * 7) % 5; }
int reflectedBackground(int i) { return 2 + (i * 3) % 4; }
int directLow(int i) { return static_cast<int>(5000 * std::exp(-std::pow((i - 10) / 8.0, 2))) + (i * 13) % 7; }
int directHigh(int i) { return static_cast<int>(60000 * std::exp(-std::pow((i - 10) / 8.0, 2))) + 5 + (i * 11) % 9; }

std::vector<float> spectrum(int (*f)(int), double factor = 1, double add = 0)
{
    std::vector<float> v;
    for (int i = 1; i <= kChannels; ++i)
        v.push_back(static_cast<float>(f(i) * factor + add));
    return v;
}

class IndependentReduction : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.Delay = "1500";
        c.ChannelWidth = "200";
        c.TofLength = "2.5";
        c.Angle = "1.2";
        c.Slits12 = "3.4";
        c.Slit2Sample = "0.25";
        c.SampleDetector = "2.1";
        c.Slit1Aperture = "1.5";
        c.Slit2Aperture = "0.8";
        c.DetectorAperture = "12";
        c.SampleSize = "40";
        c.ChopperFrequency = "25";
        c.OkFrom = "50";
        c.OkUpTo = "4";
        c.TimeNormalisation = true;
        c.GravityAngle = true;
        c.NormFactor = true;
        c.SuppressInBackground = true;
    }
    std::string raw(const std::string& name, int (*f)(int), const std::string& duration, const std::string& monitor)
    {
        std::vector<std::uint16_t> counts;
        for (int i = 1; i <= kChannels; ++i)
            counts.push_back(static_cast<std::uint16_t>(f(i)));
        std::string path = folder.file(name);
        testfixture::writeRaw(path, RawSpec{.title = "title ",
                                            .sample = "sample abc  ",
                                            .duration = duration,
                                            .monitor = monitor,
                                            .width = "00200",
                                            .channels = "032",
                                            .counts = counts});
        return path;
    }
    std::string nexus(const std::string& name, std::vector<std::vector<float>> rows, int monitor, int duration)
    {
        testfixture::ReductionRun run;
        run.rows = std::move(rows);
        run.monitor = monitor;
        run.duration = duration;
        run.channelWidth = 2000;
        run.delay = 1500;
        run.title = "TV0042.00 nexus run title for tests";
        std::string path = folder.file(name);
        testfixture::writeReductionRun(path, run);
        return path;
    }
    void expectFiles(const std::string& wavelength, const std::string& q)
    {
        ASSERT_EQ(ComputeReflectivity(t.ctx), Outcome::Done);
        ASSERT_TRUE(WriteCurveFile(t.ctx, folder.file("out_w.dat"), CurveMode::Wavelength));
        ASSERT_TRUE(WriteCurveFile(t.ctx, folder.file("out_q.dat"), CurveMode::Q));
        EXPECT_EQ(testsupport::readFile(folder.file("out_w.dat")), wavelength);
        EXPECT_EQ(testsupport::readFile(folder.file("out_q.dat")), q);
    }

    testsupport::TempFolder folder;
    Context t;
    ReductionControls& c = t.controls;
};

// Monitor normalisation, count-rate correction, both backgrounds with suppression, the join of
// the two direct beams, gravity, footprint factor, removal of empty points and a Norm. factor.
TEST_F(IndependentReduction, RawCountFilesWithEveryCorrection)
{
    c.Reflected = raw("tv00100.dat", reflected, "001800", "00050000");
    c.ReflectedBackground = raw("tv00101.dat", reflectedBackground, "003600", "00020000");
    c.DirectLow = raw("tv00102.dat", directLow, "000600", "00030000");
    c.DirectHigh = raw("tv00103.dat", directHigh, "000300", "00070000");
    c.DirectBackground = "0.5";
    c.TimeNormalisation = false;
    c.Saturation = true;
    c.SuppressNull = true;
    c.Norm = "2.5";
    expectFiles(
        "out_w.dattitle sample abc  001800000500002009-03-0214:05:3300200032001500                                                                                                                                                                                          \r\n"
        " .2541E+01  .1916E+00  .2500E-01\r\n"
        " .2859E+01  .1961E+00  .2085E-01\r\n"
        " .3176E+01  .1965E+00  .1764E-01\r\n"
        " .3493E+01  .2007E+00  .1540E-01\r\n"
        " .3810E+01  .1977E+00  .1484E-01\r\n"
        " .4127E+01  .2039E+00  .1362E-01\r\n"
        " .4444E+01  .2111E+00  .1279E-01\r\n"
        " .4760E+01  .2175E+00  .1216E-01\r\n"
        " .5077E+01  .2246E+00  .1273E-01\r\n"
        " .5393E+01  .2356E+00  .1275E-01\r\n"
        " .5709E+01  .2504E+00  .1309E-01\r\n"
        " .6025E+01  .2674E+00  .1370E-01\r\n"
        " .6341E+01  .2816E+00  .1551E-01\r\n"
        " .6656E+01  .3044E+00  .1703E-01\r\n"
        " .6971E+01  .3287E+00  .1894E-01\r\n"
        " .7286E+01  .3613E+00  .2161E-01\r\n"
        " .7601E+01  .3934E+00  .2683E-01\r\n"
        " .7916E+01  .4341E+00  .3196E-01\r\n"
        " .8230E+01  .4864E+00  .3902E-01\r\n"
        " .8544E+01  .5439E+00  .4817E-01\r\n"
        " .8857E+01  .6019E+00  .5877E-01\r\n"
        " .9170E+01  .7023E+00  .6750E-01\r\n"
        " .9483E+01  .8078E+00  .8902E-01\r\n"
        " .9796E+01  .9616E+00  .1197E+00\r\n"
        " .1011E+02  .9987E+00  .1874E+00\r\n"
        " .1042E+02  .1196E+01  .2683E+00\r\n"
        " .1073E+02  .1485E+01  .3948E+00\r\n"
        " .1104E+02  .1686E+01  .5573E+00\r\n"
        " .1135E+02  .1427E+01  .1032E+01\r\n"
        " .1228E+02  .4064E+01  .4460E+01\r\n",
        "out_q.dattitle sample abc  001800000500002009-03-0214:05:3300200032001500                                                                                                                                                                                          \r\n"
        " .5178E-01  .1916E+00  .2500E-01\r\n"
        " .4603E-01  .1961E+00  .2085E-01\r\n"
        " .4143E-01  .1965E+00  .1764E-01\r\n"
        " .3767E-01  .2007E+00  .1540E-01\r\n"
        " .3454E-01  .1977E+00  .1484E-01\r\n"
        " .3188E-01  .2039E+00  .1362E-01\r\n"
        " .2961E-01  .2111E+00  .1279E-01\r\n"
        " .2764E-01  .2175E+00  .1216E-01\r\n"
        " .2592E-01  .2246E+00  .1273E-01\r\n"
        " .2440E-01  .2356E+00  .1275E-01\r\n"
        " .2305E-01  .2504E+00  .1309E-01\r\n"
        " .2184E-01  .2674E+00  .1370E-01\r\n"
        " .2075E-01  .2816E+00  .1551E-01\r\n"
        " .1977E-01  .3044E+00  .1703E-01\r\n"
        " .1887E-01  .3287E+00  .1894E-01\r\n"
        " .1806E-01  .3613E+00  .2161E-01\r\n"
        " .1731E-01  .3934E+00  .2683E-01\r\n"
        " .1662E-01  .4341E+00  .3196E-01\r\n"
        " .1599E-01  .4864E+00  .3902E-01\r\n"
        " .1540E-01  .5439E+00  .4817E-01\r\n"
        " .1486E-01  .6019E+00  .5877E-01\r\n"
        " .1435E-01  .7023E+00  .6750E-01\r\n"
        " .1388E-01  .8078E+00  .8902E-01\r\n"
        " .1343E-01  .9616E+00  .1197E+00\r\n"
        " .1302E-01  .9987E+00  .1874E+00\r\n"
        " .1263E-01  .1196E+01  .2683E+00\r\n"
        " .1226E-01  .1485E+01  .3948E+00\r\n"
        " .1192E-01  .1686E+01  .5573E+00\r\n"
        " .1159E-01  .1427E+01  .1032E+01\r\n"
        " .1071E-01  .4064E+01  .4460E+01\r\n");
    EXPECT_EQ(t.view.maxUsefulWave, " 9.17830438738774");
    EXPECT_EQ(t.view.minUsefulWave, " 8.54531787791273");
    EXPECT_EQ(t.view.readOut, "dt=5.09e-03   f.n.=1.06e+00");
    EXPECT_EQ(t.view.printed, std::vector<std::string>{" 1.058525"});
    EXPECT_EQ(t.view.log, "\r\n 2.50046066571871\r\nwfd= 5.55678710256349 dfd=-.13076219888149"
                          "\r\nwfr= 6.15228970572636 dfr= .0556643098719824");
}

// NeXus runs of another channel width: two rows of one run summed, a constant background, the
// join, gravity and footprint factor.
TEST_F(IndependentReduction, NexusRunsOfAnotherChannelWidth)
{
    std::string run = nexus("tv00200.nxs", {spectrum(reflected, 0.5), spectrum(reflected, 1, 0.25)}, 90000, 1200);
    c.Reflected = run + ";1\r\n" + run;
    c.ReflectedBackground = "3";
    c.DirectLow = nexus("tv00201.nxs", {spectrum(directLow)}, 80000, 1800);
    c.DirectHigh = nexus("tv00202.nxs", {spectrum(directHigh)}, 70000, 600);
    c.ChannelWidth = "64";
    expectFiles(
        "out_w.dat.00 nexus run titl002400001800002009-03-0214:05:3300200032001500                                                                                                                                                                                          \r\n"
        " .2541E+01  .1538E+00  .1266E-01\r\n"
        " .2859E+01  .1535E+00  .1108E-01\r\n"
        " .3176E+01  .1515E+00  .9781E-02\r\n"
        " .3493E+01  .1533E+00  .8909E-02\r\n"
        " .3810E+01  .1536E+00  .8188E-02\r\n"
        " .4127E+01  .1572E+00  .7750E-02\r\n"
        " .4444E+01  .1620E+00  .7484E-02\r\n"
        " .4761E+01  .1662E+00  .7316E-02\r\n"
        " .5077E+01  .1735E+00  .7348E-02\r\n"
        " .5393E+01  .1813E+00  .7499E-02\r\n"
        " .5709E+01  .1919E+00  .7843E-02\r\n"
        " .6025E+01  .2041E+00  .8368E-02\r\n"
        " .6341E+01  .2168E+00  .9072E-02\r\n"
        " .6656E+01  .2334E+00  .1008E-01\r\n"
        " .6972E+01  .2510E+00  .1135E-01\r\n"
        " .7286E+01  .2746E+00  .1315E-01\r\n"
        " .7601E+01  .3027E+00  .1555E-01\r\n"
        " .7916E+01  .3328E+00  .1761E-01\r\n"
        " .8230E+01  .3714E+00  .2036E-01\r\n"
        " .8544E+01  .4131E+00  .2367E-01\r\n"
        " .8857E+01  .4681E+00  .2796E-01\r\n"
        " .9171E+01  .5354E+00  .3323E-01\r\n"
        " .9484E+01  .6067E+00  .4352E-01\r\n"
        " .9796E+01  .7103E+00  .5912E-01\r\n"
        " .1011E+02  .8032E+00  .7998E-01\r\n"
        " .1042E+02  .9636E+00  .1139E+00\r\n"
        " .1073E+02  .1188E+01  .1683E+00\r\n"
        " .1104E+02  .1332E+01  .2376E+00\r\n"
        " .1135E+02  .1734E+01  .3726E+00\r\n"
        " .1166E+02  .1804E+01  .5130E+00\r\n"
        " .1197E+02  .2498E+01  .8319E+00\r\n"
        " .1228E+02  .4220E+01  .1687E+01\r\n",
        "out_q.dat.00 nexus run titl002400001800002009-03-0214:05:3300200032001500                                                                                                                                                                                          \r\n"
        " .5178E-01  .1538E+00  .1266E-01\r\n"
        " .4603E-01  .1535E+00  .1108E-01\r\n"
        " .4143E-01  .1515E+00  .9781E-02\r\n"
        " .3767E-01  .1533E+00  .8909E-02\r\n"
        " .3453E-01  .1536E+00  .8188E-02\r\n"
        " .3188E-01  .1572E+00  .7750E-02\r\n"
        " .2961E-01  .1620E+00  .7484E-02\r\n"
        " .2764E-01  .1662E+00  .7316E-02\r\n"
        " .2592E-01  .1735E+00  .7348E-02\r\n"
        " .2440E-01  .1813E+00  .7499E-02\r\n"
        " .2305E-01  .1919E+00  .7843E-02\r\n"
        " .2184E-01  .2041E+00  .8368E-02\r\n"
        " .2075E-01  .2168E+00  .9072E-02\r\n"
        " .1977E-01  .2334E+00  .1008E-01\r\n"
        " .1887E-01  .2510E+00  .1135E-01\r\n"
        " .1806E-01  .2746E+00  .1315E-01\r\n"
        " .1731E-01  .3027E+00  .1555E-01\r\n"
        " .1662E-01  .3328E+00  .1761E-01\r\n"
        " .1599E-01  .3714E+00  .2036E-01\r\n"
        " .1540E-01  .4131E+00  .2367E-01\r\n"
        " .1486E-01  .4681E+00  .2796E-01\r\n"
        " .1435E-01  .5354E+00  .3323E-01\r\n"
        " .1388E-01  .6067E+00  .4352E-01\r\n"
        " .1343E-01  .7103E+00  .5912E-01\r\n"
        " .1302E-01  .8032E+00  .7998E-01\r\n"
        " .1263E-01  .9636E+00  .1139E+00\r\n"
        " .1226E-01  .1188E+01  .1683E+00\r\n"
        " .1192E-01  .1332E+01  .2376E+00\r\n"
        " .1159E-01  .1734E+01  .3726E+00\r\n"
        " .1128E-01  .1804E+01  .5130E+00\r\n"
        " .1099E-01  .2498E+01  .8319E+00\r\n"
        " .1071E-01  .4220E+01  .1687E+01\r\n");
    EXPECT_EQ(c.ChannelWidth, " 200");
    EXPECT_EQ(t.view.readOut, "dt=5.11e-03   f.n.=1.06e+00");
}

}  // namespace
