// The shared client of the plot link against a viewer stand-in served in the same process.
#include "common/link/link_folder.h"
#include "common/link/link_server.h"
#include "common/link/plot_link_client.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QTimer>

#include <memory>

using namespace plotlink;

namespace {

bool spinUntil(const std::function<bool()>& done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// What a viewer does on its side of the link, reduced to the item and the commands.
struct ViewerStandIn {
    LinkServer server{viewerService, viewerTopic};
    std::vector<std::string> commands;
    int linksOpened = 0;
    int conversationsEnded = 0;
    ViewerStandIn()
    {
        server.setItem(replyItem, "earlier reply");
        server.onLinkOpened = [this](const std::string&) {
            ++linksOpened;
            server.setItem(replyItem, "");
        };
        server.onExecute = [this](const std::string& c) {
            commands.push_back(c);
            return c == "C";
        };
        server.onConversationClosed = [this] { ++conversationsEnded; };
        EXPECT_EQ(server.listen(), LinkServer::Start::Listening);
    }
    void reply(const std::string& text) { server.setItem(replyItem, text); }
};

class PlotLinkClientTest : public ::testing::Test {
protected:
    testsupport::TempFolder runtime;
    testsupport::ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    std::vector<std::string> messages;
    std::vector<CurveReply> curves;
    std::vector<std::pair<Request, std::string>> points;
    std::vector<Request> dropped;
    int replied = 0;

    std::unique_ptr<PlotLinkClient> makeClient(ClientProgram program)
    {
        auto client = std::make_unique<PlotLinkClient>(
            program, [this](const std::string& text) { messages.push_back(text); });
        client->onCurve = [this](const CurveReply& r) { curves.push_back(r); };
        client->onPoint = [this](Request r, const std::string& x) { points.emplace_back(r, x); };
        client->onReplied = [this] { ++replied; };
        client->onDropped = [this](Request r) { dropped.push_back(r); };
        return client;
    }
};

}  // namespace

TEST_F(PlotLinkClientTest, NoViewerShowsTheProgramsMessageOncePerPress)
{
    auto fitting = makeClient(ClientProgram::Fitting);
    EXPECT_FALSE(fitting->request(Request::LowerLimit));
    EXPECT_FALSE(fitting->request(Request::Curve));  // the failing "C" adds nothing
    EXPECT_EQ(messages, (std::vector<std::string>{" No gandrix running", " No gandrix running"}));
    EXPECT_EQ(fitting->pending(), Request::None);
    EXPECT_FALSE(fitting->isLinked());

    messages.clear();
    auto joining = makeClient(ClientProgram::Joining);
    EXPECT_FALSE(joining->request(Request::UpperLimit));
    EXPECT_EQ(messages, (std::vector<std::string>{" Pas de plot en cours"}));
    EXPECT_TRUE(dropped.empty());
}

TEST_F(PlotLinkClientTest, CurveRequestSendsCAndTakesTheReplyThenCloses)
{
    ViewerStandIn viewer;
    auto client = makeClient(ClientProgram::Fitting);
    ASSERT_TRUE(client->request(Request::Curve));
    EXPECT_EQ(viewer.commands, (std::vector<std::string>{"C"}));
    EXPECT_EQ(viewer.linksOpened, 1);
    EXPECT_EQ(client->pending(), Request::Curve);
    QCoreApplication::processEvents();  // the empty text of the opening arrives and is ignored
    EXPECT_TRUE(curves.empty());

    viewer.reply("c:\\data\\my,run.dat,-1, 1.2,0.0,1.0");
    ASSERT_TRUE(spinUntil([&] { return !curves.empty(); }));
    EXPECT_EQ(curves[0].fileName, "c:\\data\\my,run.dat");
    EXPECT_EQ(curves[0].plainX(), 1);
    EXPECT_EQ(curves[0].angle, " 1.2");
    EXPECT_EQ(curves[0].yMultiplier, "1.0");
    EXPECT_EQ(replied, 1);
    EXPECT_EQ(client->pending(), Request::None);
    EXPECT_FALSE(client->isLinked());
    EXPECT_TRUE(spinUntil([&] { return viewer.conversationsEnded == 1; }));
}

TEST_F(PlotLinkClientTest, LimitRequestWaitsForAReplyWithABlank)
{
    ViewerStandIn viewer;
    auto client = makeClient(ClientProgram::Joining);
    ASSERT_TRUE(client->request(Request::LowerLimit));
    EXPECT_TRUE(viewer.commands.empty());
    // The texts arrive in order: had the one without a blank been taken, the link would have
    // closed on it and its x would be the point.
    viewer.reply("9.8700E-01");
    viewer.reply("1.2300E-02 4.000E-01");
    ASSERT_TRUE(spinUntil([&] { return !points.empty(); }));
    EXPECT_EQ(points, (std::vector<std::pair<Request, std::string>>{{Request::LowerLimit, "1.2300E-02"}}));
    EXPECT_FALSE(client->isLinked());
}

TEST_F(PlotLinkClientTest, SecondRequestClosesTheOldLinkFirst)
{
    ViewerStandIn viewer;
    auto client = makeClient(ClientProgram::Joining);
    ASSERT_TRUE(client->request(Request::Curve));
    ASSERT_TRUE(client->request(Request::UpperLimit));
    EXPECT_EQ(dropped, (std::vector<Request>{Request::Curve}));
    // The viewer saw the curve conversation end (it hides Send then) and a new link open.
    ASSERT_TRUE(spinUntil([&] { return viewer.conversationsEnded == 1; }));
    EXPECT_EQ(viewer.linksOpened, 2);
    EXPECT_EQ(viewer.server.conversationCount(), 1);
    viewer.reply("5.0000E-01 1.000E+00");
    ASSERT_TRUE(spinUntil([&] { return !points.empty(); }));
    EXPECT_EQ(points[0].first, Request::UpperLimit);
    EXPECT_TRUE(curves.empty());
}

TEST_F(PlotLinkClientTest, ShortCurveReplyFillsWhatIsPresentAndCloses)
{
    ViewerStandIn viewer;
    auto client = makeClient(ClientProgram::Fitting);
    ASSERT_TRUE(client->request(Request::Curve));
    viewer.reply("c:\\data\\tv1234.00, 0");
    ASSERT_TRUE(spinUntil([&] { return !curves.empty(); }));
    EXPECT_EQ(curves[0].fieldCount, 2);
    EXPECT_EQ(curves[0].plainX(), 0);
    EXPECT_FALSE(curves[0].angle);
    EXPECT_FALSE(client->isLinked());
    EXPECT_EQ(client->pending(), Request::None);
}

TEST_F(PlotLinkClientTest, ViewerEndingDropsTheRequest)
{
    auto viewer = std::make_unique<ViewerStandIn>();
    auto client = makeClient(ClientProgram::Joining);
    ASSERT_TRUE(client->request(Request::LowerLimit));
    viewer.reset();
    ASSERT_TRUE(spinUntil([&] { return !dropped.empty(); }));
    EXPECT_EQ(dropped, (std::vector<Request>{Request::LowerLimit}));
    EXPECT_EQ(client->pending(), Request::None);
    EXPECT_FALSE(client->request(Request::LowerLimit));
    EXPECT_EQ(messages, (std::vector<std::string>{" Pas de plot en cours"}));
}

TEST_F(PlotLinkClientTest, SilentViewerGivesTheErrorTextAndASecondPressMeanwhileIsDropped)
{
    std::string why;
    ASSERT_TRUE(prepareLinkFolder(why)) << why;
    QLocalServer mute;  // accepts and never answers
    ASSERT_TRUE(mute.listen(QString::fromStdString(socketPath(viewerService))));
    auto client = makeClient(ClientProgram::Fitting);
    client->setTimeout(300);
    bool secondResult = true;
    QTimer::singleShot(50, [&] { secondResult = client->request(Request::UpperLimit); });
    EXPECT_FALSE(client->request(Request::LowerLimit));
    EXPECT_FALSE(secondResult);
    EXPECT_EQ(messages, (std::vector<std::string>{"Timeout while waiting for DDE response"}));
    EXPECT_EQ(client->pending(), Request::None);
}
