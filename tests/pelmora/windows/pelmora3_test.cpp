// The cut window: filling by "Coupe" and by the middle button, plots, read-outs, "Echelle
// auto", the notice, unloading, printing and both saves.
#include "window_fixture.h"

#include "pelmora/pelmora3.h"
#include "pelmora/pelmora_orc.h"
#include "pelmora/pelmora_sauve.h"
#include "platform/printer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPrinter>
#include <QRadioButton>


using namespace pelmora;
using pelmoratest::BinaryMap;
using pelmoratest::MainWindow;
using pelmoratest::text;

namespace {

// A 40 × 30 map whose cell (x, y) holds x + 100 y.
BinaryMap smallMap()
{
    // Each cell holds x + 100 y, so cell (5, 1) holds 105, (40, 1) holds 140 and (1, 30) holds
    // 3001; the read-outs and pixel probes below are worked from these values.
    BinaryMap map;
    map.nx = 40;
    map.ny = 30;
    // The explicit length keeps the title at exactly 16 characters; the saved cut's first line is
    // checked against part of it further down.
    map.title = std::string("RUN01 small cut.", 16);
    map.count = [](int x, int y) { return double(x + 100 * y); };
    return map;
}

// Every test using this fixture starts with the small map already read as "run0042.2d". The ".2d"
// ending matters: the save tests expect the proposed name to be the map's own name, together with
// the notice that it must be changed by hand.
struct CutFixture : MainWindow {
    CutFixture() { readBinary(smallMap(), "run0042.2d"); }
    // The four main-window boxes are filled in the order x low, x high, y low, y high. ("5", "40",
    // "1", "1") yields the labels "X summed 5 to 40" and "Y summed 1 to 1".
    void zone(const char* x1, const char* x2, const char* y1, const char* y2)
    {
        window->Text8->setText(x1);
        window->Text9->setText(x2);
        window->Text10->setText(y1);
        window->Text11->setText(y2);
    }
    // Dereferences the main window's pointer, so each caller first opens the cut window by "Coupe"
    // or by a middle-button drag.
    PELMORA3& cut() { return *window->cutWindow(); }
    // Turns a data point (channel, count) into the picture's own image pixel and reads its colour,
    // so a test can check what was drawn at that point.
    QColor at(platform::PictureBox* p, double x, double y) const
    {
        QPointF px = p->toPixels(x, y);
        return p->image().pixelColor(int(px.x()), int(px.y()));
    }
};

}  // namespace

TEST(Pelmora3, CoupeFillsTheWindowByteForByte)
{
    testsupport::ScriptedBoxes boxes;
    CutFixture f;
    f.zone("5", "40", "1", "1");
    f.window->Command10->click();
    ASSERT_NE(f.window->cutWindow(), nullptr);
    PELMORA3& c = f.cut();
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(c.windowTitle(), "Coupes suivant X et Y");
    EXPECT_EQ(c.Label1->text().toLatin1().toStdString(), "I(y) pour X somm\xE9 de  5 \xE0 40");
    EXPECT_EQ(c.Label2->text().toLatin1().toStdString(), "I(x) pour Y somm\xE9 de  1 \xE0 1");
    EXPECT_EQ(text(c.Text[1]), " 1");
    EXPECT_EQ(text(c.Text[2]), " 30");
    EXPECT_EQ(text(c.Text[5]), "1");
    EXPECT_EQ(text(c.Text[6]), " 40");
    EXPECT_EQ(text(c.Text[3]), "1.225E+02");   // mean of 105..140 at y = 1
    // At y = 1, I(x) runs from 101 at x = 1 up to 140 at x = 40, which gives the minimum and
    // maximum read-outs.
    EXPECT_EQ(text(c.Text[7]), "1.010E+02");
    EXPECT_EQ(text(c.Text[8]), "1.400E+02");
    // The notice stays hidden right after a fresh fill.
    EXPECT_FALSE(c.Label5->isVisible());
}

TEST(Pelmora3, MiddleButtonCutTakesTheDisplayedHighs)
{
    testsupport::ScriptedBoxes boxes;
    CutFixture f;
    // The drag starts at the high corner and ends at the low one. The recorded zone is put in
    // order, with each half-channel position taken up: 19.5 gives 20 and 9.5 gives 10.
    f.mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, 39.5, 9.5);
    f.mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, 19.5, 29.5);
    ASSERT_NE(f.window->cutWindow(), nullptr);
    EXPECT_EQ(f.window->record().cut.xmin, 20);
    EXPECT_EQ(f.window->record().cut.xmax, 40);
    EXPECT_EQ(f.window->record().cut.ymin, 10);
    EXPECT_EQ(f.window->record().cut.ymax, 30);
    // The range read-outs show the displayed span, up to 30 and 40, rather than the dragged zone.
    EXPECT_EQ(text(f.cut().Text[2]), " 30");
    EXPECT_EQ(text(f.cut().Text[6]), " 40");
    EXPECT_EQ(text(f.cut().Text[5]), " 1");
}

TEST(Pelmora3, DisplayedHighBeyondTheMapIsRefusedByThePlot)
{
    testsupport::ScriptedBoxes boxes;
    // One OK for each of the two refusals expected below.
    boxes.answer(platform::Answer::OK).answer(platform::Answer::OK);
    CutFixture f;
    f.window->Text7->setText("50");
    // 50 exceeds the map's 30 rows, so the main plot refuses it.
    f.window->Command2->click();
    // The main window's plot refuses the display first, naming the map's size.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Ymax > 30");
    EXPECT_EQ(boxes.shown[0].title, "Attention");
    // A drag then takes the high box as typed, and the cut window's plot refuses it too.
    f.mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, 3.5, 3.5);
    f.mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, 5.5, 5.5);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "Ymax > 30");
    EXPECT_EQ(boxes.shown[1].title, "Plot impossible");
}

// Zone x 10..20, y 5..15. I(y) is the mean over x = 10..20, which is 100 y + 15, so 515 at y = 5.
// I(x) is the mean over y = 5..15, which is x + 1000, so 1010 at x = 10.
TEST(Pelmora3, PlotDrawsPointsAndTheCutLines)
{
    testsupport::ScriptedBoxes boxes;
    CutFixture f;
    f.zone("10", "20", "5", "15");
    f.window->Command10->click();
    PELMORA3& c = f.cut();
    // Picture1 spans y channels 1 to 30: left 1, width 29.
    EXPECT_EQ(c.Picture1->scaleLeft(), 1);
    EXPECT_EQ(c.Picture1->scaleWidth(), 29);
    // The probes sit on the zone limits (y = 5 here, x = 10 and 20 in Picture2) but away from the
    // plotted points. They therefore hit the vertical cut lines: blue in Picture1, red in
    // Picture2.
    EXPECT_EQ(f.at(c.Picture1, 5, 800), QColor(0, 0, 255));
    EXPECT_EQ(f.at(c.Picture2, 10, 1030), QColor(255, 0, 0));
    EXPECT_EQ(f.at(c.Picture2, 20, 1005), QColor(255, 0, 0));
    // The point of channel 10 of I(y): the mean of x = 10..20 at y = 10 is 1015.
    EXPECT_EQ(f.at(c.Picture1, 10, 1015), QColor(0, 0, 0));
}

TEST(Pelmora3, NoticeAutoRangesReplotAndLogFlagKeptAfterUnload)
{
    testsupport::ScriptedBoxes boxes;
    CutFixture f;
    f.window->Command10->click();
    PELMORA3* c = &f.cut();
    // Check1 starts ticked (automatic ranges), so this first click clears it.
    c->Check1->click();   // cleared: the boxes can be edited
    EXPECT_TRUE(c->Text[4]->isEnabled());
    c->Text[4]->setText("500");
    // Editing a range box shows the notice until the next replot.
    EXPECT_TRUE(c->Label5->isVisible());
    c->Option2->click();
    // The log choice reaches the record only when the window replots, not when the option is
    // clicked.
    EXPECT_EQ(f.window->record().cutLog, 0);
    c->Command2->click();
    EXPECT_EQ(f.window->record().cutLog, 1);
    EXPECT_FALSE(c->Label5->isVisible());
    c->Check1->click();   // ticked: the full ranges, boxes disabled, no replot
    // Ticking again restores the full range without replotting. The top of I(y) over the whole map
    // is the mean at y = 30: 3000 + 20.5 = 3020.5.
    EXPECT_EQ(text(c->Text[4]), " 3020.5");
    EXPECT_FALSE(c->Text[4]->isEnabled());
    EXPECT_TRUE(c->Label5->isVisible());
    c->close();
    // The pointer is cleared only once the close has been processed, so the test polls rather than
    // checking at once.
    ASSERT_TRUE(testsupport::waitFor([&] { return f.window->cutWindow() == nullptr; }));
    f.window->Command10->click();
    ASSERT_NE(f.window->cutWindow(), nullptr);
    EXPECT_TRUE(f.cut().Option1->isChecked());
    EXPECT_EQ(f.window->record().cutLog, 1);
    // The reopened plot uses the log flag kept in the record and the top box as shown, 3.021E+03.
    // Its scale top is therefore log10(3021), not log10(3020.5).
    EXPECT_DOUBLE_EQ(f.cut().Picture1->scaleTop(), std::log10(3021.0)) << "Text4 reads 3.021E+03";
}

TEST(Pelmora3, ReadOutsAndPrint)
{
    testsupport::ScriptedBoxes boxes;
    CutFixture f;
    f.window->Command10->click();
    PELMORA3& c = f.cut();
    f.window->record().tof = {0, 10, 0};
    f.window->Check_ytdv->setChecked(true);
    platform::PictureBox* p = c.Picture1;
    // toPixels gives image coordinates; the border is added to get widget coordinates for the
    // mouse event.
    QPointF at = p->toPixels(12.2, 1500) + QPointF(p->borderPixels(), p->borderPixels());
    QMouseEvent move(QEvent::MouseMove, at, p->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p, &move);
    // The pointer at channel 12.2 reads as channel 12. The count read-out is allowed 20 either way
    // because of pixel granularity.
    EXPECT_EQ(text(c.Text[9]), " 12");
    EXPECT_NEAR(std::stod(text(c.Text[10])), 1500, 20);
    // Printing is redirected to a PDF file while this variable is set; the file's header is then
    // checked.
    testsupport::ScopedEnv pdf("SUITE_PRINT_TO_PDF", f.folder.file("cut.pdf").c_str());
    c.Command1->click();
    EXPECT_EQ(testsupport::readFile(f.folder.file("cut.pdf")).substr(0, 5), "%PDF-");
}

TEST(Pelmora3, SaveOkCancelAndFrameClose)
{
    testsupport::ScriptedBoxes boxes;
    // Three OKs: each opening of the save dialog here shows the rename notice once (Command3 once,
    // Command4 twice).
    boxes.answer(platform::Answer::OK).answer(platform::Answer::OK).answer(platform::Answer::OK);
    CutFixture f;
    f.window->record().saveFolder = f.folder.path();
    f.window->Command10->click();
    PELMORA3& c = f.cut();
    // The map path has no ".dat": the proposal must be changed by hand.
    c.Command3->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Nom du fichier \xE0 changer manuellement");
    PELMORA_sauve* dialog = f.window->saveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Sauvegarde dans un fichier");
    EXPECT_EQ(text(dialog->Text_dirsav), f.folder.path());
    dialog->Text_fisav->setText("iy.00");
    dialog->Command_oksav->click();
    std::string written = testsupport::readFile(f.folder.file("iy.00"));
    EXPECT_EQ(written.substr(0, 17), "iy.00small cut.\r\n");
    // 31 line ends: one more than the map's 30 rows.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 31);

    // Cancel writes nothing and keeps the edited folder in the box only.
    c.Command4->click();
    dialog->Text_dirsav->setText("elsewhere");
    dialog->Text_fisav->setText("ix.00");
    dialog->Command_cancelsav->click();
    EXPECT_FALSE(std::ifstream(f.folder.file("ix.00")).good());
    // Cancel leaves the record's save folder as it was. The dialog is kept, though, so the edited
    // folder reappears at the next opening.
    EXPECT_EQ(f.window->record().saveFolder, f.folder.path());
    c.Command4->click();
    EXPECT_EQ(text(dialog->Text_dirsav), "elsewhere");
    // Closed by its frame: nothing written, made anew from the save folder.
    dialog->close();
    ASSERT_TRUE(testsupport::waitFor([&] { return f.window->saveDialog() == nullptr; }));
    EXPECT_FALSE(std::ifstream(f.folder.file("ix.00")).good());
    EXPECT_EQ(boxes.shown.size(), 3u);
}

// The proposal for a ".2d" map is the map's own name: taken as it stands, or in another letter
// case, it is refused with a message naming the map, and the map stays whole.
TEST(Pelmora3, ASaveOverTheMapReadIsRefusedAndWritesNothing)
{
    testsupport::ScriptedBoxes boxes;
    // Four OKs: each of the two cases below shows two boxes, the rename notice and the refusal.
    for (int i = 0; i < 4; ++i)
        boxes.answer(platform::Answer::OK);
    CutFixture f;
    const std::string mapFile = f.folder.file("run0042.2d");
    const std::string mapBytes = testsupport::readFile(mapFile);
    f.window->record().saveFolder = f.folder.path();
    f.window->Command10->click();
    // Messages join folder and name with a backslash.
    const std::string mapPath = f.folder.path() + "\\run0042.2d";
    const std::pair<const char*, std::string> cases[] = {
        {"run0042.2d", "<" + mapPath + "> est le fichier de la carte lue : rien n'est \xE9" "crit"},
        {"RUN0042.2D", "<" + f.folder.path() + "\\RUN0042.2D> est le fichier de la carte lue <" + mapPath +
                           "> : rien n'est \xE9" "crit"}};
    for (const auto& [name, refusal] : cases) {
        const std::size_t shown = boxes.shown.size();
        f.cut().Command3->click();
        PELMORA_sauve* dialog = f.window->saveDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(text(dialog->Text_fisav), "run0042.2d");
        dialog->Text_fisav->setText(name);
        dialog->Command_oksav->click();
        ASSERT_EQ(boxes.shown.size(), shown + 2);
        EXPECT_EQ(boxes.shown[shown].text, "Nom du fichier \xE0 changer manuellement");
        EXPECT_EQ(boxes.shown[shown + 1].text, refusal);
        EXPECT_EQ(boxes.shown[shown + 1].title, "Attention");
        // The map file keeps every byte after each refused attempt.
        EXPECT_EQ(testsupport::readFile(mapFile), mapBytes);
    }
    // No separate upper-case file is created either.
    EXPECT_FALSE(std::ifstream(f.folder.file("RUN0042.2D")).good());
}

TEST(Pelmora3, UnwritableFolderShowsThePath)
{
    testsupport::ScriptedBoxes boxes;
    boxes.answer(platform::Answer::OK).answer(platform::Answer::OK);
    CutFixture f;
    // A save folder that is a file: nothing can be made inside it.
    const std::string locked = f.folder.file("locked");
    testsupport::writeFile(locked, "a file");
    f.window->record().saveFolder = locked;
    f.window->Command10->click();
    f.cut().Command3->click();
    f.window->saveDialog()->Text_fisav->setText("iy.00");
    f.window->saveDialog()->Command_oksav->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    const std::string& message = boxes.shown[1].text;
    // The message ends with the joined path, then, in parentheses, the slash-joined path and the
    // failure.
    const std::string end = "<" + locked + "\\iy.00> (" + locked + "/iy.00: folder not found)";
    ASSERT_GT(message.size(), end.size());
    EXPECT_EQ(message.substr(message.size() - end.size()), end);
}

TEST(Pelmora3, TheModelessWindowsOpenBesideTheMainWindowLeavingTheMapInSight)
{
    testsupport::ScriptedBoxes boxes;
    CutFixture f;
    f.window->move(40, 30);
    const QRect main = f.window->frameGeometry();
    f.window->Command10->click();
    f.window->Command12->click();
    for (QWidget* opened : {static_cast<QWidget*>(f.window->cutWindow()),
                            static_cast<QWidget*>(f.window->acquisitionDialog())}) {
        ASSERT_NE(opened, nullptr);
        // Each modeless window lies wholly to the right of the main frame, aligned with its top,
        // so the map stays in sight.
        EXPECT_FALSE(opened->frameGeometry().intersects(main)) << opened->objectName().toStdString();
        EXPECT_GT(opened->frameGeometry().left(), main.right()) << opened->objectName().toStdString();
        EXPECT_EQ(opened->frameGeometry().top(), main.top()) << opened->objectName().toStdString();
    }
    // Closed and made anew by the next cut, the cut window opens beside the main window again.
    f.window->cutWindow()->close();
    ASSERT_TRUE(testsupport::waitFor([&] { return f.window->cutWindow() == nullptr; }));
    f.window->Command10->click();
    ASSERT_NE(f.window->cutWindow(), nullptr);
    EXPECT_FALSE(f.window->cutWindow()->frameGeometry().intersects(main));
}

// Clearing the cut pictures before any cut must not create the cut window as a side effect.
TEST(Pelmora3, AcquisitionClearingDoesNothingBeforeTheWindowExists)
{
    testsupport::ScriptedBoxes boxes;
    CutFixture f;
    f.window->clearCutPictures();
    EXPECT_EQ(f.window->cutWindow(), nullptr);
}

namespace {

// The walk-through with the example maps copied into the working folder: xy0001.2d read, then
// xy0004.dat (Duni), and "Coupe".
struct TwoMapsRead : MainWindow {
    // Copies the example maps into the working folder and keeps the first map's bytes for later
    // comparison. It then reads both maps (the ".2d" with Duno, the ".dat" with Duni), points
    // saves at the folder and opens the cut window.
    TwoMapsRead()
    {
        for (const char* name : {"xy0001.2d", "xy0004.dat"})
            testsupport::writeFile(folder.file(name), testsupport::readFile(std::string(SUITE_EXAMPLES_DIR) + "/" + name));
        firstMap = testsupport::readFile(folder.file("xy0001.2d"));
        read("xy0001.2d", false);
        read("xy0004.dat", true);
        window->record().saveFolder = folder.path();
        window->Command10->click();
    }
    // Each read goes through the open dialog: folder, name, the option chosen by duni, then "lit
    // et plot".
    void read(const char* name, bool duni)
    {
        window->Command13->click();
        pelmora::PELMORA_lecfic* dialog = window->openDialog();
        dialog->Text_dir->setText(QString::fromStdString(folder.path()));
        dialog->Text_file->setText(name);
        (duni ? dialog->Option_duni : dialog->Option_duno)->setChecked(true);
        dialog->Command_litplot->click();
    }
    PELMORA3& cut() { return *window->cutWindow(); }
    std::string firstMap;
};

}  // namespace

// The upper "Sauve" named as the map read first, or as any other existing file: the map is
// refused, naming it; another file is replaced only after "Oui".
TEST(Pelmora3, ACutSaveNeverReplacesAMapReadEarlierAndAsksBeforeAnotherFile)
{
    testsupport::ScriptedBoxes boxes;
    TwoMapsRead f;
    testsupport::writeFile(f.folder.file("earlier.00"), "earlier cut\r\n");
    const std::string folder = f.folder.path();
    struct Case {
        const char* name;
        platform::Answer answer;
        std::string shown;
        std::string earlierAfter;  // earlier.00 afterwards
    };
    // An empty earlierAfter means the content is checked only after the loop.
    const Case cases[] = {
        {"xy0001.2d", platform::Answer::OK,
         "<" + folder + "\\xy0001.2d> a \xE9t\xE9 lu par ce programme et n'est pas remplac\xE9 : rien n'est \xE9" "crit",
         "earlier cut\r\n"},
        {"earlier.00", platform::Answer::No, "<" + folder + "\\earlier.00> existe d\xE9j\xE0.\r\nVoulez-vous le remplacer ?",
         "earlier cut\r\n"},
        {"earlier.00", platform::Answer::Yes, "<" + folder + "\\earlier.00> existe d\xE9j\xE0.\r\nVoulez-vous le remplacer ?",
         ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t shown = boxes.shown.size();
        // The scripted answer for this case's single box is queued before the click.
        boxes.answer(c.answer);
        f.cut().Command3->click();
        PELMORA_sauve* dialog = f.window->saveDialog();
        ASSERT_NE(dialog, nullptr);
        // The proposal comes from the last map read, ".dat" becoming ".00". No rename notice
        // appears, so each case shows exactly one box.
        EXPECT_EQ(text(dialog->Text_fisav), "xy0004.00");
        dialog->Text_fisav->setText(c.name);
        dialog->Command_oksav->click();
        ASSERT_EQ(boxes.shown.size(), shown + 1);
        EXPECT_EQ(boxes.shown[shown].text, c.shown);
        // The map read first stays intact in every case, including the refusal.
        EXPECT_EQ(testsupport::readFile(f.folder.file("xy0001.2d")), f.firstMap);
        if (!c.earlierAfter.empty()) {
            EXPECT_EQ(testsupport::readFile(f.folder.file("earlier.00")), c.earlierAfter);
        }
    }
    // After "Yes", earlier.00 is replaced by the cut, whose first line begins with the file name.
    EXPECT_EQ(testsupport::readFile(f.folder.file("earlier.00")).substr(0, 10), "earlier.00");
}

// "Print to File" onto a map read in this run, from the main window and from the cut window.
TEST(Pelmora3, PrintToFileOntoAMapReadIsRefused)
{
    testsupport::ScriptedBoxes boxes;
    TwoMapsRead f;
    // Unsetting the redirect makes printing go through the print dialog hook below.
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", nullptr);
    const std::string detector = testsupport::readFile(f.folder.file("xy0004.dat"));
    for (const char* map : {"xy0001.2d", "xy0004.dat"}) {
        // The hook stands in for the print dialog and aims PDF output at the map file.
        platform::setPrintDialogHook([&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(f.folder.file(map)));
            return true;
        });
        for (QPushButton* print : {f.window->Command5, static_cast<QPushButton*>(f.cut().Command1)}) {
            boxes.answer(platform::Answer::OK);
            print->click();
            ASSERT_FALSE(boxes.shown.empty());
            EXPECT_EQ(boxes.shown.back().text, f.folder.file(map) + " a \xE9t\xE9 lu par ce programme et n'est pas remplac\xE9 : rien n'est \xE9" "crit");
        }
        // The hook is reset so that later prints use the real dialog.
        platform::setPrintDialogHook(nullptr);
    }
    // Four refusals: two maps times two print buttons, with nothing written.
    EXPECT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(testsupport::readFile(f.folder.file("xy0001.2d")), f.firstMap);
    EXPECT_EQ(testsupport::readFile(f.folder.file("xy0004.dat")), detector);
}
