// Fit result file, run-tag title, calculated curves and density profiles, byte for byte.
#include "engine/files/result_files.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sepdrin;

namespace {

LayerLine line(double nb, double thickness, double roughness, double absorption = 0, double incoherent = 0)
{
    LayerLine l;
    l.nb1 = nb;
    l.nb2 = nb;
    l.thickness = thickness;
    l.roughness = roughness;
    l.absorption = absorption;
    l.incoherent = incoherent;
    return l;
}

}  // namespace

TEST(ResultFile, LinesAsTheFittingProgramReadsThem)
{
    FieldWriter fields;
    std::string text = resultFileText(2 * 0.0015, 1.05, 12.345, 3,
                                      {line(0.0207, 100, 5), line(0.04, 20, 3, -0.05, 0.001), line(1000, 1e6, 0)},
                                      fields);
    EXPECT_EQ(text,
              "  0.003000  1.050000 0.12345E+02         3\r\n"
              "  0.020700  0.020700 0.000E+00 0.000E+00   100.000     5.000\r\n"
              "  0.040000  0.040000-0.500E-01 0.100E-02    20.000     3.000\r\n"
              "******************** 0.000E+00 0.000E+00**********     0.000\r\n");
    EXPECT_FALSE(fields.undefinedWritten());  // too wide is not undefined

    resultFileText(0.0, 1.0, NAN, 0, {line(0.0207, 0, 0)}, fields);
    EXPECT_TRUE(fields.undefinedWritten());

    EXPECT_DOUBLE_EQ(reducedCost(10.0, 3, 2, 1), 10.0 / 5);
    EXPECT_DOUBLE_EQ(reducedCost(10.0, 3, 0, 3), 10.0);  // divisor at least 1
    EXPECT_DOUBLE_EQ(reducedCost(10.0, 3, 0, 9), 10.0);
}

TEST(ResultFile, RunTagTitle)
{
    const std::string data = "TV9999.99 nickel on glass";
    struct Case {
        std::string name;
        std::string start;
    };
    const Case cases[] = {
        {"c:\\data\\tv1234.05", "TV1234.05 nickel on glass"},
        {"/home/someone/reflectivity/results/tv0042.7", "TV0042.07 nickel on glass"},
        {"data/  12.05", "TV0012.05 nickel on glass"},  // blanks in the run number are ignored
        {"ab.cdef", data},                          // no "." from the 6th character on
        {"c:\\data\\tvabcd.05", data},              // letters where the run number stands
        {"c:\\data\\curve", data},
    };
    for (const Case& c : cases) {
        std::string title = runTagTitle(c.name, data);
        EXPECT_EQ(title.size(), 132u) << c.name;
        EXPECT_EQ(title.substr(0, c.start.size()), c.start) << c.name;
    }
}

TEST(ResultFile, CalculatedCurveRows)
{
    FieldWriter fields;
    std::string text = calculatedCurveText("TV1234.05 fit", {0.0123}, {0.98765}, fields);
    EXPECT_EQ(text, "TV1234.05 fit" + std::string(119, ' ') + "\r\n0.1230E-01 0.9877E+00 0.0000E+00\r\n");
    std::string undefined = calculatedCurveText("T", {0.01, 0.02}, {NAN, INFINITY}, fields);
    EXPECT_NE(undefined.find("0.1000E-01 ********** 0.0000E+00\r\n"), std::string::npos);
    EXPECT_EQ(undefined.find("Inf"), std::string::npos);
    EXPECT_TRUE(fields.undefinedWritten());
}

TEST(DensityProfile, OneLayerOnASubstrateWithSharpInterfaces)
{
    FieldWriter fields;
    std::vector<LayerLine> lines{line(0.04, 100, 0), line(0.0207, 0, 0)};
    std::string text = densityProfileText("P", lines, {0.04, 0.0207}, fields);
    EXPECT_EQ(text, "P" + std::string(131, ' ') + "\r\n" +
                        "-.1980E+01 0.0000E+00 0.0000E+00\r\n"
                        "0.0000E+00 0.0000E+00 0.0000E+00\r\n"
                        "0.1000E+01 0.4000E-01 0.0000E+00\r\n"
                        "0.1000E+03 0.4000E-01 0.0000E+00\r\n"
                        "0.1000E+03 0.2070E-01 0.0000E+00\r\n"
                        "0.1010E+03 0.2070E-01 0.0000E+00\r\n"
                        "0.1010E+03 0.2070E-01 0.0000E+00\r\n"
                        "0.1388E+03 0.2070E-01 0.0000E+00\r\n");
    EXPECT_FALSE(fields.undefinedWritten());
}

TEST(DensityProfile, EdgeCases)
{
    FieldWriter fields;
    // A bare substrate: the title only.
    EXPECT_EQ(densityProfileText("P", {line(0.0207, 0, 0)}, {0.0207}, fields), "P" + std::string(131, ' ') + "\r\n");

    // A line of zero thickness writes nothing undefined.
    std::vector<LayerLine> zero{line(0.04, 50, 0), line(0.06, 0, 0), line(0.0207, 0, 0)};
    std::string text = densityProfileText("P", zero, {0.04, 0.06, 0.0207}, fields);
    EXPECT_EQ(text.find('*'), std::string::npos);
    EXPECT_FALSE(fields.undefinedWritten());

    // Rough interfaces: a smooth staircase between the plateaus, ending at the substrate.
    std::vector<LayerLine> rough{line(0.04, 100, 5), line(0.0207, 0, 8)};
    text = densityProfileText("P", rough, {0.04, 0.0207}, fields);
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 10);
    EXPECT_NE(text.rfind("0.2070E-01 0.0000E+00\r\n"), std::string::npos);

    // A stack thousands of Å thick with rough interfaces stops at 1599 writes.
    std::vector<LayerLine> thick;
    for (int i = 0; i < 80; ++i) thick.push_back(line(i % 2 ? 0.1 : 0.0, 100, 20));
    thick.push_back(line(0.0207, 0, 20));
    std::vector<double> nb;
    for (const LayerLine& l : thick) nb.push_back(l.nb1);
    text = densityProfileText("P", thick, nb, fields);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 2 * 1599);

    // A substrate roughness beyond 10000/7.5 Å: the scan goes on in the substrate past its
    // 10000 Å and closes at 100 + 7.5·2000 Å.
    std::vector<LayerLine> wide{line(0.04, 100, 0), line(0.0207, 0, 2000)};
    text = densityProfileText("P", wide, {0.04, 0.0207}, fields);
    EXPECT_EQ(text.substr(text.size() - 34), "0.1889E+05 0.2070E-01 0.0000E+00\r\n");
    EXPECT_FALSE(fields.undefinedWritten());

    EXPECT_NEAR(profileErf(0.5), std::erf(0.5), 2e-7);
    EXPECT_NEAR(profileErf(-1.2), std::erf(-1.2), 2e-7);
    EXPECT_EQ(profileErf(7.0), 1.0);
}
