// krestanv.par as the library reads it and writes it back.
#include "krestanf/fit_request.h"
#include "krestanf/stop.h"

#include "fit_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using krestanf::FitRequest;
using krestanf::readFitRequest;
using krestanftest::GaussianLines;
using krestanftest::Request;

namespace {

std::string stopLineOf(const std::string& bytes)
{
    try {
        readFitRequest(bytes);
    } catch (const krestanf::FitStop& stop) {
        return stop.line;
    }
    return "no stop";
}

}  // namespace

TEST(FitRequestReading, ItemsFlagsAndVectorOrder)
{
    Request r;
    r.data = "c:\\data\\tv4525.03";
    r.lower = "1.5";
    r.upper = "  7, comment";
    r.a = "2.5";
    r.aFixed = "1";
    r.b = "-0.25";
    r.bFixed = "2";   // anything but 1 is free
    r.gaussians = {GaussianLines{"3.0", "F", "100", "f", "-0.8", "Lx"}};
    std::optional<FitRequest> request = readFitRequest(r.text());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->dataLine, "c:\\data\\tv4525.03");
    EXPECT_EQ(request->lower, 1.5f);
    EXPECT_EQ(request->upper, 7.0f);
    EXPECT_EQ(request->gaussians, 1);
    EXPECT_EQ(request->parameterCount(), 5);
    // Vector order: a, b, width, height, position.
    EXPECT_EQ(request->start[0], 2.5f);
    EXPECT_EQ(request->start[1], -0.25f);
    EXPECT_EQ(request->start[2], -0.8f);
    EXPECT_EQ(request->start[3], 100.0f);
    EXPECT_EQ(request->start[4], 3.0f);
    EXPECT_EQ(std::string(request->flags.data(), 5), "FLLfF");
    EXPECT_EQ(request->fixedCount(), 2);   // "f" does not fix
}

TEST(FitRequestReading, BlankLinesArePassedOverAndShiftLaterItems)
{
    // An empty line 3: every number comes from the line after the one the window wrote it on.
    std::string bytes = "d.txt\r\nr.txt\r\n\r\n1\r\n9\r\n2.5\r\n  \r\n0\r\n0.5\r\n0\r\n0\r\n";
    std::optional<FitRequest> request = readFitRequest(bytes);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->lower, 1.0f);
    EXPECT_EQ(request->upper, 9.0f);
    EXPECT_EQ(request->start[0], 2.5f);
    EXPECT_EQ(request->start[1], 0.5f);
    EXPECT_EQ(request->gaussians, 0);
}

TEST(FitRequestReading, UpperBelowLowerReadsNoFurther)
{
    Request r;
    r.lower = "5";
    r.upper = "4";
    r.a = "not read";
    EXPECT_FALSE(readFitRequest(r.text()));
    r.upper = "5";   // equal limits go on
    r.a = "1";
    EXPECT_TRUE(readFitRequest(r.text()));
}

TEST(FitRequestReading, NamesAreTakenWhole)
{
    Request r;
    r.data = "/home/someone/a rather long folder name/with more/and more folders/tv4525.03.dat  ";
    std::optional<FitRequest> request = readFitRequest(r.text());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->dataLine, r.data);
    EXPECT_EQ(request->dataName(), "/home/someone/a rather long folder name/with more/and more folders/tv4525.03.dat");
}

TEST(FitRequestReading, Stops)
{
    struct Case {
        std::function<void(Request&)> change;
        std::string line;
    };
    const Case cases[] = {
        {[](Request& r) { r.lower = "abc"; }, " ARRET : nombre illisible : krestanv.par, ligne 3"},
        {[](Request& r) { r.aFixed = "1.0"; }, " ARRET : entier illisible : krestanv.par, ligne 6"},
        {[](Request& r) { r.bFixed = "x"; }, " ARRET : entier illisible : krestanv.par, ligne 8"},
        {[](Request& r) { r.count = "2.0"; }, " ARRET : entier illisible : krestanv.par, ligne 9"},
        {[](Request& r) { r.count = "6"; },
         " ARRET : nombre de gaussiennes hors de 0 a 5 (6) : krestanv.par, ligne 9"},
        {[](Request& r) { r.count = "-1"; },
         " ARRET : nombre de gaussiennes hors de 0 a 5 (-1) : krestanv.par, ligne 9"},
        {[](Request& r) { r.count = "1"; }, " ARRET : fin de fichier : krestanv.par, ligne 10"},
        {[](Request& r) { r.gaussians = {GaussianLines{"1", "L", "2", "L", "", ""}}; },
         " ARRET : fin de fichier : krestanv.par, ligne 16"},
    };
    for (const Case& c : cases) {
        Request r;
        c.change(r);
        EXPECT_EQ(stopLineOf(r.text()), c.line);
    }
    EXPECT_EQ(stopLineOf(""), " ARRET : fin de fichier : krestanv.par, ligne 1");
    EXPECT_EQ(stopLineOf("d.txt\r\n"), " ARRET : fin de fichier : krestanv.par, ligne 2");
}

TEST(FitRequestRewrite, LinesOfTheRewrittenFile)
{
    Request r;
    r.lower = "0.05";
    r.upper = "25";
    r.aFixed = "1";
    r.gaussians = {GaussianLines{"3", "F", "100", "f", "1", " "}};
    std::optional<FitRequest> request = readFitRequest(r.text());
    ASSERT_TRUE(request);
    const double fitted[5] = {-1.5, 0.0, 0.47099, 999.94, 12.345678};
    EXPECT_EQ(krestanf::rewrittenParameterFile(*request, fitted),
              "data.txt" + std::string(72, ' ') + "\r\n" + "fit.txt" + std::string(73, ' ') + "\r\n" +
                  " 0.50000E-01\r\n"
                  "  25.000    \r\n"
                  " -1.5000    \r\n"
                  " 1\r\n"
                  "  0.0000    \r\n"
                  " 0\r\n"
                  " 1\r\n"
                  "  12.346    \r\n"
                  "F\r\n"
                  "  999.94    \r\n"
                  "f\r\n"
                  " 0.47099    \r\n"
                  " \r\n");
}

TEST(FitRequestRewrite, NoGaussiansNineLinesAndLongNamesWhole)
{
    Request r;
    r.data = std::string(90, 'n');
    std::optional<FitRequest> request = readFitRequest(r.text());
    ASSERT_TRUE(request);
    const double fitted[2] = {1.0, 2.0};
    std::string text = krestanf::rewrittenParameterFile(*request, fitted);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
    EXPECT_TRUE(text.starts_with(std::string(90, 'n') + "\r\n"));
}

TEST(FitRequestRewrite, NamesWithoutTheirTrailingBlanksPaddedTo80WhenShorter)
{
    const std::string n78(78, 'n'), n90(90, 'n');
    struct Case {
        std::string line, field;
    } cases[] = {
        {"fit.txt", "fit.txt" + std::string(73, ' ')},
        {"fit.txt   ", "fit.txt" + std::string(73, ' ')},
        {n78 + "     ", n78 + "  "},
        {n90, n90},
        {n90 + "  ", n90},
    };
    for (const Case& c : cases) {
        Request r;
        r.data = c.line;
        r.result = c.line;
        std::optional<FitRequest> request = readFitRequest(r.text());
        ASSERT_TRUE(request);
        const double fitted[2] = {1.0, 2.0};
        std::string text = krestanf::rewrittenParameterFile(*request, fitted);
        EXPECT_TRUE(text.starts_with(c.field + "\r\n" + c.field + "\r\n")) << c.line;
    }
}
