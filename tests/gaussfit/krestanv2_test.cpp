// The Gaussian fit window: its controls, start-up, the request written and read back around a
// fit through a stand-in library (and once through the real one), the count rule, the lists'
// clicks, the refusals and the failures.
#include "gaussfit/krestanv2.h"

#include "box_script_guard.h"
#include "platform/system.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cmath>
#include <filesystem>

#include "common/file_io.h"
#include "common/number_reading.h"

using namespace gaussfit;
using platform::Answer;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const std::string kTwoGaussians =
    "c:\\data\\tv4525.03\r\nc:\\data\\tv4525.04\r\n1.5\r\n8\r\n12.5\r\n 1 \r\n-0.1\r\n 0 \r\n2\r\n"
    "3\r\nF\r\n100\r\nL\r\n1\r\nL\r\n6.5\r\nL\r\n50\r\nf\r\n1.5\r\nL\r\n";

// What the stand-in library writes back.
const std::string kFitted =
    "c:\\data\\tv4525.03" + std::string(63, ' ') + "\r\n" + "c:\\data\\tv4525.04" + std::string(63, ' ') +
    "\r\n"
    "  1.5000    \r\n  8.0000    \r\n  12.346    \r\n 1\r\n-0.98765E-01\r\n 0\r\n 2\r\n"
    "  3.0100    \r\nF\r\n  99.500    \r\nL\r\n  1.0200    \r\nL\r\n"
    "  6.4900    \r\nL\r\n  50.500    \r\nf\r\n  1.4800    \r\nL\r\n";

struct WindowFixture {
    explicit WindowFixture(const std::string& request, const std::string& library = GAUSSFIT_TEST_KRESTANF)
    {
        if (!request.empty()) writeFile(folder.file("krestanv.par"), request);
        window = std::make_unique<Krestanv2>(folder.path(), library);
        window->endProgram = [this] { ++ended; };
    }
    ~WindowFixture() { platform::changeDirectory(previous); }
    int calls() const
    {
        if (!std::filesystem::exists(folder.file("krestanf_calls.txt"))) return 0;
        std::string all = readFile(folder.file("krestanf_calls.txt"));
        return static_cast<int>(std::count(all.begin(), all.end(), '\n'));
    }
    std::string received() const { return readFile(folder.file("krestanf_received.txt")); }
    std::string previous = platform::currentDirectory();
    testsupport::TempFolder folder;
    std::unique_ptr<Krestanv2> window;
    int ended = 0;
};

std::vector<std::string> rows(const QListWidget* list)
{
    std::vector<std::string> texts;
    for (int r = 0; r < list->count(); ++r) texts.push_back(list->item(r)->text().toStdString());
    return texts;
}

using Rows = std::vector<std::string>;

// A request whose count is a quoted line end, as a damaged krestanv.par holds it.
const std::string kCountLineEnd =
    "c:\\data\\tv4525.03\r\nc:\\data\\tv4525.04\r\n0.0\r\n25.0\r\n0.0\r\n 0 \r\n0.0\r\n 0 \r\n\"\n\"\r\n"
    "1\r\nL\r\n1\r\nL\r\n1\r\nL\r\n";

void clickRow(QListWidget* list, int row)
{
    QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

}  // namespace

TEST(GaussFitWindow, ControlsAndStartUp)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(kTwoGaussians);
    Krestanv2& w = *f.window;
    EXPECT_EQ(w.windowTitle(), "Fit Gaussien PV2 DV2");
    for (const char* name :
         {"Text2", "Etiquette1", "Texte1", "Etiquette10", "Texte7", "Etiquette6", "Texte4", "Etiquette7", "Texte5",
          "Frame1", "Etiquette4", "Texte2", "Check2", "Etiquette5", "Texte3", "Check3", "Etiquette8", "Texte6",
          "Liste1", "List1", "Liste2", "List2", "Liste3", "List3", "Cadre1", "Option2", "Option1", "Commande2",
          "Command1", "Label1", "Etiquette2"})
        EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(w.Text2->text(), QString::fromUtf8("Fit d'un spectre expérimental, ou une partie, par un bruit de fond "
                                                 "linéaire et jusqu'à 5 gaussiennes"));
    EXPECT_EQ(w.Etiquette1->text(), QString::fromUtf8("Fichier à fitter :"));
    EXPECT_EQ(w.Etiquette10->text(), QString::fromUtf8("Résultat dans:"));
    EXPECT_EQ(w.Etiquette6->text(), "Fit de:");
    EXPECT_EQ(w.Etiquette7->text(), QString::fromUtf8("jusqu'à :"));
    EXPECT_EQ(w.Frame1->title(), "Background: a+b*x");
    EXPECT_EQ(w.Etiquette4->text(), "a=");
    EXPECT_EQ(w.Etiquette5->text(), "b=");
    EXPECT_EQ(w.Check2->text(), "Fixe");
    EXPECT_EQ(w.Check3->text(), "Fixe");
    EXPECT_EQ(w.Etiquette8->text(), "Nb de gaussiennes:");
    EXPECT_EQ(w.Option2->text(), "Valeurs finales");
    EXPECT_EQ(w.Option1->text(), "Valeurs initiales");
    EXPECT_TRUE(w.Option2->isChecked());
    EXPECT_EQ(w.Commande2->text(), "Fit");
    EXPECT_EQ(w.Command1->text(), "Exit");
    // The report's real name: on Linux "krestanv.out" would name a file that does not exist.
    EXPECT_EQ(w.Label1->text(), QString::fromUtf8("(Résultats détaillés dans krestanv.OUT)"));
    EXPECT_EQ(w.Etiquette2->text(), "Fit en cours");
    EXPECT_TRUE(w.Etiquette2->isHidden());

    // The whole window from the file.
    EXPECT_EQ(w.Texte4->text(), "1.5");
    EXPECT_EQ(w.Texte2->text(), "12.5");
    EXPECT_TRUE(w.Check2->isChecked());
    EXPECT_EQ(w.Texte6->text(), "2");
    EXPECT_EQ(rows(w.Liste1), (Rows{"Position", "3", "6.5"}));
    EXPECT_EQ(rows(w.List1), (Rows{"F/L", "F", "L"}));
    EXPECT_EQ(rows(w.Liste2), (Rows{"Hauteur", "100", "50"}));
    EXPECT_EQ(rows(w.List2), (Rows{"F/L", "L", "f"}));
    EXPECT_EQ(rows(w.Liste3), (Rows{"Largeur (1/2H)", "1", "1.5"}));
    EXPECT_EQ(rows(w.List3), (Rows{"F/L", "L", "L"}));
    // ParInit from what the window shows: 3i position, 3i + 1 height, 3i + 2 width.
    const InitialValues& init = w.state().parInit;
    EXPECT_EQ(init[1], 12.5f);
    EXPECT_EQ(init[2], -0.1f);
    EXPECT_EQ(init[6], 6.5f);
    EXPECT_EQ(init[7], 50.0f);
    EXPECT_EQ(init[8], 1.5f);
    EXPECT_EQ(w.state().repDepart, f.folder.path());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(GaussFitWindow, NoFileAtStartShowsTheDesignAndTellsIt)
{
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    WindowFixture f("");
    Krestanv2& w = *f.window;
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(f.folder.file("krestanv.par")), std::string::npos);
    EXPECT_EQ(w.Texte1->text(), "c:\\data\\tv4525.03");
    EXPECT_EQ(w.Texte7->text(), "c:\\data\\tv4525.04");
    EXPECT_EQ(w.Texte4->text(), "0.0");
    EXPECT_EQ(w.Texte5->text(), "25.0");
    EXPECT_EQ(w.Texte6->text(), "1");
    EXPECT_EQ(rows(w.Liste1), (Rows{"Position", "1"}));
    EXPECT_EQ(rows(w.List3), (Rows{"F/L", "L"}));

    // A fit from the design window writes the installed design file.
    w.fit();
    EXPECT_EQ(f.received(), readFile(GAUSSFIT_DESIGN_PARAMETERS));
}

TEST(GaussFitWindow, AShortFileKeepsWhatWasRead)
{
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    WindowFixture f("d.txt\r\nr.txt\r\n3\r\n");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("incomplet"), std::string::npos);
    EXPECT_EQ(f.window->Texte1->text(), "d.txt");
    EXPECT_EQ(f.window->Texte4->text(), "3");
    EXPECT_EQ(f.window->Texte5->text(), "25.0");
}

// A file holding six Gaussians is refused when read: the message names the file and the item,
// and the window is as it is without a file.
TEST(GaussFitWindow, SixGaussiansAreRefusedAndTheWindowIsAsWithoutAFile)
{
    std::string six = kTwoGaussians;
    six.replace(six.find("\r\n2\r\n3\r\nF"), 5, "\r\n6\r\n");
    for (int i = 0; i < 4; ++i) six += "7\r\nL\r\n8\r\nL\r\n9\r\nL\r\n";
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    boxes.answer(Answer::OK);
    WindowFixture noFile("");
    WindowFixture f(six);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_NE(boxes.shown[1].text.find(f.folder.file("krestanv.par")), std::string::npos);
    EXPECT_NE(boxes.shown[1].text.find("9 (nombre de gaussiennes) vaut \xab 6 \xbb"), std::string::npos);
    Krestanv2& w = *f.window;
    Krestanv2& design = *noFile.window;
    for (auto box : {&Krestanv2::Texte1, &Krestanv2::Texte7, &Krestanv2::Texte4, &Krestanv2::Texte5,
                     &Krestanv2::Texte2, &Krestanv2::Texte3, &Krestanv2::Texte6})
        EXPECT_EQ((w.*box)->text(), (design.*box)->text());
    EXPECT_EQ(w.Check2->checkState(), design.Check2->checkState());
    EXPECT_EQ(w.Check3->checkState(), design.Check3->checkState());
    for (auto list : {&Krestanv2::Liste1, &Krestanv2::List1, &Krestanv2::Liste2, &Krestanv2::List2,
                      &Krestanv2::Liste3, &Krestanv2::List3})
        EXPECT_EQ(rows(w.*list), rows(design.*list));
    EXPECT_EQ(w.state().parInit, design.state().parInit);
    EXPECT_EQ(readFile(f.folder.file("krestanv.par")), six);
}

TEST(GaussFitWindow, AGreyCheckBoxFromTheFileTurnsPlainWhenClicked)
{
    testsupport::ScriptedBoxes boxes;
    std::string request = kTwoGaussians;
    request.replace(request.find(" 1 "), 3, " 2 ");   // a fixed: 2, grey
    WindowFixture f(request);
    Krestanv2& w = *f.window;
    EXPECT_EQ(w.Check2->checkState(), Qt::PartiallyChecked);
    // The user's clicks give checked or not, never grey again.
    for (Qt::CheckState expected : {Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked}) {
        w.Check2->click();
        EXPECT_EQ(w.Check2->checkState(), expected);
    }
    EXPECT_EQ(w.Check3->checkState(), Qt::Unchecked);
    w.Check3->click();
    w.Check3->click();
    EXPECT_EQ(w.Check3->checkState(), Qt::Unchecked);
}

TEST(GaussFitWindow, AFitWritesCallsAndReadsBack)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(kTwoGaussians);
    writeFile(f.folder.file("krestanf_result.txt"), kFitted);
    Krestanv2& w = *f.window;
    QTest::mouseClick(w.Commande2, Qt::LeftButton);
    EXPECT_EQ(f.calls(), 1);
    EXPECT_EQ(f.received(), kTwoGaussians);
    EXPECT_EQ(platform::currentDirectory(), f.folder.path());
    EXPECT_TRUE(w.Etiquette2->isHidden());
    // Final values: the rewritten file.
    EXPECT_EQ(w.Texte2->text(), "12.346");
    EXPECT_EQ(w.Texte3->text(), "-0.98765E-01");
    EXPECT_EQ(rows(w.Liste1), (Rows{"Position", "3.0100", "6.4900"}));
    EXPECT_EQ(rows(w.List2), (Rows{"F/L", "L", "f"}));
    EXPECT_EQ(rows(w.Liste3), (Rows{"Largeur (1/2H)", "1.0200", "1.4800"}));

    // Initial values: what the fit started from, as general texts; the flags stay.
    QTest::mouseClick(w.Option1, Qt::LeftButton);
    EXPECT_EQ(w.Texte2->text(), " 12.5");
    EXPECT_EQ(w.Texte3->text(), "-.1");
    EXPECT_EQ(rows(w.Liste1), (Rows{"Position", " 3", " 6.5"}));
    EXPECT_EQ(rows(w.Liste2), (Rows{"Hauteur", " 100", " 50"}));
    EXPECT_EQ(rows(w.Liste3), (Rows{"Largeur (1/2H)", " 1", " 1.5"}));
    EXPECT_EQ(rows(w.List2), (Rows{"F/L", "L", "f"}));
    // And back; switching runs no fit.
    QTest::mouseClick(w.Option2, Qt::LeftButton);
    EXPECT_EQ(w.Texte2->text(), "12.346");
    EXPECT_EQ(rows(w.Liste1), (Rows{"Position", "3.0100", "6.4900"}));
    EXPECT_EQ(f.calls(), 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(GaussFitWindow, AFitUnderInitialValuesReadsBackOnlyNamesLimitsFlagsAndCount)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(kTwoGaussians);
    std::string fitted = kFitted;
    fitted.replace(fitted.find("  1.5000    "), 12, "  1.2500    ");   // the lower limit
    fitted.replace(fitted.find(" 1\r\n-0.98765"), 3, " 0\r");            // a free
    writeFile(f.folder.file("krestanf_result.txt"), fitted);
    Krestanv2& w = *f.window;
    QTest::mouseClick(w.Option1, Qt::LeftButton);
    w.Texte2->setText("11");
    w.fit();
    EXPECT_EQ(w.Texte4->text(), "1.2500");
    EXPECT_FALSE(w.Check2->isChecked());
    EXPECT_EQ(w.Texte2->text(), "11");
    EXPECT_EQ(rows(w.Liste1), (Rows{"Position", " 3", " 6.5"}));
    EXPECT_EQ(w.state().parInit[1], 11.0f);
}

TEST(GaussFitWindow, TheCountRule)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(kTwoGaussians);
    Krestanv2& w = *f.window;
    struct Case {
        const char* typed;
        const char* shown;
        int rows;
    };
    const Case cases[] = {{"5", "5", 5}, {"3", "3", 3}, {"0", "0", 0}, {"2", "2", 2}};
    for (const Case& c : cases) {
        w.Texte6->selectAll();
        QTest::keyClicks(w.Texte6, c.typed);
        QTest::keyClick(w.Texte6, Qt::Key_Return);
        EXPECT_EQ(w.Texte6->text(), c.shown) << c.typed;
        for (QListWidget* list : {w.Liste1, w.List1, w.Liste2, w.List2, w.Liste3, w.List3})
            EXPECT_EQ(list->count(), c.rows + 1) << c.typed;
    }
    EXPECT_EQ(rows(w.Liste1), (Rows{"Position", "1", "1"}));

    // From five rows to three: rows 1 to 3 stay.
    WindowFixture g(kTwoGaussians);
    g.window->Texte6->setText("5");
    g.window->adjustGaussians();
    g.window->Liste2->item(3)->setText("33");
    g.window->Texte6->setText("3");
    g.window->adjustGaussians();
    EXPECT_EQ(rows(g.window->Liste2), (Rows{"Hauteur", "100", "50", "33"}));
    EXPECT_EQ(rows(g.window->List2), (Rows{"F/L", "L", "f", "L"}));
}

// A whole count outside 0 to 5, at Enter or at "Fit", is refused with its range: the Gaussians
// typed stay, and nothing is written or fitted.
TEST(GaussFitWindow, ACountOutsideItsRangeKeepsTheGaussians)
{
    for (const char* typed : {"-1", "6", "10"}) {
        for (bool byFit : {false, true}) {
            testsupport::ScriptedBoxes boxes;
            boxes.answer(Answer::OK);
            WindowFixture f(kTwoGaussians);
            Krestanv2& w = *f.window;
            w.Liste1->item(2)->setText("7.5");
            w.Texte6->setText(typed);
            if (byFit) w.fit();
            else w.adjustGaussians();
            ASSERT_EQ(boxes.shown.size(), 1u) << typed;
            EXPECT_EQ(boxes.shown[0].text, std::string("Nb de gaussiennes: \xab ") + typed +
                                               " \xbb est hors des limites : un nombre entier de 0 \xe0 5. Les "
                                               "gaussiennes restent comme elles sont.");
            EXPECT_EQ(w.Texte6->text(), typed);
            EXPECT_EQ(rows(w.Liste1), (Rows{"Position", "3", "7.5"}));
            for (QListWidget* list : {w.List1, w.Liste2, w.List2, w.Liste3, w.List3}) EXPECT_EQ(list->count(), 3);
            EXPECT_EQ(f.calls(), 0);
            EXPECT_EQ(readFile(f.folder.file("krestanv.par")), kTwoGaussians);
        }
    }
}

// "Valeurs initiales" and "Valeurs finales" replace the boxes; typed values that were never
// written are dropped only after a question that names their boxes. No keeps them and the option
// of the values shown.
TEST(GaussFitWindow, SwitchingTheValuesShownAsksBeforeTypedWorkIsDropped)
{
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::No);
        WindowFixture f(kTwoGaussians);
        Krestanv2& w = *f.window;
        w.Texte2->setText("14");
        w.Liste1->item(1)->setText("3.2");
        w.List1->item(1)->setText("L");   // a flag: "Valeurs initiales" leaves flags alone
        QTest::mouseClick(w.Option1, Qt::LeftButton);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].buttons, platform::Buttons::YesNo);
        EXPECT_EQ(boxes.shown[0].text,
                  "Ce qui a \xe9t\xe9 tap\xe9 dans \xab a= \xbb, \xab Position \xbb n'a jamais \xe9t\xe9 \xe9" "crit : "
                  "\xab Valeurs initiales \xbb le remplace par les valeurs du d\xe9part du dernier fit.\r\n"
                  "Remplacer ce qui a \xe9t\xe9 tap\xe9 ?");
        EXPECT_TRUE(w.Option2->isChecked());
        EXPECT_EQ(w.Texte2->text(), "14");
        EXPECT_EQ(rows(w.Liste1), (Rows{"Position", "3.2", "6.5"}));
    }
    {
        // The data file typed, then "Valeurs initiales" (which keeps names) and "Valeurs finales",
        // which would read the old name back: asked once, and Yes takes the file.
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::Yes);
        WindowFixture f(kTwoGaussians);
        Krestanv2& w = *f.window;
        w.Texte1->setText("c:\\data\\tv4600.03");
        QTest::mouseClick(w.Option1, Qt::LeftButton);
        EXPECT_TRUE(boxes.shown.empty());
        QTest::mouseClick(w.Option2, Qt::LeftButton);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find("dans \xab Fichier \xe0 fitter : \xbb n'a jamais"), std::string::npos);
        EXPECT_NE(boxes.shown[0].text.find("\xab Valeurs finales \xbb le remplace par ce que contient krestanv.par."),
                  std::string::npos);
        EXPECT_TRUE(w.Option2->isChecked());
        EXPECT_EQ(w.Texte1->text(), "c:\\data\\tv4525.03");
        // What the switch showed is no longer typed work: back and forth asks nothing.
        QTest::mouseClick(w.Option1, Qt::LeftButton);
        QTest::mouseClick(w.Option2, Qt::LeftButton);
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    {
        // Values a fit wrote are not lost by a switch: no question.
        testsupport::ScriptedBoxes boxes;
        WindowFixture f(kTwoGaussians);
        writeFile(f.folder.file("krestanf_result.txt"), kFitted);
        Krestanv2& w = *f.window;
        w.Texte2->setText("14");
        w.fit();
        QTest::mouseClick(w.Option1, Qt::LeftButton);
        EXPECT_EQ(w.Texte2->text(), " 14");
        QTest::mouseClick(w.Option2, Qt::LeftButton);
        EXPECT_TRUE(boxes.shown.empty());
    }
}

// Enter in "Nb de gaussiennes:" with a text that is not one whole number (a letter, a line end,
// nothing) keeps every Gaussian typed, and the text; the message names the box.
TEST(GaussFitWindow, EnterRefusesACountThatIsNotOneWholeNumber)
{
    struct Case {
        const char* typed;
        const char* shown;  // line ends shown so that the message keeps its lines
    };
    const Case cases[] = {{"abc", "abc"}, {"", ""},         {"2.5", "2.5"}, {"\n", "<LF>"},
                          {"\r\n", "<CR><LF>"}, {"2\n", "2<LF>"}, {"1 2", "1 2"}, {"3O", "3O"}};
    for (const auto [typed, shown] : cases) {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        WindowFixture f(kTwoGaussians);
        Krestanv2& w = *f.window;
        w.Liste1->item(2)->setText("7.5");
        w.Texte6->setText(typed);
        w.adjustGaussians();
        ASSERT_EQ(boxes.shown.size(), 1u) << typed;
        EXPECT_EQ(boxes.shown[0].text, std::string("Nb de gaussiennes: \xab ") + shown + " \xbb n'est pas un nombre entier.");
        EXPECT_EQ(w.Texte6->text(), typed);
        EXPECT_EQ(rows(w.Liste1), (Rows{"Position", "3", "7.5"}));
        for (QListWidget* list : {w.List1, w.Liste2, w.List2, w.Liste3, w.List3}) EXPECT_EQ(list->count(), 3) << typed;
    }
}

// A count read from the file as a quoted line end is damage: the window is as without a file,
// and the next fit writes a request the library reads.
TEST(GaussFitWindow, ACountHoldingALineEndIsRefusedWhenRead)
{
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    const std::string bytes = kCountLineEnd;
    WindowFixture f(bytes);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("est endommag\xe9 : l'\xe9l\xe9ment 9 (nombre de gaussiennes) vaut \xab <LF> \xbb"),
              std::string::npos)
        << boxes.shown[0].text;
    Krestanv2& w = *f.window;
    EXPECT_EQ(w.Texte6->text(), "1");
    EXPECT_EQ(rows(w.Liste1), (Rows{"Position", "1"}));
    EXPECT_EQ(readFile(f.folder.file("krestanv.par")), bytes);
    w.fit();
    EXPECT_EQ(f.calls(), 1);
    EXPECT_NE(f.received().find("\r\n1\r\n1\r\nL\r\n1\r\nL\r\n1\r\nL\r\n"), std::string::npos) << f.received();
}

TEST(GaussFitWindow, ACountTypedWithoutEnterIsAppliedBeforeTheFit)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(kTwoGaussians);
    Krestanv2& w = *f.window;
    w.Texte6->setText("3");
    w.fit();
    EXPECT_EQ(w.Texte6->text(), "3");
    const std::string sent = f.received();
    EXPECT_EQ(sent, kTwoGaussians.substr(0, kTwoGaussians.find("2\r\n3\r\nF")) + "3\r\n" +
                        kTwoGaussians.substr(kTwoGaussians.find("3\r\nF")) + "1\r\nL\r\n1\r\nL\r\n1\r\nL\r\n");
}

TEST(GaussFitWindow, FlagClicksToggleAndValueClicksAsk)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(kTwoGaussians);
    Krestanv2& w = *f.window;
    w.show();
    clickRow(w.List1, 1);
    clickRow(w.List2, 2);
    clickRow(w.List3, 0);   // the header does nothing
    EXPECT_EQ(rows(w.List1), (Rows{"F/L", "L", "L"}));
    EXPECT_EQ(rows(w.List2), (Rows{"F/L", "L", "F"}));   // "f" becomes "F"
    EXPECT_EQ(rows(w.List3), (Rows{"F/L", "L", "L"}));
    clickRow(w.List1, 1);
    EXPECT_EQ(rows(w.List1), (Rows{"F/L", "F", "L"}));

    boxes.type("3.25");
    boxes.type("");
    boxes.cancel();
    clickRow(w.Liste1, 2);
    clickRow(w.Liste2, 1);
    clickRow(w.Liste3, 1);
    clickRow(w.Liste3, 0);
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_TRUE(boxes.shown[0].input);
    EXPECT_EQ(boxes.shown[0].text, "X :");
    EXPECT_EQ(boxes.shown[0].title, "Position de la gaussienne");
    EXPECT_EQ(boxes.shown[0].defaultText, "6.5");
    EXPECT_EQ(boxes.shown[0].xTwips, 500);
    EXPECT_EQ(boxes.shown[0].yTwips, 2000);
    EXPECT_EQ(boxes.shown[1].text, "H :");
    EXPECT_EQ(boxes.shown[1].title, "Hauteur de la gaussienne");
    EXPECT_EQ(boxes.shown[2].text, "L :");
    EXPECT_EQ(boxes.shown[2].title, "Largeur de la gaussienne");
    EXPECT_EQ(rows(w.Liste1), (Rows{"Position", "3", "3.25"}));
    EXPECT_EQ(rows(w.Liste2), (Rows{"Hauteur", "100", "50"}));
    EXPECT_EQ(rows(w.Liste3), (Rows{"Largeur (1/2H)", "1", "1.5"}));

    // An answer that is not one number is refused and asked again with what was typed; the
    // row keeps its value until a number or an empty answer comes.
    boxes.type("5O").answer(Answer::OK).type("1 5").answer(Answer::OK).type(" 55 ");
    clickRow(w.Liste2, 2);
    ASSERT_EQ(boxes.shown.size(), 8u);
    EXPECT_EQ(boxes.shown[4].text, "Hauteur de la gaussienne 2 : \xab 5O \xbb n'est pas un nombre.");
    EXPECT_FALSE(boxes.shown[4].input);
    EXPECT_EQ(boxes.shown[5].defaultText, "5O");
    EXPECT_EQ(boxes.shown[5].title, "Hauteur de la gaussienne");
    EXPECT_EQ(boxes.shown[6].text, "Hauteur de la gaussienne 2 : \xab 1 5 \xbb n'est pas un nombre.");
    EXPECT_EQ(rows(w.Liste2), (Rows{"Hauteur", "100", " 55 "}));
    boxes.type("x").answer(Answer::OK).cancel();
    clickRow(w.Liste3, 1);
    EXPECT_EQ(rows(w.Liste3), (Rows{"Largeur (1/2H)", "1", "1.5"}));
}

TEST(GaussFitWindow, RowsRebuiltLeaveNoRowSelected)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(kTwoGaussians);
    Krestanv2& w = *f.window;
    w.show();
    boxes.cancel();
    clickRow(w.Liste1, 2);
    clickRow(w.List2, 1);
    ASSERT_EQ(w.Liste1->currentRow(), 2);
    // The read-back after a fit removes the clicked rows: nothing is selected, not the header.
    w.fit();
    for (QListWidget* list : {w.Liste1, w.List2}) {
        EXPECT_EQ(list->currentRow(), -1) << list->objectName().toStdString();
        EXPECT_TRUE(list->selectedItems().isEmpty()) << list->objectName().toStdString();
    }
    // So does "Valeurs initiales" in the value lists.
    boxes.cancel();
    clickRow(w.Liste3, 1);
    QTest::mouseClick(w.Option1, Qt::LeftButton);
    EXPECT_EQ(w.Liste3->currentRow(), -1);
    EXPECT_TRUE(w.Liste3->selectedItems().isEmpty());
}

TEST(GaussFitWindow, RefusalsWriteAndCallNothing)
{
    struct Case {
        std::function<void(Krestanv2&)> change;
        std::string start;
    };
    const Case cases[] = {
        {[](Krestanv2& w) { w.Texte4->setText("abc"); }, "Fit de: "},
        {[](Krestanv2& w) { w.Texte3->setText(""); }, "b= "},
        {[](Krestanv2& w) { w.Liste2->item(1)->setText(""); }, "Hauteur de la gaussienne 1 :"},
        {[](Krestanv2& w) { w.Texte6->setText("1.5"); }, "Nb de gaussiennes: "},
        // A line end in the count would be written as a blank line, which the library passes over.
        {[](Krestanv2& w) { w.Texte6->setText("\n"); }, "Nb de gaussiennes: \xab <LF> \xbb n'est pas un nombre entier."},
        {[](Krestanv2& w) { w.Texte6->setText("2\n"); }, "Nb de gaussiennes: "},
        // A line end inside a number: the library would read its first part only.
        {[](Krestanv2& w) { w.Texte2->setText("1\n5"); }, "a= \xab 1<LF>5 \xbb n'est pas un nombre."},
        {[](Krestanv2& w) { w.Texte5->setText("1"); }, "La limite "},
        // The result named as the data file: the fitted curve would replace the data.
        {[](Krestanv2& w) { w.Texte7->setText(w.Texte1->text()); },
         "Le fit ne peut pas \xeatre lanc\xe9 : \xab R\xe9sultat dans: \xbb nomme le fichier \xe0 fitter c:\\data\\tv4525.03 ;"},
    };
    for (const Case& c : cases) {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        WindowFixture f(kTwoGaussians);
        c.change(*f.window);
        f.window->fit();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_TRUE(boxes.shown[0].text.starts_with(c.start)) << boxes.shown[0].text;
        EXPECT_EQ(f.calls(), 0);
        EXPECT_EQ(readFile(f.folder.file("krestanv.par")), kTwoGaussians);
        EXPECT_TRUE(f.window->Etiquette2->isHidden());
    }
}

// "Résultat dans:" names the file every fit rewrites: an existing file is asked about once,
// before the first write; a file read in this run and the program's own files are refused,
// naming them, and nothing is written or called.
TEST(GaussFitWindow, TheResultBoxAsksOnceAndNeverNamesAFileReadOrOfTheProgram)
{
    const std::string ask = " existe d\xE9j\xE0.\r\nVoulez-vous le remplacer ?";
    const std::string read =
        " a \xE9t\xE9 lu par ce programme et n'est pas remplac\xE9 : rien n'est calcul\xE9 ni \xE9" "crit";
    const std::string own =
        " est un fichier de ce programme et n'est pas remplac\xE9 : rien n'est calcul\xE9 ni \xE9" "crit";
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        std::string shown;  // after the name; empty: no box
        bool called;
    };
    const Case cases[] = {
        {"new.dat", {}, "", true},
        {"reflectivity.txt", {Answer::No}, ask, false},
        {"reflectivity.txt", {Answer::Yes}, ask, true},
        {"measured.dat", {Answer::OK}, read, false},
        {"krestanv.par", {Answer::OK}, own, false},
        {"krestanv.cnf", {Answer::OK}, own, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f(kTwoGaussians);
        for (const char* name : {"reflectivity.txt", "measured.dat", "krestanv.cnf"}) writeFile(f.folder.file(name), "kept\r\n");
        std::string bytes;
        ASSERT_TRUE(common::readWholeFile(f.folder.file("measured.dat"), bytes));
        f.window->Texte7->setText(c.name);
        {
            testsupport::ScriptedBoxes boxes;
            for (Answer a : c.answers) boxes.answer(a);
            f.window->fit();
            ASSERT_EQ(boxes.shown.size(), c.shown.empty() ? 0u : 1u);
            if (!c.shown.empty()) {
                EXPECT_EQ(boxes.shown[0].text, c.name + c.shown);
            }
        }
        EXPECT_EQ(f.calls(), c.called ? 1 : 0);
        if (!c.called) {
            EXPECT_EQ(readFile(f.folder.file("krestanv.par")), kTwoGaussians);
            for (const char* name : {"reflectivity.txt", "measured.dat", "krestanv.cnf"})
                EXPECT_EQ(readFile(f.folder.file(name)), "kept\r\n");
        } else {
            // The library writes the box's file (the stand-in does not): the next fits rewrite
            // it without a question.
            ASSERT_TRUE(common::replaceFile(f.folder.file(c.name), "result\r\n"));
            testsupport::ScriptedBoxes none;
            f.window->Texte7->setText(c.name);
            f.window->fit();
            EXPECT_EQ(f.calls(), 2);
        }
    }
}

TEST(GaussFitWindow, AStopIsToldAndTheWindowStaysAsWritten)
{
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    WindowFixture f(kTwoGaussians);
    writeFile(f.folder.file("krestanf_mode.txt"), "stop\n");
    Krestanv2& w = *f.window;
    w.Texte2->setText("13");
    w.fit();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(" ARRET : fichier illisible (File not found) : c:\\data\\tv4525.03"),
              std::string::npos);
    EXPECT_EQ(w.Texte2->text(), "13");
    EXPECT_EQ(rows(w.Liste1), (Rows{"Position", "3", "6.5"}));
    EXPECT_TRUE(w.Etiquette2->isHidden());
}

// A report the library could not write (a folder of its name) is told, naming the file where
// it lies, and nothing is read back.
TEST(GaussFitWindow, AReportThatCannotBeWrittenIsTold)
{
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    WindowFixture f(kTwoGaussians);
    writeFile(f.folder.file("krestanf_result.txt"), kFitted);
    std::filesystem::create_directory(f.folder.file("krestanv.OUT"));
    Krestanv2& w = *f.window;
    w.Texte2->setText("13");
    w.fit();
    EXPECT_EQ(f.calls(), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Le rapport du fit krestanv.OUT (" + f.folder.path() +
                                       "/krestanv.OUT: is a folder) n'a pas pu \xeatre \xe9" "crit : le fit est "
                                       "arr\xeat\xe9, sans courbe ni changement de krestanv.par.");
    EXPECT_EQ(w.Texte2->text(), "13");
    EXPECT_EQ(rows(w.Liste1), (Rows{"Position", "3", "6.5"}));
    EXPECT_TRUE(w.Etiquette2->isHidden());
}

TEST(GaussFitWindow, ANameWithACommaRoundTrips)
{
    testsupport::ScriptedBoxes boxes;
    const std::string request = "  c:\\data\\run 3, part 2.txt \r\nout, fitted.txt\r\n" +
                                kTwoGaussians.substr(kTwoGaussians.find("1.5\r\n"));
    WindowFixture f(request);
    Krestanv2& w = *f.window;
    EXPECT_EQ(w.Texte1->text(), "c:\\data\\run 3, part 2.txt");
    EXPECT_EQ(w.Texte7->text(), "out, fitted.txt");
    EXPECT_EQ(w.Texte4->text(), "1.5");
    w.fit();
    EXPECT_TRUE(f.received().starts_with("c:\\data\\run 3, part 2.txt\r\nout, fitted.txt\r\n1.5\r\n"));
}

TEST(GaussFitWindow, AMissingLibraryIsTold)
{
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    WindowFixture f(kTwoGaussians, "/no/such/libkrestanf.so");
    f.window->fit();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.starts_with("Le fit ne peut pas \xeatre lanc\xe9 :")) << boxes.shown[0].text;
    EXPECT_TRUE(f.window->Etiquette2->isHidden());
}

TEST(GaussFitWindow, ExitEndsTheProgram)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(kTwoGaussians);
    QTest::mouseClick(f.window->Command1, Qt::LeftButton);
    EXPECT_EQ(f.ended, 1);
}

#ifdef GAUSSFIT_REAL_KRESTANF
TEST(GaussFitWindow, TheRealLibraryFitsTheExamplePeak)
{
    testsupport::ScriptedBoxes boxes;
    const std::string request = std::string(GAUSSFIT_EXAMPLES) +
                                "/gaussian_peak.txt\r\npeak_fit.txt\r\n1.0\r\n4.0\r\n10\r\n 0 \r\n0.0\r\n 0 \r\n1\r\n"
                                "2.4\r\nL\r\n800\r\nL\r\n0.6\r\nL\r\n";
    WindowFixture f(request, GAUSSFIT_REAL_KRESTANF);
    Krestanv2& w = *f.window;
    w.fit();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_NEAR(common::numericValue(w.Texte2->text().toStdString()), 20.0, 0.01);
    EXPECT_EQ(w.Liste1->item(1)->text(), "2.5000");
    EXPECT_NEAR(common::numericValue(w.Liste2->item(1)->text().toStdString()), 1000.0, 0.1);
    EXPECT_NEAR(common::numericValue(w.Liste3->item(1)->text().toStdString()), 2 * std::sqrt(2 * std::log(2.0)) * 0.2,
                1e-4);
    EXPECT_TRUE(std::filesystem::exists(f.folder.file("peak_fit.txt")));
    // What the fit started from stays one click away.
    QTest::mouseClick(w.Option1, Qt::LeftButton);
    EXPECT_EQ(w.Liste1->item(1)->text(), " 2.4");
}

// The real library with a folder in the report's place: no fitted curve, the request as the
// window wrote it, the values as they were, and the box naming the report.
TEST(GaussFitWindow, TheRealLibraryStopsWhenItsReportCannotBeWritten)
{
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    const std::string request = std::string(GAUSSFIT_EXAMPLES) +
                                "/gaussian_peak.txt\r\npeak_fit.txt\r\n1.0\r\n4.0\r\n10\r\n 0 \r\n0.0\r\n 0 \r\n1\r\n"
                                "2.4\r\nL\r\n800\r\nL\r\n0.6\r\nL\r\n";
    WindowFixture f(request, GAUSSFIT_REAL_KRESTANF);
    std::filesystem::create_directory(f.folder.file("krestanv.OUT"));
    Krestanv2& w = *f.window;
    w.fit();
    const std::string written = readFile(f.folder.file("krestanv.par"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.starts_with("Le rapport du fit krestanv.OUT (" + f.folder.path() +
                                                "/krestanv.OUT: is a folder)"))
        << boxes.shown[0].text;
    EXPECT_FALSE(std::filesystem::exists(f.folder.file("peak_fit.txt")));
    EXPECT_EQ(w.Texte2->text(), "10");
    EXPECT_EQ(w.Liste1->item(1)->text(), "2.4");
    EXPECT_EQ(written.find("2.5000"), std::string::npos) << written;   // no fitted position written back
}

// The curve the library fitted is refused as the next fit's result, under any spelling of its
// name, whichever curve that fit reads: the window knows what the library read.
TEST(GaussFitWindow, TheCurveTheRealLibraryFittedIsNeverItsResult)
{
    testsupport::TempFolder drive;
    testsupport::ScopedEnv driveC("SUITE_DRIVE_C", drive.path().c_str());
    std::filesystem::create_directory(drive.file("data"));
    for (const char* name : {"gaussian_peak.txt", "substrate.txt"})
        std::filesystem::copy_file(std::string(GAUSSFIT_EXAMPLES) + "/gaussian_peak.txt", drive.file("data/") + name);
    const std::string fitted = readFile(drive.file("data/gaussian_peak.txt"));
    const std::string request = "c:\\data\\gaussian_peak.txt\r\npeak_fit.txt\r\n1.0\r\n4.0\r\n10\r\n 0 \r\n0.0\r\n 0 \r\n1\r\n"
                                "2.4\r\nL\r\n800\r\nL\r\n0.6\r\nL\r\n";
    WindowFixture f(request, GAUSSFIT_REAL_KRESTANF);
    Krestanv2& w = *f.window;
    {
        testsupport::ScriptedBoxes boxes;
        w.fit();
        ASSERT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
    }
    for (const char* result : {"c:\\data\\gaussian_peak.txt", "C:\\DATA\\Gaussian_Peak.txt"}) {
        SCOPED_TRACE(result);
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        w.Texte1->setText("c:\\data\\substrate.txt");
        w.Texte7->setText(result);
        w.fit();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, std::string(result) + " a \xE9t\xE9 lu par ce programme et n'est pas remplac\xE9 : "
                                                             "rien n'est calcul\xE9 ni \xE9" "crit");
        EXPECT_EQ(readFile(drive.file("data/gaussian_peak.txt")), fitted);
    }
}
#endif
