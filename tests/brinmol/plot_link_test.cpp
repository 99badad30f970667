// The "from plot" buttons against a viewer running in another process.
#include "box_script_guard.h"
#include "common/link/plot_link_client.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

using namespace brinmol::test;

namespace {

bool waitFor(const std::function<bool()>& done, int milliseconds = 8000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace

TEST(PlotLinkClient, TheViewerFillsTheFileTheAngleAndTheLimits)
{
    testsupport::TempFolder runtime;
    testsupport::ScopedEnv socketFolder("XDG_RUNTIME_DIR", runtime.path().c_str());
    WindowFixture f;
    brinmol::Brinmol1& w = *f.window;
    w.Combo1->setCurrentIndex(2);

    QProcess viewer;
    viewer.start(BRINMOL_TEST_VIEWER, {"c:\\data\\tv1234.00", " 1.2", "1.5", "0.0125", "0.25"});
    ASSERT_TRUE(viewer.waitForReadyRead(10000)) << viewer.readAllStandardError().toStdString();
    ASSERT_EQ(viewer.readLine().trimmed(), "ready");

    w.Command4->click();
    ASSERT_TRUE(waitFor([&] { return w.Text1->text() == "c:\\data\\tv1234.00"; })) << w.Text1->text().toStdString();
    EXPECT_EQ(w.Combo1->currentIndex(), 0);  // " 0": 2*pi*sin(teta)/X, the item "Wave"
    EXPECT_EQ(w.Text8->text(), " 1.2");
    EXPECT_EQ(w.Text12->text(), "1.5");
    EXPECT_TRUE(waitFor([&] { return !w.plotLink().isLinked(); }));

    auto click = [&] {
        viewer.write("click\n");
        EXPECT_TRUE(viewer.waitForBytesWritten(10000));
    };
    w.Command5->click();
    click();
    ASSERT_TRUE(waitFor([&] { return w.Text4->text() != " .005"; }));
    EXPECT_EQ(w.Text4->text(), "1.2500E-02");
    w.Command6->click();
    click();
    ASSERT_TRUE(waitFor([&] { return w.Text11->text() != " .5"; }));
    EXPECT_EQ(w.Text11->text(), "2.5000E-01");

    viewer.kill();
    viewer.waitForFinished();
}

TEST(PlotLinkClient, NoViewerRunning)
{
    testsupport::TempFolder runtime;
    testsupport::ScopedEnv socketFolder("XDG_RUNTIME_DIR", runtime.path().c_str());
    WindowFixture f;
    testsupport::ScriptedBoxes boxes;
    boxes.answer(platform::Answer::OK).answer(platform::Answer::OK);
    f.window->Command5->click();
    f.window->Command4->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, " No gandrix running");
    EXPECT_EQ(boxes.shown[1].text, " No gandrix running");
    EXPECT_EQ(f.window->Text4->text(), " .005");
}
