// The example maps of examples/, read through the open dialog as the walk-through of
// docs/walkthroughs.md does: each shows the specular spot's maximum in the cell where the examples
// put it.
#include "window_fixture.h"

#include <QPlainTextEdit>
#include <QRadioButton>

using pelmoratest::MainWindow;

TEST(PelmoraExamples, EachExampleMapShowsTheSpotWhereItWasPut)
{
    struct Case {
        const char* file;
        bool duni;  // the detector file carries no size: "Duni(64x64)" is chosen for it
    };
    const Case cases[] = {{"xy0001.2d", false}, {"xy0002.xml", false}, {"xy0003.nxs", false}, {"xy0004.dat", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MainWindow w;
        testsupport::ScriptedBoxes boxes;
        w.window->Command13->click();
        pelmora::PELMORA_lecfic* dialog = w.window->openDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->Text_dir->setText(SUITE_EXAMPLES_DIR);
        dialog->Text_file->setText(c.file);
        (c.duni ? dialog->Option_duni : dialog->Option_duno)->setChecked(true);
        dialog->Command_litplot->click();
        EXPECT_TRUE(boxes.shown.empty());

        const pelmora::MapRecord& r = w.window->record();
        EXPECT_EQ(r.nx(), 64);
        EXPECT_EQ(r.ny(), 64);
        const std::string message = w.window->Text2->toPlainText().toLatin1().toStdString();
        EXPECT_NE(message.find("   en  X= 40  et Y= 24"), std::string::npos) << message;
        EXPECT_GT(r.maxCount, 4000);
        EXPECT_EQ(r.map.at(40, 24), r.maxCount);
        // The spot's cell is drawn in the top colour band, a corner of the background is not.
        EXPECT_NE(w.cellColour(40, 24), w.cellColour(5, 5));
        const pelmora::Rgb top = r.colourTable[8];
        EXPECT_EQ(w.cellColour(40, 24), QColor(top.r, top.g, top.b));
    }
}
