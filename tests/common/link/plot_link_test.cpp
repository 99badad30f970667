// The replies of the plot link as the viewer writes them and the clients read them, and the
// request state of a client.
#include "common/link/plot_link.h"

#include <gtest/gtest.h>

using namespace plotlink;
using Kind = RequestState::Outcome::Kind;

TEST(PlotLinkReply, CurveReplyJoinsFiveFieldsWithPlainXAsMinusOne)
{
    CurveShown shown{"c:\\data\\tv1234.00", false, " 1.2", "0.0", "1.0"};
    EXPECT_EQ(curveReply(shown), "c:\\data\\tv1234.00, 0, 1.2,0.0,1.0");
    shown.plainX = true;
    EXPECT_EQ(curveReply(shown), "c:\\data\\tv1234.00,-1, 1.2,0.0,1.0");
    shown.fileName = "c:\\data\\run.nxs;3";
    EXPECT_EQ(curveReply(shown), "c:\\data\\run.nxs;3,-1, 1.2,0.0,1.0");
}

TEST(PlotLinkReply, CurveReplyParsesFromTheRightSoCommasStayInTheName)
{
    const struct {
        std::string text, fileName, abscissa, angle, xOffset, yMultiplier;
        int plainX;
    } cases[] = {
        {"c:\\data\\tv1234.00,-1, 1.2,0.0,1.0", "c:\\data\\tv1234.00", "-1", " 1.2", "0.0", "1.0", 1},
        {"c:\\data\\tv1234.00, 0, 1.2,0.0,1.0", "c:\\data\\tv1234.00", " 0", " 1.2", "0.0", "1.0", 0},
        {"c:\\a,b\\run,2.dat,-1, .5,-1E-03, 2", "c:\\a,b\\run,2.dat", "-1", " .5", "-1E-03", " 2", 1},
        {",-1,0,0,1", "", "-1", "0", "0", "1", 1},
    };
    for (const auto& c : cases) {
        const CurveReply r = parseCurveReply(c.text);
        EXPECT_EQ(r.fieldCount, 5) << c.text;
        EXPECT_EQ(r.fileName, c.fileName) << c.text;
        EXPECT_EQ(r.abscissa, c.abscissa) << c.text;
        EXPECT_EQ(r.angle, c.angle) << c.text;
        EXPECT_EQ(r.xOffset, c.xOffset) << c.text;
        EXPECT_EQ(r.yMultiplier, c.yMultiplier) << c.text;
        EXPECT_EQ(r.plainX(), c.plainX) << c.text;
    }
}

TEST(PlotLinkReply, ShortCurveReplyFillsWhatIsPresent)
{
    CurveReply r = parseCurveReply("c:\\data\\tv1234.00,-1, 1.2");
    EXPECT_EQ(r.fieldCount, 3);
    EXPECT_EQ(r.fileName, "c:\\data\\tv1234.00");
    EXPECT_EQ(r.abscissa, "-1");
    EXPECT_EQ(r.angle, " 1.2");
    EXPECT_FALSE(r.xOffset);
    EXPECT_FALSE(r.yMultiplier);

    r = parseCurveReply("2.5000E-02 1.234E-03");  // a point reply where a curve was awaited
    EXPECT_EQ(r.fieldCount, 1);
    EXPECT_EQ(r.fileName, "2.5000E-02 1.234E-03");
    EXPECT_FALSE(r.abscissa);
    EXPECT_FALSE(r.plainX());
}

TEST(PlotLinkReply, PlainXIsAbsoluteValueAsSixteenBitInteger)
{
    const struct {
        const char* field;
        std::optional<int> value;
    } cases[] = {{"-1", 1}, {" 0", 0}, {"1", 1}, {"-2.5", 2}, {"1.5", 2}, {"abc", 0},
                 {" -1xyz", 1}, {"32767", 32767}, {"40000", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(parseCurveReply(std::string("f,") + c.field + ",0,0,1").plainX(), c.value) << c.field;
}

TEST(PlotLinkReply, PointReplyXIsTheTextBeforeTheFirstBlank)
{
    EXPECT_EQ(parsePointReplyX("2.5000E-02 1.234E-03"), "2.5000E-02");
    EXPECT_EQ(parsePointReplyX("  -1.0000E+00 1.000E+00"), "-1.0000E+00");
    EXPECT_FALSE(parsePointReplyX("2.5000E-02"));
    EXPECT_FALSE(parsePointReplyX("   "));
}

TEST(PlotLinkMessages, MissingViewerTextsKeepTheirLeadingBlank)
{
    EXPECT_EQ(missingViewerMessage(ClientProgram::Fitting), " No gandrix running");
    EXPECT_EQ(missingViewerMessage(ClientProgram::Joining), " Pas de plot en cours");
}

TEST(PlotLinkRequests, EachRequestTakesItsReplyOnceAndIgnoresTheOpeningText)
{
    RequestState state;
    state.begin(Request::Curve);
    EXPECT_EQ(state.take("").kind, Kind::Ignored);   // the link opening
    EXPECT_EQ(state.take("x").kind, Kind::Ignored);  // one character is no reply
    EXPECT_EQ(state.take(" x").kind, Kind::Ignored);
    EXPECT_EQ(state.pending(), Request::Curve);
    auto out = state.take("c:\\data\\tv1234.00,-1, 1.2,0.0,1.0");
    EXPECT_EQ(out.kind, Kind::Curve);
    EXPECT_EQ(out.curve.fileName, "c:\\data\\tv1234.00");
    EXPECT_EQ(state.pending(), Request::None);
    EXPECT_EQ(state.take("c:\\x,-1,0,0,1").kind, Kind::Stray);

    for (Request limit : {Request::LowerLimit, Request::UpperLimit}) {
        state.begin(limit);
        EXPECT_EQ(state.take("2.5000E-02").kind, Kind::Ignored);  // no blank: keep waiting
        EXPECT_EQ(state.pending(), limit);
        out = state.take("2.5000E-02 1.234E-03");
        EXPECT_EQ(out.kind, Kind::Point);
        EXPECT_EQ(out.request, limit);
        EXPECT_EQ(out.x, "2.5000E-02");
        EXPECT_EQ(state.pending(), Request::None);
    }
}
