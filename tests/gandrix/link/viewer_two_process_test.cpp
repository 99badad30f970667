// The viewer program and a client in two processes: the client links (receiving the empty
// item), its "c" is refused and its "T" accepted; with the viewer gone, opening fails with 282.
#include "common/link/link_client.h"
#include "common/link/link_server.h"
#include "common/link/plot_link.h"
#include "viewer_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

using namespace viewertest;

namespace {

bool spinUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace

TEST(ViewerTwoProcesses, ClientLinksExecutesAndFindsNoViewerOnceItHasEnded)
{
    ViewerTest v;  // the folders and the environment the viewer starts with
    const std::string curve = v.temp.file("c/data/tv1234.00");
    writePeak(curve, "TV1234.00 peak", 41);

    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    viewer.setProcessEnvironment(env);
    viewer.setWorkingDirectory(QString::fromStdString(v.work));
    viewer.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer.start(GANDRIX_PROGRAM, {QString::fromStdString(curve)});
    ASSERT_TRUE(viewer.waitForStarted(10000));
    ASSERT_TRUE(spinUntil([] { return plotlink::LinkServer::serviceAnswers(plotlink::viewerService); }, 60000))
        << "the viewer never served the plot link";

    plotlink::LinkClient client;
    std::vector<std::string> texts;
    int closed = 0;
    client.onData = [&](const std::string& item, const std::string& text) {
        EXPECT_EQ(item, "Plnktxt");
        texts.push_back(text);
    };
    client.onClosed = [&] { ++closed; };
    ASSERT_EQ(client.open("GANDRIX|Form"), 0);
    ASSERT_EQ(client.advise("plnktxt"), 0);
    ASSERT_TRUE(spinUntil([&] { return !texts.empty(); }, 5000));
    EXPECT_EQ(texts, (std::vector<std::string>{""}));

    EXPECT_EQ(client.execute("c"), plotlink::errRefused);
    EXPECT_EQ(client.execute("T"), 0);
    // The replot runs in the viewer; it is still there and answering afterwards.
    spinUntil([] { return false; }, 500);
    EXPECT_EQ(viewer.state(), QProcess::Running);
    EXPECT_EQ(client.execute("R"), 0);

    viewer.terminate();
    ASSERT_TRUE(viewer.waitForFinished(20000));
    ASSERT_TRUE(spinUntil([&] { return closed == 1; }, 5000));
    plotlink::LinkClient late;
    EXPECT_EQ(late.open(plotlink::viewerLinkTopic), plotlink::errNoServer);
}
