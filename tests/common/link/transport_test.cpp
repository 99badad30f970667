// The plot link transport: a server and its clients in one process, the socket folder, errors.
#include "common/link/frame.h"
#include "common/link/link_client.h"
#include "common/link/link_folder.h"
#include "common/link/link_server.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace plotlink;

namespace {

bool spinUntil(const std::function<bool()>& done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A private link folder for each test.
class LinkTransport : public ::testing::Test {
protected:
    testsupport::TempFolder runtime;
    testsupport::ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path().c_str()};
};

struct Received {
    std::vector<std::string> texts;
    int closed = 0;
    void attach(LinkClient& client)
    {
        client.onData = [this](const std::string& item, const std::string& text) {
            EXPECT_EQ(item, "Plnktxt");
            texts.push_back(text);
        };
        client.onClosed = [this] { ++closed; };
    }
};

}  // namespace

TEST_F(LinkTransport, FolderIsMadePrivateAndSocketNamedAfterService)
{
    LinkServer server("gandrix", "Form");
    ASSERT_EQ(server.listen(), LinkServer::Start::Listening);
    EXPECT_EQ(linkFolder(), runtime.path() + "/suite-link");
    EXPECT_EQ(socketPath("GANDRIX"), runtime.path() + "/suite-link/gandrix");
    struct stat st {};
    ASSERT_EQ(stat(linkFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(socketPath("gandrix")));
    EXPECT_TRUE(LinkServer::serviceAnswers("gandrix"));
    EXPECT_FALSE(LinkServer::serviceAnswers("brinmol"));
    EXPECT_TRUE(socketPath("../x").empty());
    EXPECT_TRUE(socketPath("").empty());
}

TEST_F(LinkTransport, WithoutXdgRuntimeTheFolderIsPerUserUnderTmp)
{
    testsupport::ScopedEnv none("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(linkFolder(), "/tmp/suite-link-" + std::to_string(geteuid()));
}

TEST_F(LinkTransport, FolderOpenToOthersIsRefusedByServerAndClient)
{
    const std::string folder = runtime.path() + "/suite-link";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    LinkServer server("gandrix", "Form");
    std::string why;
    EXPECT_EQ(server.listen(&why), LinkServer::Start::Failed);
    EXPECT_NE(why.find("other users"), std::string::npos) << why;
    LinkClient client;
    EXPECT_EQ(client.open("gandrix|Form"), errLinkFolder);
    EXPECT_NE(client.lastErrorText().find("other users"), std::string::npos);
}

TEST_F(LinkTransport, FolderThatIsAFileIsRefused)
{
    testsupport::writeFile(runtime.path() + "/suite-link", "x");
    LinkServer server("gandrix", "Form");
    std::string why;
    EXPECT_EQ(server.listen(&why), LinkServer::Start::Failed);
    EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
}

TEST_F(LinkTransport, NoServerIsError282AndUnknownTopicToo)
{
    LinkClient client;
    EXPECT_EQ(client.open("gandrix|Form"), errNoServer);
    EXPECT_EQ(client.lastErrorText(), "No foreign application responded to a DDE initiate");
    EXPECT_FALSE(client.isOpen());

    LinkServer server("gandrix", "Form");
    ASSERT_EQ(server.listen(), LinkServer::Start::Listening);
    EXPECT_EQ(client.open("gandrix|Graph"), errNoServer);
    EXPECT_EQ(client.open("GANDRIX|form"), 0);  // names compare without regard to case
    EXPECT_TRUE(client.isOpen());
}

TEST_F(LinkTransport, AdviseGivesCurrentTextThenEveryChangeToEveryClient)
{
    LinkServer server("gandrix", "Form");
    server.setItem("Plnktxt", "old reply");
    ASSERT_EQ(server.listen(), LinkServer::Start::Listening);
    std::vector<std::string> opened;
    server.onLinkOpened = [&](const std::string& item) {
        opened.push_back(item);
        server.setItem(item, "");  // the viewer clears the item when a link opens
    };

    LinkClient a, b;
    Received ra, rb;
    ra.attach(a);
    rb.attach(b);
    ASSERT_EQ(a.open("gandrix|Form"), 0);
    ASSERT_EQ(a.advise("plnktxt"), 0);
    ASSERT_EQ(b.open("gandrix", "Form"), 0);
    ASSERT_EQ(b.advise("Plnktxt"), 0);
    EXPECT_EQ(opened, (std::vector<std::string>{"Plnktxt", "Plnktxt"}));
    EXPECT_EQ(server.linkCount(), 2);

    server.setItem("Plnktxt", "c:\\data\\tv1234.00, 0, 1.2,0.0,1.0");
    ASSERT_TRUE(spinUntil([&] { return ra.texts.size() == 2 && rb.texts.size() == 2; }));
    // b's opening clears a text that was already empty: no change for a.
    EXPECT_EQ(ra.texts, (std::vector<std::string>{"", "c:\\data\\tv1234.00, 0, 1.2,0.0,1.0"}));
    EXPECT_EQ(rb.texts, (std::vector<std::string>{"", "c:\\data\\tv1234.00, 0, 1.2,0.0,1.0"}));
    EXPECT_EQ(a.advise("Other"), errRefused);  // an item the server does not have
}

TEST_F(LinkTransport, ExecuteIsAcceptedOrRefusedByTheServer)
{
    LinkServer server("gandrix", "Form");
    ASSERT_EQ(server.listen(), LinkServer::Start::Listening);
    std::vector<std::string> commands;
    server.onExecute = [&](const std::string& command) {
        commands.push_back(command);
        return !command.empty() && command[0] == 'C';
    };
    LinkClient client;
    ASSERT_EQ(client.open("gandrix|Form"), 0);
    EXPECT_EQ(client.execute("C"), 0);
    EXPECT_EQ(client.execute("c"), errRefused);
    EXPECT_EQ(client.lastErrorText(), "Foreign application won't perform DDE method or operation");
    EXPECT_EQ(client.execute(""), errRefused);
    EXPECT_EQ(commands, (std::vector<std::string>{"C", "c", ""}));
    EXPECT_TRUE(client.isOpen());  // a refusal keeps the conversation
}

TEST_F(LinkTransport, ClosingEitherSideIsSeenByTheOther)
{
    auto server = std::make_unique<LinkServer>("gandrix", "Form");
    server->setItem("Plnktxt", "");
    ASSERT_EQ(server->listen(), LinkServer::Start::Listening);
    int ended = 0;
    server->onConversationClosed = [&] { ++ended; };

    LinkClient a, b;
    Received ra, rb;
    ra.attach(a);
    rb.attach(b);
    ASSERT_EQ(a.open("gandrix|Form"), 0);
    ASSERT_EQ(a.advise("Plnktxt"), 0);
    ASSERT_EQ(b.open("gandrix|Form"), 0);
    a.close();
    ASSERT_TRUE(spinUntil([&] { return ended == 1; }));
    EXPECT_EQ(ra.closed, 0);  // closing by oneself is not reported back
    EXPECT_EQ(server->conversationCount(), 1);

    server.reset();  // the viewer ends
    ASSERT_TRUE(spinUntil([&] { return rb.closed == 1; }));
    EXPECT_FALSE(b.isOpen());
    EXPECT_EQ(b.execute("C"), errNoServer);
}

TEST_F(LinkTransport, ReplySentJustBeforeTheServerEndsStillArrives)
{
    auto server = std::make_unique<LinkServer>("gandrix", "Form");
    server->setItem("Plnktxt", "");
    ASSERT_EQ(server->listen(), LinkServer::Start::Listening);
    LinkClient client;
    Received r;
    r.attach(client);
    ASSERT_EQ(client.open("gandrix|Form"), 0);
    ASSERT_EQ(client.advise("Plnktxt"), 0);
    server->setItem("Plnktxt", "1.0000E-02 0.000E+00");
    server.reset();
    ASSERT_TRUE(spinUntil([&] { return r.closed == 1; }));
    EXPECT_EQ(r.texts, (std::vector<std::string>{"", "1.0000E-02 0.000E+00"}));
}

TEST_F(LinkTransport, MalformedOrOversizedFrameDropsOnlyThatPeer)
{
    LinkServer server("gandrix", "Form");
    server.setItem("Plnktxt", "");
    ASSERT_EQ(server.listen(), LinkServer::Start::Listening);
    LinkClient good;
    Received r;
    r.attach(good);
    ASSERT_EQ(good.open("gandrix|Form"), 0);
    ASSERT_EQ(good.advise("Plnktxt"), 0);

    for (const std::string& bad : {std::string("\x7f\xff\xff\xff", 4), std::string("\0\0\0\x04oops", 8),
                                   *encodeFrame("INIT", "Form") + *encodeFrame("DATA", "Plnktxt\nx")}) {
        QLocalSocket rogue;
        rogue.connectToServer(QString::fromStdString(socketPath("gandrix")));
        ASSERT_TRUE(rogue.waitForConnected(1000));
        ASSERT_TRUE(spinUntil([&] { return server.conversationCount() >= 1; }));
        rogue.write(bad.data(), static_cast<qint64>(bad.size()));
        rogue.flush();
        ASSERT_TRUE(spinUntil([&] { return rogue.state() == QLocalSocket::UnconnectedState; }));
    }
    EXPECT_EQ(server.conversationCount(), 1);
    server.setItem("Plnktxt", "still here");
    ASSERT_TRUE(spinUntil([&] { return r.texts.size() == 2; }));
    EXPECT_EQ(r.texts.back(), "still here");
    EXPECT_EQ(r.closed, 0);
}

TEST_F(LinkTransport, CommandsBeforeInitAreRefused)
{
    LinkServer server("gandrix", "Form");
    ASSERT_EQ(server.listen(), LinkServer::Start::Listening);
    int executed = 0;
    server.onExecute = [&](const std::string&) { return ++executed, true; };
    QLocalSocket raw;
    raw.connectToServer(QString::fromStdString(socketPath("gandrix")));
    ASSERT_TRUE(raw.waitForConnected(1000));
    const std::string exec = *encodeFrame("EXEC", "T");
    raw.write(exec.data(), static_cast<qint64>(exec.size()));
    raw.flush();
    ASSERT_TRUE(spinUntil([&] { return raw.bytesAvailable() >= 9; }));
    EXPECT_EQ(raw.readAll().toStdString(), *encodeFrame("NACK"));
    EXPECT_EQ(executed, 0);
}

TEST_F(LinkTransport, SilentServerIsError286)
{
    std::string why;
    ASSERT_TRUE(prepareLinkFolder(why)) << why;
    QLocalServer mute;  // accepts the connection and never answers
    ASSERT_TRUE(mute.listen(QString::fromStdString(socketPath("gandrix"))));
    LinkClient client;
    client.setTimeout(200);
    EXPECT_EQ(client.open("gandrix|Form"), errTimeout);
    EXPECT_EQ(client.lastErrorText(), "Timeout while waiting for DDE response");
    EXPECT_FALSE(client.isOpen());
}

TEST_F(LinkTransport, SecondServerFindsTheFirstAndStaleSocketIsReplaced)
{
    LinkServer first("gandrix", "Form");
    ASSERT_EQ(first.listen(), LinkServer::Start::Listening);
    LinkServer second("gandrix", "Form");
    EXPECT_EQ(second.listen(), LinkServer::Start::AlreadyServed);
    EXPECT_FALSE(second.isListening());
    first.close();

    // A socket file that nobody serves any more (a server that was killed).
    testsupport::writeFile(socketPath("gandrix"), "");
    LinkServer third("gandrix", "Form");
    third.setItem("Plnktxt", "");
    ASSERT_EQ(third.listen(), LinkServer::Start::Listening);
    LinkClient client;
    EXPECT_EQ(client.open("gandrix|Form"), 0);
}
