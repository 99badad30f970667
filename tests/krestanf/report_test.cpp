// Lines of the fit report, its character plot and the fitted curve.
#include "krestanf/fit_report.h"

#include "fit_fixture.h"

#include <gtest/gtest.h>

using krestanf::FitWindow;
using krestanf::PlotRange;
using krestanftest::GaussianLines;
using krestanftest::Request;

namespace {

krestanf::FitRequest requestOf(const Request& r) { return *krestanf::readFitRequest(r.text()); }

FitWindow windowOf(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& model)
{
    FitWindow w;
    w.count = static_cast<int>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        w.x[i] = x[i];
        w.y[i] = y[i];
        w.model[i] = model[i];
    }
    return w;
}

const std::string kTitle = "TV4525.03 title" + std::string(117, ' ');

}  // namespace

TEST(FitReport, WithoutGaussiansSixLinesBeforeAndFourAfter)
{
    Request r;
    r.a = "1";
    r.aFixed = "1";
    krestanf::FitRequest request = requestOf(r);
    krestanf::WindowRange range{1, 3};
    EXPECT_EQ(krestanf::reportHead(kTitle, request, range),
              " Programme ZORVA  Fit de courbes par 5 gaussiennes ou moins.\r\n"
              "\r\n" +
                  kTitle + "\r\n" + "  FIT data.txt" + std::string(72, ' ') +
                  "  :0 GAUS. -1 PAR. FIXE\r\n"
                  "  FIT DE   0.00(   1) A  25.00(   3) :   3PTS\r\n"
                  " Bdf.: a+b*x avec a=  1.0000    F     et b=  0.0000    L\r\n");

    FitWindow w = windowOf({1, 2, 3}, {2, 5, 3}, {2, 3, 4});
    const double fitted[2] = {1.0, 1.0};
    PlotRange plot = krestanf::plotRange(w);
    EXPECT_EQ(krestanf::reportFit(kTitle, request, range, fitted, w, plot),
              "  " + kTitle + "\r\n" +
                  "  FIT DE   0.00(   1) A  25.00(   3) :   3PTS\r\n"
                  " Bdf.: a+b*x avec a=  1.0000    F     et b=  1.0000    L\r\n"
                  "  \r\n"
                  "    1  1.00      2.00      2.00        " + krestanf::plotLine(2, 2, plot) + "\r\n" +
                  "    2  2.00      5.00      3.00        " + krestanf::plotLine(5, 3, plot) + "\r\n" +
                  "    3  3.00      3.00      4.00        " + krestanf::plotLine(3, 4, plot) + "\r\n");
}

TEST(FitReport, GaussianLinesWithTheirFlags)
{
    Request r;
    r.gaussians = {GaussianLines{"2.5", "F", "1000", "L", "-0.5", "f"}, GaussianLines{"7", "L", "1", "L", "2", "L"}};
    krestanf::FitRequest request = requestOf(r);
    std::string head = krestanf::reportHead(kTitle, request, krestanf::WindowRange{1, 9});
    EXPECT_NE(head.find("  :2 GAUS. -1 PAR. FIXE\r\n"), std::string::npos);
    EXPECT_TRUE(head.ends_with("   LMHT         HAUTEUR     POSI.\r\n"
                               "-0.50000    f  1000.0    L  2.5000    F\r\n"
                               "  2.0000    L  1.0000    L  7.0000    L\r\n"));
}

TEST(FitReport, FieldsTooWideForTheirForms)
{
    Request r;
    r.lower = "-100";
    r.upper = "1000";
    r.aFixed = "1";
    r.bFixed = "1";
    for (int i = 0; i < 3; ++i) r.gaussians.push_back(GaussianLines{"1", "F", "1", "F", "1", i == 2 ? "L" : "F"});
    krestanf::FitRequest request = requestOf(r);
    std::string head = krestanf::reportHead(kTitle, request, krestanf::WindowRange{1, 12});
    EXPECT_NE(head.find("  :3 GAUS. -* PAR. FIXE\r\n"), std::string::npos);   // ten fixed
    EXPECT_NE(head.find("  FIT DE ******(   1) A ******(  12) :  12PTS\r\n"), std::string::npos);
}

TEST(FitReport, PlotRangesStartFromTenAndZero)
{
    struct Case {
        std::vector<double> y, model;
        double lowest, highest;
    };
    const Case cases[] = {
        {{2, 3, 4}, {2.5, 5, 3}, 2, 5},
        {{20, 30, 40}, {25, 50, 35}, 10, 50},
        {{-5, -3, -2}, {-4, -2.5, -3}, -5, 0},
    };
    for (const Case& c : cases) {
        PlotRange range = krestanf::plotRange(windowOf({1, 2, 3}, c.y, c.model));
        EXPECT_EQ(range.lowest, c.lowest);
        EXPECT_EQ(range.highest, c.highest);
    }
}

TEST(FitReport, PlotColumnsAndMarks)
{
    const PlotRange range{0.0, 90.0};   // one column per unit
    std::string line = krestanf::plotLine(10.0, 20.0, range);
    ASSERT_EQ(line.size(), 91u);
    EXPECT_EQ(line[0], 'I');
    EXPECT_EQ(line[10], '*');
    EXPECT_EQ(line[20], 'O');
    // Halves away from zero: 10.5 goes to column 12 (index 11); both in one column: "@".
    line = krestanf::plotLine(10.5, 11.4, range);
    EXPECT_EQ(line[11], '@');
    EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 89);
    // The lowest value replaces the axis, the highest is column 91.
    line = krestanf::plotLine(0.0, 90.0, range);
    EXPECT_EQ(line[0], '*');
    EXPECT_EQ(line[90], 'O');
    // Equal lowest and highest: every mark in column 1.
    line = krestanf::plotLine(5.0, 5.0, PlotRange{5.0, 5.0});
    EXPECT_EQ(line, "@" + std::string(90, ' '));
}

TEST(FitReport, FittedCurveRows)
{
    FitWindow w = windowOf({1.5, 2.5}, {0, 0}, {12.345678, -1.5});
    EXPECT_EQ(krestanf::fittedCurveText("T", w), "T" + std::string(131, ' ') +
                                                      "\r\n"
                                                      ".15000E+01 .12346E+02 .00000E+00\r\n"
                                                      ".25000E+01 -.1500E+01 .00000E+00\r\n");
}

TEST(FitReport, TheDataFileNameWithoutItsTrailingBlanks)
{
    Request r;
    r.data = std::string(78, 'n') + "     ";
    std::string head = krestanf::reportHead(kTitle, requestOf(r), krestanf::WindowRange{1, 12});
    EXPECT_NE(head.find("\r\n  FIT " + std::string(78, 'n') + "    :0 GAUS. -0 PAR. FIXE\r\n"), std::string::npos);
}
