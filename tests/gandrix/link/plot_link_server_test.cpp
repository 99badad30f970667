// The viewer's side of the plot link, driven through a recording stand-in for its windows and
// answered to real clients in the same process.
#include "common/link/link_client.h"
#include "common/link/plot_link_client.h"
#include "gandrix/link/plot_link_server.h"
#include "temp_folder.h"
#include "timer_ticks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

using namespace gandrix;
using plotlink::LinkClient;
using plotlink::Request;

namespace {

bool spinUntil(const std::function<bool()>& done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Records what the server asks of the windows.
struct RecordingView : PlotLinkView {
    std::vector<std::string> calls;
    std::string linkBox;
    bool sendVisible = false;
    bool isPrinting = false;
    bool isPlotting = false;
    bool isGraphClear = false;
    int current = 2;
    int sets = 3;
    plotlink::CurveShown shown{"c:\\data\\tv1234.00", false, " 1.2", "0.0", "1.0"};

    void showLinkText(const std::string& text) override { linkBox = text; }
    void showGraphWindow() override { calls.push_back("show graph"); }
    void setSendVisible(bool visible) override { sendVisible = visible; }
    void raiseMainWindow() override { calls.push_back("raise main"); }
    plotlink::CurveShown curveShown() const override { return shown; }
    bool printing() const override { return isPrinting; }
    bool plotting() const override { return isPlotting; }
    void readConfig() override { calls.push_back("read gandri.par"); }
    void selectFirstSet() override { calls.push_back("select 0"); }
    void setWindowsEnabled(bool enabled) override { calls.push_back(enabled ? "enable" : "disable"); }
    int currentSet() const override { return current; }
    void setCurrentSet(int set) override { current = set; }
    int setCount() const override { return sets; }
    bool graphClear() const override { return isGraphClear; }
    void clearGraph() override { calls.push_back("clear"); }
    void plotCurrentSet() override { calls.push_back("plot " + std::to_string(current)); }
};

class PlotLinkServerTest : public ::testing::Test {
protected:
    testsupport::TempFolder runtime;
    testsupport::ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    RecordingView view;
    // The server's replot timer, watched: the calls made by the time of each tick.
    QTimer replotTimer;
    std::vector<std::vector<std::string>> callsAtTicks;
    testsupport::TimerTicks ticks{replotTimer, [this] { callsAtTicks.push_back(view.calls); }};
    PlotLinkServer server{view};
    void SetUp() override
    {
        server.useTimer(&replotTimer);
        ASSERT_EQ(server.start(), plotlink::LinkServer::Start::Listening);
    }

    // A client with an automatic link on Plnktxt, collecting the texts it receives.
    struct Client {
        LinkClient link;
        std::vector<std::string> texts;
        explicit Client()
        {
            link.onData = [this](const std::string&, const std::string& text) { texts.push_back(text); };
            EXPECT_EQ(link.open(plotlink::viewerLinkTopic), 0);
            EXPECT_EQ(link.advise(plotlink::replyItem), 0);
        }
    };
};

}  // namespace

TEST_F(PlotLinkServerTest, OpeningALinkClearsTheItemAndShowsTheGraph)
{
    server.linkBoxChanged("1.0000E-02 1.000E+00");  // a reply left from before
    ASSERT_EQ(server.linkText(), "1.0000E-02 1.000E+00");
    Client client;
    ASSERT_TRUE(spinUntil([&] { return !client.texts.empty(); }));
    EXPECT_EQ(client.texts, (std::vector<std::string>{""}));
    EXPECT_EQ(view.linkBox, "");
    EXPECT_EQ(view.calls, (std::vector<std::string>{"show graph"}));
}

TEST_F(PlotLinkServerTest, CurveRequestOffersSendAndSendGivesTheCurveReply)
{
    std::vector<plotlink::CurveReply> curves;
    plotlink::PlotLinkClient fitting(plotlink::ClientProgram::Fitting, [](const std::string& text) {
        ADD_FAILURE() << "unexpected message " << text;
    });
    fitting.onCurve = [&](const plotlink::CurveReply& r) { curves.push_back(r); };
    ASSERT_TRUE(fitting.request(Request::Curve));
    EXPECT_TRUE(view.sendVisible);
    EXPECT_TRUE(server.sendOffered());
    EXPECT_EQ(view.calls, (std::vector<std::string>{"show graph", "raise main"}));

    view.shown.plainX = true;
    server.sendClicked();
    EXPECT_EQ(server.linkText(), "c:\\data\\tv1234.00,-1, 1.2,0.0,1.0");
    EXPECT_EQ(view.linkBox, server.linkText());
    EXPECT_TRUE(view.sendVisible);  // Send stays until the link closes
    ASSERT_TRUE(spinUntil([&] { return !curves.empty(); }));
    EXPECT_EQ(curves[0].fileName, "c:\\data\\tv1234.00");
    EXPECT_EQ(curves[0].plainX(), 1);
    EXPECT_EQ(curves[0].angle, " 1.2");
    // The client closed its link after the reply: Send is hidden again.
    ASSERT_TRUE(spinUntil([&] { return !view.sendVisible; }));
    EXPECT_FALSE(server.sendOffered());

    view.shown.plainX = false;
    server.sendClicked();
    EXPECT_EQ(server.linkText(), "c:\\data\\tv1234.00, 0, 1.2,0.0,1.0");
}

TEST_F(PlotLinkServerTest, EveryChangeGoesToEveryLinkedClient)
{
    Client a, b;
    EXPECT_EQ(server.linkedClients(), 2);
    server.linkBoxChanged("1.0000E+00 4.000E+00");
    ASSERT_TRUE(spinUntil([&] { return a.texts.size() == 2 && b.texts.size() == 2; }));
    EXPECT_EQ(a.texts.back(), "1.0000E+00 4.000E+00");
    EXPECT_EQ(b.texts.back(), "1.0000E+00 4.000E+00");
}

TEST_F(PlotLinkServerTest, OnlyCommandsStartingWithCTOrRAreAccepted)
{
    Client client;
    for (const char* refused : {"c", "X", "", "t", " T"})
        EXPECT_EQ(client.link.execute(refused), plotlink::errRefused) << refused;
    EXPECT_FALSE(server.replotPending());
    EXPECT_EQ(server.linkCommand(), "");
    view.calls.clear();
    EXPECT_EQ(client.link.execute("Tx"), 0);  // accepted, and the replot does nothing
    EXPECT_EQ(server.linkCommand(), "Tx");
    ASSERT_TRUE(spinUntil([&] { return ticks.count() == 1 && !server.replotPending(); }));
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(PlotLinkServerTest, ReplotRunsFromTheTimerNotInTheCommand)
{
    Client client;
    view.calls.clear();
    ASSERT_EQ(client.link.execute("T"), 0);
    ASSERT_TRUE(spinUntil([&] { return !server.replotPending(); }));
    // Nothing ran in the command: the 50 ms timer runs the replot.
    ASSERT_EQ(callsAtTicks.size(), 1u);
    EXPECT_TRUE(callsAtTicks[0].empty());
    EXPECT_EQ(view.calls, (std::vector<std::string>{"select 0", "disable", "clear", "plot 1", "plot 2",
                                                    "plot 3", "enable"}));
    EXPECT_EQ(view.current, 2);

    view.calls.clear();
    view.isGraphClear = true;
    view.sets = 1;
    ASSERT_EQ(client.link.execute("R"), 0);
    ASSERT_TRUE(spinUntil([&] { return !server.replotPending(); }));
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"read gandri.par", "select 0", "disable", "plot 1", "enable"}));
}

TEST_F(PlotLinkServerTest, ReplotWaitsWhileThePrintingOrAPlotRuns)
{
    for (bool* busy : {&view.isPrinting, &view.isPlotting}) {
        *busy = true;
        view.calls.clear();
        const int before = ticks.count();
        ASSERT_TRUE(server.execute("T"));
        ASSERT_TRUE(spinUntil([&] { return ticks.count() >= before + 2; }));  // put off twice
        EXPECT_TRUE(view.calls.empty());
        EXPECT_TRUE(server.replotPending());
        *busy = false;
        ASSERT_TRUE(spinUntil([&] { return !server.replotPending(); }));
        EXPECT_EQ(view.calls.front(), "select 0");
    }
}

TEST_F(PlotLinkServerTest, ClickGivesPointReplyOnlyWhileSendIsHidden)
{
    const GraphLimits limits{0.01, 0.21, -1, 0};
    server.graphPressed(0, 0, 6375, 4815, limits);  // no client linked: written all the same
    EXPECT_EQ(server.linkText(), "1.0000E-02 0.000E+00");
    EXPECT_EQ(view.linkBox, server.linkText());
    server.graphPressed(6375.0 / 4, 4815.0 / 2, 6375, 4815, limits);
    EXPECT_EQ(server.linkText(), "6.0000E-02 -5.000E-01");

    Client client;
    ASSERT_EQ(client.link.execute("C"), 0);
    server.graphPressed(10, 10, 6375, 4815, limits);
    EXPECT_EQ(server.linkText(), "");  // cleared by the opening, no point reply with Send offered
    client.link.close();
    ASSERT_TRUE(spinUntil([&] { return !server.sendOffered(); }));
    EXPECT_FALSE(view.sendVisible);
    server.graphPressed(0, 0, 6375, 4815, limits);
    EXPECT_EQ(server.linkText(), "1.0000E-02 0.000E+00");
}

TEST_F(PlotLinkServerTest, SecondViewerFindsTheFirst)
{
    RecordingView otherView;
    PlotLinkServer second(otherView);
    EXPECT_EQ(second.start(), plotlink::LinkServer::Start::AlreadyServed);
    EXPECT_FALSE(second.serving());
    EXPECT_TRUE(server.serving());
}
