// The "from plot" buttons of the joining window against a viewer running in another process.
#include "joining/darnoch1.h"

#include "common/link/plot_link_client.h"
#include "platform/twips.h"
#include "box_script_guard.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <functional>

using darnoch::Darnoch1;
using testsupport::ScopedEnv;
using testsupport::TempFolder;

namespace {

// Qt events are pumped in 20 ms slices until done() holds or the time runs out. The final call
// counts a condition met at the last moment.
bool waitFor(const std::function<bool()>& done, int milliseconds = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The palette's Base colour tells whether a box is waiting for the viewer (kWaiting) or idle
// (white).
QColor background(QLineEdit* box) { return box->palette().color(QPalette::Base); }
// The window's waiting colour is a BGR-ordered constant, converted here so it compares with
// QColor.
const QColor kWaiting = platform::bgrColor(darnoch::kWaitingColour);

// A viewer process that presses Send by itself and clicks in its graph when told (see
// tests/support/test_viewer.cpp).
struct Viewer {
    QProcess process;
    // The tests below pass the file, angle, normalisation, two click values and, when present, a
    // flag for a file in k. The constructor blocks until the process prints "ready", so no request
    // is sent before it listens.
    explicit Viewer(const QStringList& arguments)
    {
        process.start(SUITE_TEST_VIEWER, arguments);
        EXPECT_TRUE(process.waitForReadyRead(10000)) << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.readLine().trimmed(), "ready");
    }
    void click()
    {
        // One line-terminated command makes the viewer answer the pending request with a click.
        process.write("click\n");
        EXPECT_TRUE(process.waitForBytesWritten(10000));
    }
    ~Viewer()
    {
        // The process is killed and waited for, so it is gone before the next viewer starts.
        // Destroying a Viewer is also how a test closes the viewer mid-request.
        process.kill();
        process.waitForFinished();
    }
};

// A window with three spectra over a fresh link folder.
struct LinkFixture {
    TempFolder runtime;
    // Members are built in declaration order, so XDG_RUNTIME_DIR points at the fresh folder before
    // Darnoch1 is constructed. Each fixture thus gets its own link location.
    ScopedEnv socketFolder{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    TempFolder work;
    Darnoch1 w{work.path()};
    LinkFixture()
    {
        w.Command1->click();
        w.Command1->click();
        w.Command1->click();
        w.Command9->click();  // slot 1 of 3
    }
};

}  // namespace

TEST(DarnochPlotLink, LimitsFromClicks)
{
    LinkFixture f;
    Darnoch1& w = f.w;
    // The fourth argument, 0.0123, is the k given by a click; the window writes it as
    // "1.2300E-02".
    Viewer viewer({"c:\\data\\tv1234.00", "1.2", "1.5", "0.0123", "0.025"});
    w.Command3->click();
    EXPECT_EQ(background(w.Text3), kWaiting);
    viewer.click();
    ASSERT_TRUE(waitFor([&] { return w.Text3->text() == "1.2300E-02"; })) << w.Text3->text().toStdString();
    EXPECT_EQ(background(w.Text3), Qt::white);
    EXPECT_EQ(w.slotBook().slot(1).kmin, "1.2300E-02");
    // The link drops after one answered request.
    EXPECT_TRUE(waitFor([&] { return !w.plotLink().isLinked(); }));

    // Kmin then Kmax before the click: Kmin stops waiting, the click goes to Kmax.
    w.Text3->setText("0.01");
    w.Command3->click();
    w.Command4->click();
    EXPECT_EQ(background(w.Text3), Qt::white);
    EXPECT_EQ(background(w.Text4), kWaiting);
    viewer.click();
    ASSERT_TRUE(waitFor([&] { return w.Text4->text() != ""; }));
    EXPECT_EQ(background(w.Text4), Qt::white);
    EXPECT_EQ(w.Text3->text(), "0.01");
    EXPECT_EQ(w.slotBook().slot(1).kmax, w.Text4->text().toStdString());
}

TEST(DarnochPlotLink, CurveReplies)
{
    LinkFixture f;
    Darnoch1& w = f.w;
    {
        // The sixth argument "1" marks the reply as a file in k. So Check1 is set, the angle box
        // is hidden and Text5 reads "0.0".
        Viewer plainX({"c:\\data\\tv1234.05", "1.2", "1.5", "0.01", "0.02", "1"});
        w.Command8->click();
        ASSERT_TRUE(waitFor([&] { return w.Text1->text() == "c:\\data\\tv1234.05"; }));
        EXPECT_TRUE(w.Check1->isChecked());
        EXPECT_TRUE(w.text2->isHidden());
        EXPECT_EQ(w.Text5->text(), "0.0");
        EXPECT_EQ(w.Text13->text(), "1.5");
        EXPECT_EQ(w.slotBook().slot(1).fileInK, 1);
        EXPECT_EQ(w.slotBook().slot(1).normalisation, "1.5");
    }
    // The next viewer must not start until the window has noticed the first one is gone.
    ASSERT_TRUE(waitFor([&] { return !w.plotLink().isLinked(); }));
    Viewer wave({"c:\\data\\tv1234.06", "0.8", "2", "0.01", "0.02"});
    w.Command8->click();
    ASSERT_TRUE(waitFor([&] { return w.Text1->text() == "c:\\data\\tv1234.06"; }));
    EXPECT_FALSE(w.Check1->isChecked());
    EXPECT_FALSE(w.text2->isHidden());
    EXPECT_EQ(w.text2->text(), "0.8");
    EXPECT_EQ(w.slotBook().slot(1).angle, "0.8");
}

TEST(DarnochPlotLink, ViewerClosedWhileWaitingThenANewLink)
{
    LinkFixture f;
    Darnoch1& w = f.w;
    {
        // No click is sent. Leaving this scope kills the process while Text4 is still waiting.
        Viewer silent({"c:\\data\\tv1234.00", "1.2", "1.5", "-", "-"});
        w.Command4->click();
        EXPECT_EQ(background(w.Text4), kWaiting);
        ASSERT_TRUE(w.plotLink().isLinked());
    }
    // The window sees the viewer close, clears Text4's waiting colour and drops the pending
    // request.
    ASSERT_TRUE(waitFor([&] { return background(w.Text4) == Qt::white; }));
    EXPECT_EQ(w.plotLink().pending(), plotlink::Request::None);
    Viewer viewer({"c:\\data\\tv1234.00", "1.2", "1.5", "0.2", "0.3"});
    w.Command4->click();
    viewer.click();
    // The new viewer's 0.2 arrives as "2.0000E-01", showing a fresh link works after the closed
    // one.
    ASSERT_TRUE(waitFor([&] { return w.Text4->text() == "2.0000E-01"; }));
}

TEST(DarnochPlotLink, NoViewerRunning)
{
    LinkFixture f;
    Darnoch1& w = f.w;
    testsupport::ScriptedBoxes boxes;
    // Three OK answers are queued, one for each "no plot" box.
    boxes.answer(platform::Answer::OK).answer(platform::Answer::OK).answer(platform::Answer::OK);
    const std::string before = w.Text3->text().toStdString();
    w.Command3->click();
    w.Command8->click();
    w.Command4->click();
    ASSERT_EQ(boxes.shown.size(), 3u);
    for (const auto& box : boxes.shown) EXPECT_EQ(box.text, " Pas de plot en cours");
    // The failed request leaves Text3's text untouched and no box in the waiting colour.
    EXPECT_EQ(w.Text3->text().toStdString(), before);
    EXPECT_EQ(background(w.Text3), Qt::white);
    EXPECT_EQ(background(w.Text4), Qt::white);
    EXPECT_EQ(w.plotLink().pending(), plotlink::Request::None);
}
