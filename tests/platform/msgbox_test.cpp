// The scripted message and input boxes.
#include "box_script_guard.h"
#include "platform/msgbox.h"
#include "platform/system.h"
#include "temp_folder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using platform::Answer;
using platform::Buttons;

TEST(MsgBox, ScriptAnswersAndRecordsBoxes)
{
    platform::setProgramTitle("gandrix");
    // The queued answers are taken in order: Yes for the message box, typed text for the first
    // input box, and a cancel for the second, which yields "". Every box shown is recorded with
    // its title, default text and position in twips.
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::Yes).type("/tmp/x").cancel();
    EXPECT_EQ(platform::msgBox("Copy?", Buttons::YesNo, "WARNING"), Answer::Yes);
    EXPECT_EQ(platform::inputBox("Where :", "T", "def", 500, 2000), "/tmp/x");
    EXPECT_EQ(platform::inputBox("Again :"), "");
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].title, "WARNING");
    EXPECT_EQ(boxes.shown[1].defaultText, "def");
    EXPECT_EQ(boxes.shown[1].xTwips, 500);
    EXPECT_EQ(boxes.shown[2].title, "gandrix");  // no title: the program's title
}

TEST(MsgBox, UnexpectedBoxIsRecordedAndRefused)
{
    // A script with nothing queued records each box in unexpected and refuses it. It answers No
    // when Yes and No are offered, and OK when OK is the only button.
    platform::BoxScript script;
    platform::setBoxScript(&script);
    EXPECT_EQ(platform::msgBox("?", Buttons::YesNo), Answer::No);
    EXPECT_EQ(platform::msgBox("!", Buttons::OK), Answer::OK);
    platform::setBoxScript(nullptr);
    EXPECT_EQ(script.unexpected.size(), 2u);
}

TEST(SystemServices, DecimalSeparatorFollowsTheNumericLocale)
{
    // LC_ALL wins over LC_NUMERIC, which wins over LANG. The C locale and no variable set at all
    // both give a point.
    struct Case { const char* all; const char* numeric; const char* lang; char sep; } cases[] = {
        {nullptr, nullptr, "en_GB.UTF-8", '.'},
        {nullptr, "fr_FR.UTF-8", "en_US.UTF-8", ','},
        {"de_DE.UTF-8", "en_US.UTF-8", nullptr, ','},
        {nullptr, nullptr, "C.UTF-8", '.'},
        {nullptr, nullptr, nullptr, '.'},
    };
    for (const auto& k : cases) {
        testsupport::ScopedEnv a("LC_ALL", k.all), n("LC_NUMERIC", k.numeric), l("LANG", k.lang);
        EXPECT_EQ(platform::decimalSeparator(), k.sep) << (k.lang ? k.lang : "");
    }
}

// A line wider than Qt's usual message width, narrower than the screen, stays one line as the
// system's own boxes keep it (the scattering calculator's Info box has lines of about 90
// characters, with TABs).
TEST(MsgBox, ALongLineIsNotWrappedWhileItFitsTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const int limit = screen->availableGeometry().width() * 4 / 5;
    QMessageBox sample;
    sample.setText("x");
    const QLabel* sampleLabel = sample.findChild<QLabel*>("qt_msgbox_label");
    ASSERT_TRUE(sampleLabel);
    const QFontMetrics fm(sampleLabel->font());
    std::string line = "bc (imag) :\timaginary";
    while (fm.horizontalAdvance(QString::fromStdString(line + " part")) < std::min(limit - 40, 620)) line += " part";
    ASSERT_GT(fm.horizontalAdvance(QString::fromStdString(line)), 520);

    int labelHeight = 0, lineSpacing = 1;
    // Runs once the modal box's event loop has started, measures its label and accepts the box so
    // msgBox returns. Without the accept, the test would wait on the box.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (const QLabel* label = box->findChild<QLabel*>("qt_msgbox_label")) {
                labelHeight = label->height();
                lineSpacing = label->fontMetrics().lineSpacing();
            }
            box->accept();
        }
    });
    // With no script, msgBox shows a real box.
    platform::setBoxScript(nullptr);
    platform::msgBox(line + "\r\nshort", Buttons::OK, "Information on various outputs");
    EXPECT_GT(labelHeight, 0);
    EXPECT_LT(labelHeight, 3 * lineSpacing);  // two lines, the long one whole
}

TEST(SystemServices, UserNameFromUserElseFromThePasswordDatabase)
{
    // The expected fallback, read from the password database for this process's user id; it is
    // empty if there is no entry.
    const passwd* entry = getpwuid(getuid());
    const std::string account = entry && entry->pw_name ? entry->pw_name : "";
    {
        testsupport::ScopedEnv u("USER", "experimenter");
        EXPECT_EQ(platform::userName(), "experimenter");
    }
    // Both an unset and an empty USER fall back to the database entry.
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        testsupport::ScopedEnv u("USER", unset);
        EXPECT_EQ(platform::userName(), account);
    }
}
