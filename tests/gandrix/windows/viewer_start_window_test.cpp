// Start-up of the plot viewer: captions, the default plot configuration, the file of the
// command line, a second viewer.
#include <gtest/gtest.h>

#include <QLocalServer>
#include <QTimer>

#include <filesystem>

#include "common/numtext.h"
#include "platform/flex_grid.h"
#include "platform/picture_box.h"
#include "viewer_fixture.h"

using namespace viewertest;
using testsupport::readFile;
using testsupport::writeFile;

TEST(ViewerStart, LocalFolderShowsCaptionsAndRestoresGandriPar)
{
    ViewerTest v;
    gandrix::DataSet a = windowSet(1, "c:\\data\\tv1234.00");
    gandrix::DataSet b = windowSet(3, "c:\\data\\tv1235.00");
    b.LogY = 1;
    b.Symbol = 3;
    b.SymbolSize = 40;
    writeFile(v.work + "/gandri.par", configText({a, b}, false));
    writeFile(v.work + "/refconfig.par", "first\r\nsecond\r\n");
    testsupport::ScriptedBoxes boxes;
    ASSERT_TRUE(v.start());

    EXPECT_EQ(v.form->windowTitle(), "MIRVAL-1 PV3 DV2");
    EXPECT_EQ(v.graph().windowTitle(), "GANDRIX-Courbes-1");
    EXPECT_FALSE(v.form->secondInstance());
    EXPECT_EQ(v.state().WorkingFolder, v.work);
    auto* list = v.find<QListWidget>("List1");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), " 2");
    EXPECT_EQ(v.state().SetCount, 2);
    EXPECT_EQ(v.state().CurrentSet, 1);
    EXPECT_EQ(v.text("fnomtxt"), "c:\\data\\tv1234.00");
    EXPECT_FALSE(v.find<QCheckBox>("Maxchk")->isChecked());
    EXPECT_TRUE(v.box("Xmintxt")->isEnabled());
    EXPECT_EQ(v.state().set(2).SymbolSize, 40);
    EXPECT_EQ(v.form->configTitles()[0], "first");
    EXPECT_EQ(v.form->configTitles()[2], "Config 3");

    v.selectListPosition(1);
    EXPECT_EQ(v.state().CurrentSet, 2);
    EXPECT_EQ(v.text("fnomtxt"), "c:\\data\\tv1235.00");
    EXPECT_TRUE(v.find<QCheckBox>("Chklgy")->isChecked());
    EXPECT_EQ(v.find<QComboBox>("Combo2")->currentIndex(), 2);
    EXPECT_EQ(v.text("Text1"), " 40");
}

TEST(ViewerStart, WithoutGandriParOneSetWithTheInitialTexts)
{
    ViewerTest v;
    testsupport::ScriptedBoxes boxes;
    ASSERT_TRUE(v.start());
    auto* list = v.find<QListWidget>("List1");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "1");
    EXPECT_EQ(v.state().SetCount, 1);
    EXPECT_EQ(v.state().set(1).FileName, "m:\\data\\tv9999.00");
    EXPECT_EQ(v.state().set(1).XMult, 1.0f);
    EXPECT_TRUE(std::filesystem::exists(v.work + "/refconfig.par"));
    // Before any plot, the controls show what the design gives.
    EXPECT_EQ(v.find<QComboBox>("Drawlbo")->currentText(), "Solid");
    EXPECT_EQ(v.find<QComboBox>("Combo2")->count(), 10);
    EXPECT_TRUE(v.button("Command3")->isHidden());
    EXPECT_TRUE(v.box("Plnktxt")->isHidden());
    EXPECT_EQ(v.text("Plnktxt"), "Text1");
}

TEST(ViewerStart, CommandLineFileIsPlottedWithAutoScales)
{
    ViewerTest v;
    gandrix::DataSet red = windowSet(2);
    red.Symbol = 1;  // "+"
    writeFile(v.work + "/gandri.par", configText({red, windowSet(3)}, false));
    const std::string file = v.work + "/peak.txt";
    writePeak(file, "TV0002.01 test peak");
    testsupport::ScriptedBoxes boxes;
    ASSERT_TRUE(v.start(file));

    EXPECT_EQ(v.state().SetCount, 1);
    EXPECT_EQ(v.state().set(1).FileName, file);
    EXPECT_TRUE(v.find<QCheckBox>("Maxchk")->isChecked());
    auto* legend = v.find<platform::FlexGrid>("MSFlexGrid1");
    EXPECT_EQ(legend->textMatrix(1, 0), "red");
    EXPECT_EQ(legend->textMatrix(1, 1), "+");
    EXPECT_EQ(legend->textMatrix(1, 2), "TV0002.01 test peak");
    EXPECT_EQ(legend->textMatrix(2, 0), "2 Red     ");
    // Extents of the set and automatic limits.
    EXPECT_EQ(v.state().extents.ExtXmin, 0.0f);
    EXPECT_EQ(v.state().extents.ExtXmax, 40.0f);
    EXPECT_EQ(v.text("Xmaxtxt"), "4.0000E+01");
    EXPECT_EQ(v.text("xgritxt"), " 8");
    EXPECT_GT(countColour(v.find<platform::PictureBox>("Cmaxpic")->image(), QColor(0, 0, 255)), 50);
    EXPECT_FALSE(v.state().GraphClear);
    EXPECT_FALSE(v.state().AxesNeeded);
    // The curve is drawn in the set's colour.
    EXPECT_GT(countColour(v.graph().graphBox()->image(), QColor(255, 0, 0)), 100);
    EXPECT_TRUE(v.form->focusTimer()->isActive());
    EXPECT_EQ(v.form->focusTimer()->interval(), 500);
    // "Replot all" rewrote gandri.par with this one set.
    std::string par = readFile(v.work + "/gandri.par");
    EXPECT_EQ(par.substr(0, 5), " 1 \r\n");
    EXPECT_NE(par.find(file), std::string::npos);
}

TEST(ViewerStart, UnreadableCommandLineFileKeepsItsName)
{
    ViewerTest v;
    testsupport::ScriptedBoxes boxes;
    boxes.answer(platform::Answer::OK);
    ASSERT_TRUE(v.start(v.work + "/missing.txt"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("missing.txt"), std::string::npos);
    EXPECT_EQ(v.state().set(1).FileName, v.work + "/missing.txt");
    EXPECT_TRUE(v.state().GraphClear);
}

TEST(ViewerStart, SecondViewerFindsTheFirstByItsLinkSocket)
{
    ViewerTest v;
    std::filesystem::create_directories(v.temp.file("run/suite-link"));
    std::filesystem::permissions(v.temp.file("run/suite-link"), std::filesystem::perms::owner_all);
    QLocalServer first;
    ASSERT_TRUE(first.listen(QString::fromStdString(v.temp.file("run/suite-link/gandrix"))));
    writeFile(v.work + "/gandri.par", configText({windowSet(1)}));
    writeFile(v.work + "/gandra.par", configText({windowSet(1), windowSet(2), windowSet(4)}));
    testsupport::ScriptedBoxes boxes;
    ASSERT_TRUE(v.start());
    EXPECT_TRUE(v.form->secondInstance());
    EXPECT_EQ(v.form->windowTitle(), "MIRVAL-2 PV3 DV2");
    EXPECT_EQ(v.graph().windowTitle(), "GANDRIX-Courbes-2");
    EXPECT_EQ(v.find<QListWidget>("List1")->count(), 3);
    // Its "Replot all" writes the first viewer's file.
    boxes.answer(platform::Answer::OK).answer(platform::Answer::OK).answer(platform::Answer::OK);
    v.click("Command6");
    EXPECT_EQ(readFile(v.work + "/gandri.par").substr(0, 5), " 3 \r\n");
    EXPECT_EQ(readFile(v.work + "/gandra.par").substr(0, 5), " 3 \r\n");
}

TEST(ViewerStart, EitherWindowClosingEndsTheProgram)
{
    ViewerTest v;
    testsupport::ScriptedBoxes boxes;
    ASSERT_TRUE(v.start());
    v.form->show();
    EXPECT_TRUE(v.graph().isVisible());
    v.graph().close();
    EXPECT_EQ(v.endCalls, 1);
    v.form->show();
    v.form->close();
    EXPECT_EQ(v.endCalls, 2);
}
