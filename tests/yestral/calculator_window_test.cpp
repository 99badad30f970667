/*
 * These tests drive a CalculatorWindow through its named child widgets. They click keypad buttons,
 * type paths into Fnamtxt followed by Return, and then read labels, line edits and the drawn
 * picture. ScriptedBoxes records every message or input box the window shows in boxes.shown, in
 * order, and hands back the answers and text queued with answer() and type(). Tests that read
 * curves write them into a TempFolder with curveText. The tests cover keypad arithmetic, plotting
 * and its refusals, saving over existing files, and the folder and drive chooser.
 */
#include "yestral/calculator_window.h"

#include "platform/picture_box.h"
#include "box_script_guard.h"
#include "common/file_io.h"
#include "common/same_file.h"
#include "calculator_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>

using testsupport::ScriptedBoxes;
using testsupport::ScopedEnv;
using testsupport::TempFolder;
using testsupport::writeFile;
using yestral::CalculatorWindow;
using yestraltest::curveText;

namespace {

// A missing widget adds a failure naming it, but nullptr is still returned and callers use the
// result directly.
template <class W>
W* child(QWidget& w, const char* name)
{
    W* c = w.findChild<W*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void click(QWidget& w, const char* name) { child<QPushButton>(w, name)->click(); }

// The Return key press submits the path; afterwards Readout holds that full path, as the tests
// check.
void takeFile(CalculatorWindow& w, const std::string& path)
{
    auto* box = child<QLineEdit>(w, "Fnamtxt");
    box->setText(QString::fromStdString(path));
    QTest::keyClick(box, Qt::Key_Return);
}

// Pixels of the drawing that are not white.
int inkPixels(QWidget& w)
{
    // Every pixel is compared with white, so 0 means the picture is entirely white.
    const QImage& image = child<platform::PictureBox>(w, "Picture1")->image();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != Qt::white) ++ink;
    return ink;
}

}  // namespace

TEST(CalculatorWindow, ControlsAndKeypad)
{
    ScriptedBoxes boxes;
    CalculatorWindow w;
    EXPECT_EQ(w.objectName(), "Calculator");
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Calculette de réflectivité"));
    const char* captions[6] = {"/", "+", "X", "-", "=", "^"};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(child<QPushButton>(w, ("Operator(" + std::to_string(k) + ")").c_str())->text(), captions[k]);
    for (int d = 0; d < 10; ++d)
        EXPECT_EQ(child<QPushButton>(w, ("Number(" + std::to_string(d) + ")").c_str())->text(), QString::number(d));
    EXPECT_EQ(child<QLabel>(w, "Readout")->text(), "0.");
    EXPECT_EQ(child<QLineEdit>(w, "Fnamtxt")->text(), "m:\\data\\tv9999.99");
    EXPECT_TRUE(child<QRadioButton>(w, "Option1")->isChecked());
    EXPECT_EQ(child<QPushButton>(w, "savcmd")->text(), "Sauvegarde");

    // 1 / 3 = shows " .3333333": a leading space where a sign would go and no zero before the
    // point.
    click(w, "Number(1)");
    click(w, "Operator(0)");
    click(w, "Number(3)");
    click(w, "Operator(4)");
    EXPECT_EQ(child<QLabel>(w, "Readout")->text(), " .3333333");
    EXPECT_EQ(inkPixels(w), 0) << "a number result is not drawn";
    click(w, "Cancel");
    EXPECT_EQ(child<QLabel>(w, "Readout")->text(), "0.");
    click(w, "Decimal");
    click(w, "Number(5)");
    // After ". 5", CancelEntry brings the readout back to "0." even though no operator was
    // pending.
    click(w, "CancelEntry");
    EXPECT_EQ(child<QLabel>(w, "Readout")->text(), "0.");
}

TEST(CalculatorWindow, FilesArePlottedWithTheirExtremes)
{
    ScriptedBoxes boxes;
    TempFolder folder;
    // X values {0, 0.3, 0.6}, Y values {0.6, 0, 2}.
    writeFile(folder.file("tv0001.05"), curveText("TV0001.05 sample", {0, 0.3f, 0.6f}, {0.6f, 0, 2}, {0, 0, 0}));
    CalculatorWindow w;
    takeFile(w, folder.file("tv0001.05"));
    EXPECT_EQ(child<QLabel>(w, "Readout")->text().toStdString(), folder.file("tv0001.05"));
    // "+" moves the loaded curve into the accumulator and draws it. Text1/Text2 show the X range
    // (0.6 printed from float as .600000023841858, and 0); Text4/Text3 show the largest and
    // smallest Y (2 and 0).
    click(w, "Operator(1)");
    EXPECT_EQ(child<QLineEdit>(w, "Text1")->text(), " .600000023841858");
    EXPECT_EQ(child<QLineEdit>(w, "Text2")->text(), " 0");
    EXPECT_EQ(child<QLineEdit>(w, "Text4")->text(), " 2");
    EXPECT_EQ(child<QLineEdit>(w, "Text3")->text(), " 0");
    EXPECT_GT(inkPixels(w), 0);
    // The header "TV0001.05 sample" is expected back lowercased with its extension raised by one.
    EXPECT_EQ(child<QLineEdit>(w, "titre")->text(), "tv0001.06 sample");

    // Log: a zero goes to the lower bound, no refusal.
    child<QRadioButton>(w, "Option2")->click();
    EXPECT_TRUE(boxes.shown.empty());

    // A negative value: refused in log, then drawn linearly.
    writeFile(folder.file("neg.00"), curveText("t", {0, 0.6f}, {1, 3}, {0, 0}));
    // The answer must be queued before the click, because the refusal box is shown while "=" runs.
    click(w, "Operator(3)");  // "-" replaces the pending "+"
    takeFile(w, folder.file("neg.00"));
    boxes.answer(platform::Answer::OK);
    // neg's Y is interpolated onto a's X: 1, 2, 3 at 0, 0.3, 0.6, giving -0.4, -2, -1. So Text3
    // (smallest) is -2 and Text4 (largest) is -.4.
    click(w, "Operator(4)");  // 0.6 - 1, 0 - 2, 2 - 3
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Ymin < 0");
    EXPECT_EQ(boxes.shown[0].title, "Plot impossible");
    EXPECT_EQ(boxes.shown[0].icon, platform::Icon::Information);
    // The refusal switches the scale back to linear.
    EXPECT_TRUE(child<QRadioButton>(w, "Option1")->isChecked());
    EXPECT_EQ(child<QLineEdit>(w, "Text3")->text(), "-2");
    EXPECT_EQ(child<QLineEdit>(w, "Text4")->text(), "-.399999976158142");
}

TEST(CalculatorWindow, ConstantCurveRefusedAndSaveBoxPlaced)
{
    ScriptedBoxes boxes;
    TempFolder folder;
    writeFile(folder.file("a.00"), curveText("TV0001.00 a", {1, 2}, {3, 4}, {0, 0}));
    CalculatorWindow w;
    w.move(100, 80);
    takeFile(w, folder.file("a.00"));
    click(w, "Operator(0)");
    takeFile(w, folder.file("a.00"));
    const QString before = child<QLineEdit>(w, "Text4")->text();
    boxes.answer(platform::Answer::OK);
    // Dividing the file by itself gives Y all 1. Equal extremes are refused with the same "Ymax <
    // Ymin" text.
    click(w, "Operator(4)");  // a / a: all values 1
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Ymax < Ymin");
    EXPECT_EQ(child<QLineEdit>(w, "Text4")->text(), before) << "the boxes stay";

    const std::string out = folder.file("ratio.01");
    // type() queues the text the save's input box will return, so the file goes to ratio.01 rather
    // than the offered default.
    boxes.type(out);
    click(w, "savcmd");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].title, "Sauvegarde dans le fichier:");
    // The default is the loaded file with its .00 extension raised to .01.
    EXPECT_EQ(boxes.shown[1].defaultText, folder.file("a.01"));
    const QPoint corner = w.frameGeometry().topLeft();
    // The box corner is in twips: 15 per pixel plus 500. A frame corner at x 100 gives 100 * 15 +
    // 500 = 2000.
    EXPECT_EQ(boxes.shown[1].xTwips, corner.x() * 15 + 500);
    EXPECT_EQ(boxes.shown[1].yTwips, corner.y() * 15 + 500);
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(CalculatorWindow, FileChooser)
{
    ScriptedBoxes boxes;
    TempFolder folder;
    std::filesystem::create_directory(folder.file("sub"));
    writeFile(folder.file("b.00"), "x");
    writeFile(folder.file("a.00"), "x");
    TempFolder drive;
    // The variable gives the drive list a "q:" entry whose folder is drive.path(), as the switch
    // below shows.
    ScopedEnv q("SUITE_DRIVE_Q", drive.path().c_str());
    CalculatorWindow w;
    w.setFolder(folder.path());
    auto* files = child<QListWidget>(w, "Filelistbox");
    // The subfolder is listed in Dirbox, not here, and the files come back sorted even though b.00
    // was written first.
    ASSERT_EQ(files->count(), 2);
    EXPECT_EQ(files->item(0)->text(), "a.00");
    auto* dirs = child<QListWidget>(w, "Dirbox");
    EXPECT_EQ(dirs->item(dirs->count() - 1)->text().trimmed(), "sub");
    // The current Dirbox item keeps the full folder path under Qt::UserRole.
    EXPECT_EQ(dirs->currentItem()->data(Qt::UserRole).toString().toStdString(), folder.path());

    // A single click only fills Fnamtxt; the readout stays "0." until the double click loads the
    // file.
    w.fileClicked("b.00");
    EXPECT_EQ(child<QLineEdit>(w, "Fnamtxt")->text().toStdString(), folder.file("b.00"));
    EXPECT_EQ(child<QLabel>(w, "Readout")->text(), "0.");
    w.fileDoubleClicked("a.00");
    EXPECT_EQ(child<QLabel>(w, "Readout")->text().toStdString(), folder.file("a.00"));
    EXPECT_EQ(w.calculator().state().LastEntry, "FILE");

    // A drive whose folder has gone: a message, the drive set back, the lists stay.
    auto* drives = child<QComboBox>(w, "Drivebox");
    const int here = drives->currentIndex();
    int driveQ = -1;
    for (int i = 0; i < drives->count(); ++i)
        if (drives->itemText(i).startsWith("q:")) driveQ = i;
    ASSERT_GE(driveQ, 0);
    // Removing the folder makes the q: switch fail.
    std::filesystem::remove_all(drive.path());
    boxes.answer(platform::Answer::OK);
    w.driveChanged(driveQ);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(boxes.shown[0].text.empty());
    // After the failed switch, the combo index and the current folder are both put back.
    EXPECT_EQ(drives->currentIndex(), here);
    EXPECT_EQ(w.folder(), folder.path());
    std::filesystem::create_directory(drive.path());
    w.driveChanged(driveQ);
    EXPECT_EQ(w.folder(), drive.path());
    EXPECT_EQ(drives->currentIndex(), driveQ);
}

// "Sauvegarde" onto an existing file: asked once, before the first write, and not again while the
// save keeps that name and the file is the one it wrote; a file changed by hand since is asked
// about again; a file read in this run is refused, naming it.
TEST(CalculatorWindow, TheSaveAsksOnceBeforeAnotherFileAndNeverReplacesAFileRead)
{
    ScriptedBoxes boxes;
    TempFolder folder;
    writeFile(folder.file("a.00"), curveText("TV0001.00 a", {1, 2}, {3, 4}, {0, 0}));
    const std::string peak = folder.file("gaussian_peak.txt"), read = folder.file("read.txt");
    writeFile(peak, "kept\r\n");
    writeFile(read, "kept\r\n");
    std::string bytes;
    // read.txt is read in this process, which is what makes the last step refuse to overwrite it.
    ASSERT_TRUE(common::readWholeFile(read, bytes));
    CalculatorWindow w;
    takeFile(w, folder.file("a.00"));
    click(w, "Operator(1)");  // the accumulator holds the curve
    const std::string ask = peak + " existe d\xE9j\xE0.\r\nVoulez-vous le remplacer ?";
    struct Step {
        std::string name;
        bool byHand;  // the file is (re)made by hand before the save
        std::vector<platform::Answer> answers;
        std::string shown;  // the box after the input box; empty: none
        bool written;
    };
    // The steps depend on each other in order. Yes writes; the next save to the same untouched
    // file asks nothing. A hand edit makes it ask again; the read file is refused outright.
    const Step steps[] = {
        {peak, true, {platform::Answer::No}, ask, false},
        {peak, true, {platform::Answer::Yes}, ask, true},
        {peak, false, {}, "", true},
        {peak, true, {platform::Answer::No}, ask, false},
        {read, true, {platform::Answer::OK},
         read + " a \xE9t\xE9 lu par ce programme et n'est pas remplac\xE9 : rien n'est \xE9" "crit", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const std::size_t before = boxes.shown.size();
        // The file is written by hand before bytes and identity are taken, so the checks compare
        // against the hand-made copy.
        if (s.byHand) writeFile(s.name, "kept by hand\r\n");
        const std::string bytes = testsupport::readFile(s.name);
        const auto file = common::fileIdentity(s.name);
        boxes.type(s.name);
        for (platform::Answer a : s.answers) boxes.answer(a);
        click(w, "savcmd");
        // Every save shows the input box; one more box follows only when the step expects a
        // question or refusal.
        ASSERT_EQ(boxes.shown.size(), before + (s.shown.empty() ? 1 : 2));
        if (!s.shown.empty()) {
            EXPECT_EQ(boxes.shown.back().text, s.shown);
        }
        // A save makes a new file in the old one's place.
        EXPECT_EQ(common::fileIdentity(s.name) != file, s.written);
        if (!s.written) {
            EXPECT_EQ(testsupport::readFile(s.name), bytes);
        }
    }
}
