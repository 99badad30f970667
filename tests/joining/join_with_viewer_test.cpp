// A join from end to end with the plot viewer's own windows in the same process: the viewer
// gives each spectrum's file and angle (Send) and its k limits (clicks in its graph).
#include "joining/darnoch1.h"

#include "common/curve_file.h"
#include "common/number_reading.h"
#include "gandrix/link/viewer_link.h"
#include "platform/picture_box.h"
#include "viewer_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QTest>

#include <cmath>

using namespace viewertest;
using testsupport::readFile;

namespace {

bool spinUntil(const std::function<bool()>& done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A reflectivity-like spectrum in wavelength, 2 to 12 A.
void writeWavelengthSpectrum(const std::string& path, const std::string& title, float scale)
{
    std::vector<float> x, y, dy;
    for (int i = 0; i <= 50; ++i) {
        const float lambda = 2.0f + 0.2f * static_cast<float>(i);
        x.push_back(lambda);
        y.push_back(scale * std::exp(-1.0f / lambda));
        dy.push_back(0.01f * scale);
    }
    common::writeCurveFile(path, title, x, y, dy);
}

}  // namespace

TEST(JoinWithViewer, FileAndLimitsFromTheViewer)
{
    ViewerTest v;
    const std::string s1 = v.work + "/tv1234.01", s2 = v.work + "/tv1234.02";
    writeWavelengthSpectrum(s1, "TV1234.01 Ni sur verre, 1 degre", 1.0f);
    writeWavelengthSpectrum(s2, "TV1234.02 Ni sur verre, 3 degres", 0.1f);
    // The viewer's parameter file is written into the work folder before Form1 starts from that
    // folder.
    testsupport::writeFile(v.work + "/gandri.par", configText({windowSet(2, s1), windowSet(3, s2)}));
    testsupport::ScriptedBoxes boxes;
    v.form = std::make_unique<gandrix::Form1>();
    // The form's end hook is replaced by a no-op, so nothing the form does on ending reaches the
    // test process.
    v.form->endProgram = [] {};
    // The returned link is held for the whole test, which keeps the viewer attached to Form1 while
    // the joining window talks to it.
    std::unique_ptr<gandrix::ViewerLink> link = gandrix::attachPlotLink(*v.form);
    ASSERT_TRUE(v.form->start({}, v.work));
    v.form->show();

    testsupport::TempFolder joinFolder;
    darnoch::Darnoch1 w(joinFolder.path());
    w.show();
    // A first start holds the two spectra to join, slot 1 shown.
    ASSERT_EQ(w.slotBook().count(), 2);
    ASSERT_EQ(w.Frame1->title(), "Spectre  1");

    const char* angles[2] = {"1.0", "3.0"};
    const std::string files[2] = {s1, s2};
    for (int k = 0; k < 2; ++k) {
        // The file and its angle: the user shows it in the viewer and presses Send.
        w.Command8->click();
        // Command8 asks the viewer for a file. The request has arrived once the viewer's Send
        // button (Command3) is shown.
        ASSERT_TRUE(spinUntil([&] { return !v.button("Command3")->isHidden(); }));
        v.selectListPosition(k);
        v.type("fnomtxt", files[k]);
        v.find<QRadioButton>("Akopt")->click();
        v.type("tettxt", angles[k]);
        v.type("decxtxt", "0.0");
        v.type("fmulytxt", k == 0 ? "1.0" : "10");
        v.click("Command3");
        ASSERT_TRUE(spinUntil([&] { return w.Text1->text().toStdString() == files[k]; }));
        EXPECT_FALSE(w.Check1->isChecked());
        EXPECT_EQ(w.text2->text(), angles[k]);
        EXPECT_EQ(w.Text13->text(), k == 0 ? "1.0" : "10");
        // Send hides again after the reply. Waiting for this means the next pass sees the button
        // come back for the new request, not a leftover from this one.
        ASSERT_TRUE(spinUntil([&] { return v.button("Command3")->isHidden(); }));

        // The limits: clicks in the viewer's graph over the k range of this spectrum.
        const double s = std::sin(std::stod(angles[k]) / 57.2958) * 6.28318;
        // The viewer's x axis is set to exactly that k range, so a pixel column maps linearly onto
        // k.
        gandrix::AxisLimits& l = v.state().limits;
        l.Xmin = s / 12;
        l.Xmax = s / 2;
        l.Ymin = 0;
        l.Ymax = 1;
        platform::PictureBox* g = v.graph().graphBox();
        // This is the drawable width inside the border on each side.
        const int inner = g->width() - 2 * g->borderPixels();
        w.Command3->click();
        // The clicks fall at 10% and 90% of the inner width, so the k read back lies strictly
        // inside the axis limits. This is what the strict comparisons below check.
        QTest::mousePress(g, Qt::LeftButton, {}, QPoint(g->borderPixels() + inner / 10, 40));
        // A white background means Text3 has left its waiting state and holds the clicked value.
        ASSERT_TRUE(spinUntil([&] { return w.Text3->palette().color(QPalette::Base) == Qt::white; }));
        w.Command4->click();
        QTest::mousePress(g, Qt::LeftButton, {}, QPoint(g->borderPixels() + inner * 9 / 10, 40));
        ASSERT_TRUE(spinUntil([&] { return w.Text4->palette().color(QPalette::Base) == Qt::white; }));
        const double kmin = common::numericValue(w.Text3->text().toStdString());
        const double kmax = common::numericValue(w.Text4->text().toStdString());
        EXPECT_GT(kmin, s / 12);
        EXPECT_LT(kmax, s / 2);
        EXPECT_LT(kmin, kmax);
        // Command9 moves to the next slot. After the second pass the window is back on slot 1, as
        // checked after the loop.
        w.Command9->click();
    }
    EXPECT_EQ(w.Frame1->title(), "Spectre  1");

    // The next input box is answered with the output file in the join folder.
    boxes.type(joinFolder.file("tv1234.03"));
    w.Command2->click();
    ASSERT_TRUE(boxes.allAnswered());
    // The name offered by default is the second spectrum's path: s1 with its last two characters
    // replaced by "02".
    EXPECT_EQ(boxes.shown.back().defaultText, s1.substr(0, s1.size() - 2) + "02");
    common::CurveData joined;
    ASSERT_TRUE(common::readCurveFileItems(joinFolder.file("tv1234.03"), joined, 1000).ok());
    // The joined title is the output file name followed by the rest of the first spectrum's title.
    EXPECT_EQ(joined.title, "tv1234.03 Ni sur verre, 1 degre");
    ASSERT_GT(joined.size(), 50u);
    // The joined x values must rise strictly across the whole merged curve.
    for (std::size_t i = 1; i < joined.size(); ++i) EXPECT_LT(joined.x[i - 1], joined.x[i]) << i;
    EXPECT_TRUE(std::filesystem::exists(joinFolder.file("darnoch.par")));
    // Only when DARNOCH_SHOT is set, both windows are saved as PNGs, with its value as the
    // file-name prefix.
    if (const char* shot = std::getenv("DARNOCH_SHOT")) {
        v.graph().grab().save(QString(shot) + "-viewer.png");
        w.grab().save(QString(shot) + "-darnoch.png");
    }
}
