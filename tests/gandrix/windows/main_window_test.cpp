// The main window: storing and showing sets, adding and suppressing them, the symbol size box.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "platform/up_down.h"
#include "viewer_fixture.h"

using namespace viewertest;

namespace {

// Tests the main window's set editor by typing into its boxes and clicking its buttons, then
// reading the stored sets in the viewer state and the List1 list. The viewer starts with no
// gandri.par, which gives one set. Entcmd adds a set, Command1 suppresses the selected one and
// Anncmd suppresses all. Any message box is recorded by the scripted boxes, which receive their
// answers before the click that shows one.
struct MainWindow : ::testing::Test {
    ViewerTest v;
    std::unique_ptr<testsupport::ScriptedBoxes> boxes;
    void SetUp() override
    {
        boxes = std::make_unique<testsupport::ScriptedBoxes>();
        ASSERT_TRUE(v.start());
    }
    QListWidget* list() { return v.find<QListWidget>("List1"); }
};

}  // namespace

TEST_F(MainWindow, EveryEditIsStoredIntoTheCurrentSet)
{
    v.type("fmulxtxt", "2.5");
    v.type("decytxt", "1,5");  // the comma ends the number
    v.find<QCheckBox>("Chklgx")->setChecked(true);
    v.find<QComboBox>("Drawlbo")->setCurrentIndex(2);
    v.find<QComboBox>("Combo1")->setCurrentIndex(3);
    // Colour entry 4 is stored as ColourIndex 5, one above the combo index, and the colour is
    // taken from ColourTable at that index.
    v.find<QComboBox>("Combo2")->setCurrentIndex(4);
    v.find<QCheckBox>("berchk")->setChecked(true);
    const gandrix::DataSet& s = v.state().set(1);
    EXPECT_EQ(s.XMult, 2.5f);
    EXPECT_EQ(s.Dy, 1.0f);
    EXPECT_EQ(s.LogX, 1);
    EXPECT_EQ(s.Style, 2);
    EXPECT_EQ(s.Symbol, 3);
    EXPECT_EQ(s.ColourIndex, 5);
    EXPECT_EQ(s.Colour, gandrix::ColourTable[5]);
    EXPECT_EQ(s.Bars, 1);
}

TEST_F(MainWindow, AngleShownOnlyForTheSinusAbscissaAndKeptUnderX)
{
    auto* akopt = v.find<QRadioButton>("Akopt");
    auto* axopt = v.find<QRadioButton>("Axopt");
    akopt->setChecked(true);
    EXPECT_FALSE(v.box("tettxt")->isHidden());
    v.type("tettxt", "1.2");
    // XKind is 1 for the sinus abscissa and 0 for X; Theta survives the switch to X and is shown
    // again when the sinus abscissa returns.
    EXPECT_EQ(v.state().set(1).XKind, 1);
    EXPECT_EQ(v.state().set(1).Theta, 1.2f);
    axopt->setChecked(true);
    EXPECT_TRUE(v.box("tettxt")->isHidden());
    EXPECT_EQ(v.state().set(1).XKind, 0);
    EXPECT_EQ(v.state().set(1).Theta, 1.2f);
    akopt->setChecked(true);
    EXPECT_EQ(v.text("tettxt"), "1.2");
}

TEST_F(MainWindow, AddingTenSetsThenTheEleventhIsRefused)
{
    // Nine clicks add sets 2 to 10, each given the colour index of its own number.
    for (int k = 2; k <= 10; ++k) v.click("Entcmd");
    ASSERT_EQ(list()->count(), 10);
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(v.state().set(k).ColourIndex, k);
        // The first item is the "1" a start without gandri.par gives; added sets read " k".
        EXPECT_EQ(list()->item(k - 1)->text().toStdString(), (k == 1 ? "" : " ") + std::to_string(k));
    }
    EXPECT_EQ(v.state().CurrentSet, 10);
    boxes->answer(platform::Answer::OK);
    // The eleventh add shows the limit message but leaves the button enabled.
    v.click("Entcmd");
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, " no more than  10 curves");
    EXPECT_TRUE(v.button("Entcmd")->isEnabled());
    // Suppressing set 5 frees a place, so the add succeeds and the count is back to 10.
    list()->setCurrentRow(4);
    v.click("Command1");
    v.click("Entcmd");
    EXPECT_EQ(v.state().SetCount, 10);
}

TEST_F(MainWindow, SuppressingASetMovesTheLaterOnesDown)
{
    // Sets 2 to 4 get the files file2 to file4 and symbol sizes 22 to 24.
    for (int k = 2; k <= 4; ++k) {
        v.click("Entcmd");
        v.type("fnomtxt", "file" + std::to_string(k));
        v.type("Text1", std::to_string(20 + k));
    }
    list()->setCurrentRow(1);
    // Suppressing set 2 moves sets 3 and 4 down one place with their files, sizes and colour
    // indexes. The old set 4 becomes undefined, and the list is renumbered so its last item reads
    // " 3".
    v.click("Command1");
    EXPECT_EQ(v.state().SetCount, 3);
    ASSERT_EQ(list()->count(), 3);
    EXPECT_EQ(list()->item(2)->text(), " 3");
    EXPECT_EQ(v.state().set(2).FileName, "file3");
    EXPECT_EQ(v.state().set(2).SymbolSize, 23);
    EXPECT_EQ(v.state().set(3).FileName, "file4");
    EXPECT_EQ(v.state().set(3).ColourIndex, 4);
    EXPECT_EQ(v.state().set(4).Defined, 0);
    EXPECT_EQ(v.state().CurrentSet, 2);
    EXPECT_EQ(v.text("fnomtxt"), "file3");
    // The last set of the list: the new last set is shown.
    list()->setCurrentRow(2);
    v.click("Command1");
    // Removing the last of three sets leaves set 2 current and row 1 selected.
    EXPECT_EQ(v.state().CurrentSet, 2);
    EXPECT_EQ(list()->currentRow(), 1);
    // The only set stays.
    list()->setCurrentRow(0);
    v.click("Command1");
    // Two suppressions starting from two sets: the second one leaves the only remaining set in
    // place.
    v.click("Command1");
    EXPECT_EQ(v.state().SetCount, 1);
}

TEST_F(MainWindow, SuppresAllKeepsTheSettingsShown)
{
    v.click("Entcmd");
    v.click("Entcmd");
    v.type("fnomtxt", "third");
    v.type("fmulytxt", "7");
    // Suppress all keeps the current set's values as set 1, including its colour index of 3.
    v.click("Anncmd");
    EXPECT_EQ(v.state().SetCount, 1);
    EXPECT_EQ(list()->count(), 1);
    EXPECT_EQ(v.state().set(1).FileName, "third");
    EXPECT_EQ(v.state().set(1).YMult, 7.0f);
    EXPECT_EQ(v.state().set(1).ColourIndex, 3);
    EXPECT_EQ(v.state().set(2).Defined, 0);
}

// The symbol size box keeps what is typed, with no message while typing; the arrows step within
// 10 to 200.
TEST_F(MainWindow, SymbolSizeBoxKeepsWhatIsTyped)
{
    struct Case {
        const char* typed;
        int stored;
    } cases[] = {{"250", 250}, {"5", 5}, {"-3", -3}, {"abc", 0}, {"40", 40}};
    for (const auto& c : cases) {
        v.type("Text1", c.typed);
        EXPECT_EQ(v.text("Text1"), c.typed);
        EXPECT_EQ(v.state().set(1).SymbolSize, c.stored);
    }
    auto* upDown = v.find<platform::UpDown>("UpDown1");
    v.type("Text1", "25");
    // The arrows step by 5 and stay within 10 to 200: 25 gives " 30", 197 + 5 stops at 200 and 12
    // - 5 stops at 10.
    emit upDown->UpClick();
    EXPECT_EQ(v.text("Text1"), " 30");
    v.type("Text1", "197");
    emit upDown->UpClick();
    EXPECT_EQ(v.text("Text1"), "200");
    v.type("Text1", "12");
    emit upDown->DownClick();
    EXPECT_EQ(v.text("Text1"), "10");
    EXPECT_EQ(v.state().set(1).SymbolSize, 10);
    // From "abc", stored as 0, an up step ends at the lower bound of 10.
    v.type("Text1", "abc");
    emit upDown->UpClick();
    EXPECT_EQ(v.text("Text1"), " 10");
    EXPECT_TRUE(boxes->shown.empty());
}

// A number beyond single precision in a set box stays as typed, with no message while typing; the
// set keeps it, shows it again, and is refused when it is drawn (graph window tests).
TEST_F(MainWindow, NumberBeyondSinglePrecisionStaysAsTyped)
{
    v.type("fmulxtxt", "3");
    // 1e39 is beyond single precision, so XMult keeps the earlier 3 and the text is held in the
    // set's Untyped slot for XMult.
    v.type("fmulxtxt", "1e39");
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_EQ(v.state().set(1).XMult, 3.0f);
    EXPECT_EQ(v.text("fmulxtxt"), "1e39");
    EXPECT_EQ(v.state().set(1).Untyped[static_cast<std::size_t>(gandrix::NumberBox::XMult)], std::optional<std::string>("1e39"));
    // Storing another box leaves the untyped text on screen.
    v.type("decxtxt", "2");
    EXPECT_EQ(v.state().set(1).Dx, 2.0f);
    EXPECT_EQ(v.text("fmulxtxt"), "1e39");
}

TEST_F(MainWindow, HelpOnTheLineAndSymbolLabels)
{
    // Two OKs are queued, one for each label's help box.
    boxes->answer(platform::Answer::OK).answer(platform::Answer::OK);
    QTest::mouseClick(v.find<QLabel>("Drawlab"), Qt::LeftButton);
    QTest::mouseClick(v.find<QLabel>("Symblab"), Qt::LeftButton);
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[0].text, "invisible : only points are drawn with selected symbol");
    EXPECT_EQ(boxes->shown[1].text,
              "Symbol to plot dots : c square, o circle, + ,- ,x \r\nsymbol written near file nameon the graph "
              "can be :b for error bars, i invisible dots");
}
