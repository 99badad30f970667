// The plot link through the viewer's windows, with the clients in the same process: the curve
// reply of Send, the point reply of a click, every change to every client, Send hidden when the
// link closes, the replot commands, a second viewer.
#include "common/link/link_client.h"
#include "common/link/plot_link_client.h"
#include "gandrix/link/viewer_link.h"
#include "platform/picture_box.h"
#include "timer_ticks.h"
#include "viewer_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

using namespace viewertest;
using plotlink::Request;
using testsupport::writeFile;

namespace {

bool spinUntil(const std::function<bool()>& done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

struct ViewerLinkTest : ::testing::Test {
    ViewerTest v;
    std::unique_ptr<gandrix::ViewerLink> link;
    std::unique_ptr<testsupport::ScriptedBoxes> boxes;
    std::string peak1, peak2;
    std::vector<std::string> messages;

    void SetUp() override
    {
        peak1 = v.work + "/peak1.txt";
        peak2 = v.work + "/peak2.txt";
        writePeak(peak1, "TV0001.01 first", 41);
        writePeak(peak2, "TV0002.01 second", 61);
        writeFile(v.work + "/gandri.par", configText({windowSet(2, peak1), windowSet(3, peak2)}));
        boxes = std::make_unique<testsupport::ScriptedBoxes>();
        ASSERT_TRUE(startViewer(v, link));
        v.form->show();
    }
    static bool startViewer(ViewerTest& viewer, std::unique_ptr<gandrix::ViewerLink>& l)
    {
        viewer.form = std::make_unique<gandrix::Form1>();
        viewer.form->endProgram = [] {};
        l = gandrix::attachPlotLink(*viewer.form);
        return viewer.form->start({}, viewer.work);
    }
    std::unique_ptr<plotlink::PlotLinkClient> client(plotlink::ClientProgram program)
    {
        return std::make_unique<plotlink::PlotLinkClient>(
            program, [this](const std::string& text) { messages.push_back(text); });
    }
    bool sendVisible() { return !v.button("Command3")->isHidden(); }
};

const QColor red(255, 0, 0), blue(0, 0, 255);

}  // namespace

TEST_F(ViewerLinkTest, SendGivesTheCurveReplyOfTheCurrentSet)
{
    ASSERT_TRUE(link->server().serving());
    auto fitting = client(plotlink::ClientProgram::Fitting);
    std::vector<plotlink::CurveReply> curves;
    fitting->onCurve = [&](const plotlink::CurveReply& r) { curves.push_back(r); };
    ASSERT_TRUE(fitting->request(Request::Curve));
    EXPECT_TRUE(sendVisible());
    EXPECT_TRUE(v.graph().isVisible());

    v.type("fnomtxt", "c:\\data\\tv1234.00");
    v.find<QRadioButton>("Akopt")->click();
    v.type("tettxt", " 1.2");
    v.type("decxtxt", "0.0");  // the boxes go as they are shown
    v.type("fmulytxt", "1.0");
    v.click("Command3");
    EXPECT_EQ(v.text("Plnktxt"), "c:\\data\\tv1234.00, 0, 1.2,0.0,1.0");
    ASSERT_TRUE(spinUntil([&] { return !curves.empty(); }));
    EXPECT_EQ(curves[0].fileName, "c:\\data\\tv1234.00");
    EXPECT_EQ(curves[0].plainX(), 0);
    EXPECT_EQ(curves[0].angle, " 1.2");
    EXPECT_EQ(curves[0].yMultiplier, "1.0");
    // The client closed its link after the reply: Send is hidden again.
    ASSERT_TRUE(spinUntil([&] { return !sendVisible(); }));

    v.find<QRadioButton>("Axopt")->click();
    v.type("fnomtxt", "c:\\data\\a,b.dat");
    v.click("Command3");  // Send works whether or not a client waits
    EXPECT_EQ(v.text("Plnktxt"), "c:\\data\\a,b.dat,-1, 1.2,0.0,1.0");
    EXPECT_EQ(plotlink::parseCurveReply(v.text("Plnktxt")).fileName, "c:\\data\\a,b.dat");
    EXPECT_TRUE(messages.empty());
}

TEST_F(ViewerLinkTest, ClickInTheGraphAnswersALimitRequestAndEveryClientSeesIt)
{
    v.click("Command5");
    gandrix::AxisLimits& l = v.state().limits;
    l.Xmin = 0.01;
    l.Xmax = 1;
    l.Ymin = -1;
    l.Ymax = 0;

    auto joining = client(plotlink::ClientProgram::Joining);
    std::vector<std::pair<Request, std::string>> points;
    joining->onPoint = [&](Request r, const std::string& x) { points.emplace_back(r, x); };
    ASSERT_TRUE(joining->request(Request::LowerLimit));
    plotlink::LinkClient watcher;  // a second linked client
    std::vector<std::string> seen;
    watcher.onData = [&](const std::string&, const std::string& text) { seen.push_back(text); };
    ASSERT_EQ(watcher.open(plotlink::viewerLinkTopic), 0);
    ASSERT_EQ(watcher.advise(plotlink::replyItem), 0);

    platform::PictureBox* g = v.graph().graphBox();
    QTest::mousePress(g, Qt::LeftButton, {}, QPoint(g->borderPixels(), g->borderPixels()));
    EXPECT_EQ(v.text("Plnktxt"), "1.0000E-02 0.000E+00");
    ASSERT_TRUE(spinUntil([&] { return !points.empty() && seen.size() == 2; }));
    EXPECT_EQ(points[0], std::make_pair(Request::LowerLimit, std::string("1.0000E-02")));
    EXPECT_EQ(seen, (std::vector<std::string>{"", "1.0000E-02 0.000E+00"}));
}

TEST_F(ViewerLinkTest, AfterCNoPointReplyUntilTheLinkCloses)
{
    plotlink::LinkClient c;
    ASSERT_EQ(c.open(plotlink::viewerLinkTopic), 0);
    ASSERT_EQ(c.advise(plotlink::replyItem), 0);
    ASSERT_EQ(c.execute("C"), 0);
    ASSERT_TRUE(sendVisible());
    platform::PictureBox* g = v.graph().graphBox();
    QTest::mousePress(g, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(v.text("Plnktxt"), "");
    c.close();
    ASSERT_TRUE(spinUntil([&] { return !sendVisible(); }));
    QTest::mousePress(g, Qt::RightButton, {}, QPoint(40, 40));
    EXPECT_NE(v.text("Plnktxt"), "");
}

TEST_F(ViewerLinkTest, ReplotCommandsPlotEverySetFromTheTimer)
{
    v.selectListPosition(1);
    plotlink::LinkClient c;
    ASSERT_EQ(c.open(plotlink::viewerLinkTopic), 0);
    EXPECT_EQ(c.execute("c"), plotlink::errRefused);
    // What the graph shows when Timer1 fires.
    int ticks = 0, redAtFirstTick = -1;
    testsupport::TimerTicks timer1(*v.form->findChild<QTimer*>("Timer1"), [&] {
        if (ticks++ == 0) redAtFirstTick = countColour(v.graph().graphBox()->image(), red);
    });
    ASSERT_EQ(c.execute("T"), 0);
    ASSERT_TRUE(spinUntil([&] { return ticks > 0 && !link->server().replotPending(); }));
    EXPECT_EQ(redAtFirstTick, 0);  // nothing drawn in the command: Timer1 runs the replot
    const QImage drawn = v.graph().graphBox()->image();
    EXPECT_GT(countColour(drawn, red), 50);
    EXPECT_GT(countColour(drawn, blue), 50);
    EXPECT_EQ(v.find<QListWidget>("List1")->currentRow(), 0);  // set 1 shown afterwards
    EXPECT_EQ(v.state().CurrentSet, 1);
    EXPECT_TRUE(v.form->isEnabled());

    // "R" first takes the sets of gandri.par again.
    writeFile(v.work + "/gandri.par", configText({windowSet(2, peak2)}));
    ASSERT_EQ(c.execute("R"), 0);
    ASSERT_TRUE(spinUntil([&] { return !link->server().replotPending(); }));
    EXPECT_EQ(v.state().SetCount, 1);
    EXPECT_EQ(v.state().set(1).FileName, peak2);
}

TEST_F(ViewerLinkTest, SecondViewerDoesNotServe)
{
    ViewerTest second;
    std::unique_ptr<gandrix::ViewerLink> secondLink;
    // Both viewers share the test's link folder.
    second.env.push_back(std::make_unique<testsupport::ScopedEnv>("XDG_RUNTIME_DIR", v.temp.file("run").c_str()));
    ASSERT_TRUE(startViewer(second, secondLink));
    EXPECT_TRUE(second.form->secondInstance());
    EXPECT_EQ(second.form->windowTitle(), "MIRVAL-2 PV3 DV2");
    EXPECT_FALSE(secondLink->server().serving());
    EXPECT_TRUE(link->server().serving());
    EXPECT_FALSE(v.form->secondInstance());
}
