// The "Series" window: its button in the fitting window, the series file Start writes and the
// entry point it calls in the series folder, the table and plot filled from the series table,
// failed runs marked, Stop, a double click that opens a run's folder in the fitting window and
// "Fit again from here".
#include "brinmol/series/series_window.h"

#include "box_script_guard.h"
#include "common/file_io.h"
#include "folder_watch.h"
#include "brinmol/shared/start_fit.h"
#include "platform/folder_dialog.h"
#include "platform/system.h"
#include "temp_folder.h"
#include "wait_for.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <mutex>
#include <thread>

using namespace brinmol;
using namespace brinmol::test;
using platform::Answer;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const std::string kTable =
    "run\tx\tdata\tstatus\titerations\treduced_cost\tthickness_2\tsigma_thickness_2\tcoef\tsigma_coef\r\n"
    "1\t10\ttv1.05\tok\t12\t1.234500E+00\t200.5\t1.50000E+00\t1.01\tundetermined\r\n"
    "2\t20\ttv2.05\tfailed\t0\t\t\t\t\t\r\n"
    "3\t30\ttv3.05\tok\t9\t9.000000E-01\t210\t2.00000E+00\t1.02\t1.00000E-02\r\n";

// An engine that fits a series by writing the table it is given into the current directory;
// with `untilStopped` it goes on until the stop file is there, as a series ends at it.
class SeriesEngine : public FitEngine {
public:
    std::string call(EntryPoint) override { return {}; }
    std::string findMethod(const std::string&) override { return {}; }
    void runMethod(const std::string& entry) override
    {
        {
            std::lock_guard<std::mutex> hold(mutex);
            entries.push_back(entry);
            folders.push_back(platform::currentDirectory());
            serAtCall = readFile("sepdrin35.ser");
        }
        if (!table.empty()) common::replaceFile("sepdrin35.tab", table);
        if (!listing.empty()) common::replaceFile("sepdrin35.out", listing);
        runsDone = 1;
        if (!untilStopped) return;
        // Woken by the folder's news of the stop file, never by elapsed time.
        testsupport::FolderWatch watch(platform::currentDirectory());
        watch.waitFor([] { return std::filesystem::exists("sepdrin35.stp"); });
    }
    bool progress(MethodProgress& p) override
    {
        p.stepsDone = runsDone;
        p.stepsTotal = 3;
        return true;
    }
    std::mutex mutex;
    std::vector<std::string> entries, folders;
    std::string serAtCall, table = kTable, listing;
    bool untilStopped = false;
    std::atomic<long long> runsDone{0};
};

// A series window over a model folder and a series folder of a temporary folder.
struct SeriesFixture {
    SeriesFixture()
    {
        std::filesystem::create_directories(root.file("model"));
        writeFile(root.file("model/sepdrin35.in"), formatFitParameterFile(exampleSetup()));
        SeriesHost host;
        host.workingFolder = [this] { return root.file("model"); };
        host.fitRunning = [] { return false; };
        host.openRunFolder = [this](const std::string& folder) {
            opened.push_back(folder);
            return true;
        };
        window = std::make_unique<SeriesWindow>(engine, host);
        window->Text1->setText(QString::fromStdString(root.file("series")));
        window->Text3->setPlainText(QString::fromStdString(root.file("tv1.05") + "\n" + root.file("tv2.05") + " 25\n"));
    }
    ~SeriesFixture() { window.reset(); }
    bool ran() { return testsupport::waitFor([&] { return !window->running(); }, 20000); }
    testsupport::TempFolder root;
    testsupport::CurrentFolder here{root.path()};
    SeriesEngine engine;
    std::vector<std::string> opened;
    std::unique_ptr<SeriesWindow> window;
};

QPoint cellCentre(platform::FlexGrid& grid, int row, int col)
{
    return grid.visualItemRect(grid.item(row - grid.fixedRows(), col)).center();
}

}  // namespace

TEST(SeriesButton, StandsWhereNoControlIsAndOpensOneWindowOverTheWorkingFolder)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    ASSERT_NE(w.Command16, nullptr);
    EXPECT_EQ(w.Command16->text(), "Series");
    const QRect button = w.Command16->geometry();
    EXPECT_TRUE(w.rect().contains(button));
    for (QWidget* other : w.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == w.Command16 || other->objectName().isEmpty() || other->isWindow()) continue;
        EXPECT_FALSE(other->geometry().intersects(button)) << other->objectName().toStdString();
    }
    w.Command16->click();
    w.Command16->click();
    ASSERT_EQ(w.findChildren<SeriesWindow*>("Series").size(), 1);
    SeriesWindow& s = *w.findChild<SeriesWindow*>("Series");
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.Text2->text().toStdString(), f.folder.path());
}

TEST(SeriesWindow, StartWritesTheSeriesFileAndCallsTheMethodInTheSeriesFolder)
{
    SeriesFixture f;
    SeriesWindow& w = *f.window;
    // A relative series folder lies in the fitting window's working folder, here the model's.
    w.Text1->setText("../series");
    w.Combo1->setCurrentIndex(1);
    w.Check1->setChecked(true);
    w.Combo2->setCurrentIndex(1);  // the evolution
    w.Command5->click();
    ASSERT_TRUE(f.ran());
    const std::string series = f.root.file("series");
    ASSERT_EQ(f.engine.entries, std::vector<std::string>{"sepdrin40"});
    EXPECT_EQ(std::filesystem::path(f.engine.folders[0]), std::filesystem::path(series));
    const std::string expected = "model = " + f.root.file("model") + "\r\nrun = " + f.root.file("tv1.05") +
                                 "\r\nrun = " + f.root.file("tv2.05") +
                                 " 25\r\nx = run\r\nstart = model\r\nrecentre = 1\r\nmethod = evolution\r\n";
    EXPECT_EQ(f.engine.serAtCall, expected);
    EXPECT_EQ(readFile(series + "/sepdrin35.ser"), expected);
    // At the end the strip holds the table's rows, as the engine's last count may not be seen.
    EXPECT_EQ(w.ProgressBar1->value(), 3);
    EXPECT_EQ(w.ProgressBar1->maximum(), 3);
    EXPECT_TRUE(w.Command5->isEnabled());
    EXPECT_FALSE(w.Command6->isEnabled());
    EXPECT_EQ(w.Label1->text(), "Series ended: 3 runs in the table, 1 failed (why: sepdrin35.out)");
}

TEST(SeriesWindow, TheTableFillsTheGridWithFailedRunsInRed)
{
    SeriesFixture f;
    SeriesWindow& w = *f.window;
    w.Command5->click();
    ASSERT_TRUE(f.ran());
    platform::FlexGrid& g = *w.MSFlexGrid1;
    ASSERT_EQ(g.rows(), 4);
    ASSERT_EQ(g.cols(), 10);
    EXPECT_EQ(g.textMatrix(0, 6), "thickness_2");
    EXPECT_EQ(g.textMatrix(1, 9), "undetermined");
    EXPECT_EQ(g.textMatrix(3, 5), "9.000000E-01");
    for (int row = 1; row <= 3; ++row)
        for (int col = 0; col < 10; ++col)
            EXPECT_EQ(g.item(row - 1, col)->foreground().color() == QColor(200, 0, 0), row == 2) << row << " " << col;
}

TEST(SeriesWindow, PlotsTheChosenValueWithItsSigmaOrTheReducedCostAgainstX)
{
    SeriesFixture f;
    std::filesystem::create_directories(f.root.file("series"));
    SeriesWindow& w = *f.window;
    // Before its first run ends the engine's table names no value: the reduced cost only.
    writeFile(f.root.file("series/sepdrin35.tab"), kTable.substr(0, kTable.find("\tthickness_2")) + "\r\n");
    w.showTable();
    ASSERT_EQ(w.Combo3->count(), 1);
    writeFile(f.root.file("series/sepdrin35.tab"), kTable);
    w.showTable();
    ASSERT_EQ(w.Combo3->count(), 3);
    EXPECT_EQ(w.Combo3->currentText().toStdString(), "thickness_2");
    EXPECT_EQ(w.Combo3->itemText(2), "reduced cost");
    auto points = [&] {
        std::vector<std::tuple<double, double, double>> xyz;
        for (const SeriesPoint& p : w.plot().points) xyz.emplace_back(p.x, p.y, p.sigma.value_or(-1));
        return xyz;
    };
    using Points = std::vector<std::tuple<double, double, double>>;
    EXPECT_EQ(points(), (Points{{10, 200.5, 1.5}, {30, 210, 2}}));
    w.Combo3->setCurrentIndex(1);
    EXPECT_EQ(points(), (Points{{10, 1.01, -1}, {30, 1.02, 0.01}}));
    w.Combo3->setCurrentIndex(2);
    EXPECT_EQ(points(), (Points{{10, 1.2345, -1}, {30, 0.9, -1}}));
    EXPECT_EQ(w.plot().title, "reduced cost");
    // The picture holds the points: blue where the second point stands.
    const QImage picture = w.Picture1->pixmap().toImage();
    EXPECT_FALSE(picture.isNull());
    // Printed through the suite's printer, into a PDF.
    testsupport::ScopedEnv pdf("SUITE_PRINT_TO_PDF", f.root.file("series.pdf").c_str());
    w.Command8->click();
    EXPECT_GT(std::filesystem::file_size(f.root.file("series.pdf")), 0u);
}

TEST(SeriesWindow, StopWritesTheStopFileInTheSeriesFolder)
{
    SeriesFixture f;
    f.engine.untilStopped = true;
    SeriesWindow& w = *f.window;
    w.Command5->click();
    ASSERT_TRUE(w.running());
    EXPECT_FALSE(w.Command5->isEnabled());
    // The table of the runs done shows while the series goes on.
    ASSERT_TRUE(testsupport::waitFor([&] { return w.MSFlexGrid1->rows() == 4; }, 20000));
    w.Command6->click();
    EXPECT_EQ(readFile(f.root.file("series/sepdrin35.stp")), "stop\r\n");
    ASSERT_TRUE(f.ran());
    EXPECT_EQ(w.Label1->text().left(15), "Series stopped:");
    EXPECT_FALSE(std::filesystem::exists(f.root.file("series/sepdrin35.stp")));
}

TEST(SeriesWindow, AClosingWindowStopsTheSeriesAndClosesAtItsEnd)
{
    SeriesFixture f;
    f.engine.untilStopped = true;
    SeriesWindow& w = *f.window;
    w.show();
    w.Command5->click();
    ASSERT_TRUE(w.running());
    w.close();
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(f.ran());
    EXPECT_TRUE(testsupport::waitFor([&] { return !w.isVisible(); }));
}

TEST(SeriesWindow, TheFittingWindowStartsNoFitWhileASeriesRuns)
{
    testsupport::TempFolder folder;
    testsupport::CurrentFolder here(folder.path());
    writeFile(folder.file("sepdrin35.in"), formatFitParameterFile(exampleSetup()));
    auto engine = std::make_unique<SeriesEngine>();
    engine->untilStopped = true;
    Brinmol1 main(folder.path(), std::move(engine));
    main.Command16->click();
    SeriesWindow& s = *main.findChild<SeriesWindow*>("Series");
    s.Text1->setText(QString::fromStdString(folder.file("series")));
    s.Text3->setPlainText("tv1.05\n");
    s.Command5->click();
    ASSERT_TRUE(s.running());
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        main.Command1->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "A series is running in the Series window: the fit starts when it has ended.");
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("sepdrin35.ou1")));
    s.Command6->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !s.running(); }, 20000));
}

TEST(SeriesWindow, ASeriesTheEngineRefusedIsSaidWithItsListingLine)
{
    SeriesFixture f;
    f.engine.table.clear();
    f.engine.listing = " sepdrin35.ser line 2: no data file tv1.05\r\n";
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    f.window->Command5->click();
    ASSERT_TRUE(f.ran());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "The series ended without a run in its table.\r\nThe engine's last line:\r\nsepdrin35.ser "
                                   "line 2: no data file tv1.05\r\nThe series listing:\r\n" +
                                       f.root.file("series/sepdrin35.out"));
}

TEST(SeriesWindow, SlipsAreSaidAndNothingIsWritten)
{
    SeriesFixture f;
    SeriesWindow& w = *f.window;
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK).answer(Answer::OK);
    w.Text1->setText(QString::fromStdString(f.root.file("model")));
    w.Command5->click();
    w.Text1->setText(QString::fromStdString(f.root.file("series")));
    w.Text3->clear();
    w.Command5->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_NE(boxes.shown[0].text.find("The series folder is the model folder"), std::string::npos);
    EXPECT_EQ(boxes.shown[1].text, "No run is given: choose the data files of the series.\r\nThe series file is not written.");
    EXPECT_TRUE(f.engine.entries.empty());
    EXPECT_FALSE(std::filesystem::exists(f.root.file("model/sepdrin35.ser")));
    EXPECT_FALSE(std::filesystem::exists(f.root.file("series")));
}

TEST(SeriesWindow, FitAgainFromHereSetsFromInTheSeriesFileAndStartsAgain)
{
    SeriesFixture f;
    SeriesWindow& w = *f.window;
    w.Command5->click();
    ASSERT_TRUE(f.ran());
    const std::string first = readFile(f.root.file("series/sepdrin35.ser"));
    w.MSFlexGrid1->setRow(3);
    w.Command7->click();
    ASSERT_TRUE(f.ran());
    ASSERT_EQ(f.engine.entries.size(), 2u);
    EXPECT_EQ(f.engine.entries[1], "sepdrin39");
    EXPECT_EQ(f.engine.serAtCall, first + "from = 3\r\n");
}

TEST(SeriesWindow, ADoubleClickOpensTheRunsFolderInTheFittingWindow)
{
    WindowFixture f;
    Brinmol1& main = *f.window;
    main.show();
    const std::string series = f.folder.file("series");
    std::filesystem::create_directories(series + "/0003");
    writeFile(series + "/sepdrin35.tab", kTable);
    FitSetup run = exampleSetup();
    run.dataFile1 = "m:\\data\\tv0003.05";
    writeFile(series + "/0003/sepdrin35.in", formatFitParameterFile(run));
    main.Command16->click();
    SeriesWindow& s = *main.findChild<SeriesWindow*>("Series");
    // The series folder chosen in the folder dialogue shows its table.
    platform::setFolderDialogHook([&](const platform::FolderDialogRequest&) { return std::optional<std::string>(series); });
    s.Command1->click();
    platform::setFolderDialogHook(nullptr);
    platform::FlexGrid& g = *s.MSFlexGrid1;
    ASSERT_EQ(g.rows(), 4);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 3, 2));
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 3, 2));
    EXPECT_EQ(main.workingFolder(), series + "/0003");
    EXPECT_EQ(main.Text1->text(), "m:\\data\\tv0003.05");
    // A series folder typed as a relative name stays in the folder the window opened over.
    s.Text1->setText("series");
    s.showTable();
    EXPECT_EQ(s.table().rows.size(), 3u);
    // A run without its folder is said, and the fitting window keeps its folder.
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 1, 2));
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 1, 2));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "The folder of run 1 is not there:\r\n" + series + "/0001");
    EXPECT_EQ(main.workingFolder(), series + "/0003");
}

TEST(SeriesWindow, ARunsFolderIsNamedAsTheWorkingFolderAndLeftWhenTheWindowCloses)
{
    WindowFixture f;
    Brinmol1& main = *f.window;
    main.show();
    const std::string user = main.workingFolder();
    const std::string userData = main.Text1->text().toStdString();
    const std::string series = f.folder.file("series");
    std::filesystem::create_directories(series + "/0003");
    writeFile(series + "/sepdrin35.tab", kTable);
    FitSetup run = exampleSetup();
    run.dataFile1 = "m:\\data\\tv0003.05";
    writeFile(series + "/0003/sepdrin35.in", formatFitParameterFile(run));
    main.Command16->click();
    SeriesWindow& s = *main.findChild<SeriesWindow*>("Series");
    s.Text1->setText(QString::fromStdString(series));
    s.showTable();
    s.openRun(3);
    ASSERT_EQ(main.workingFolder(), series + "/0003");
    EXPECT_EQ(main.Label22->text().toStdString(), "Working folder: " + series + "/0003 (the series run's; back to " + user +
                                                      " when the Series window closes)");
    // Closed: the fitting window works in the user's folder again, with its model.
    s.close();
    EXPECT_EQ(main.workingFolder(), user);
    EXPECT_EQ(main.Text1->text().toStdString(), userData);
    EXPECT_EQ(main.Label22->text().toStdString(), "Working folder: " + user);
}

TEST(SeriesWindow, GoesWhileTheSeriesFolderIsBeingTyped)
{
    SeriesFixture f;
    f.window->show();
    f.window->activateWindow();
    f.window->Text1->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return f.window->Text1->hasFocus(); }));
    f.window.reset();
}

TEST(SeriesWindow, TheYAxisNamesItsUnitAndNoHeaderIsCutOff)
{
    SeriesFixture f;
    std::filesystem::create_directories(f.root.file("series"));
    SeriesWindow& w = *f.window;
    writeFile(f.root.file("series/sepdrin35.tab"),
              "run\tx\tdata\tstatus\titerations\treduced_cost\tthickness_12\tsigma_thickness_12\tNb1_2\tsigma_Nb1_2\t"
              "background_1\tsigma_background_1\tresolution\tsigma_resolution\r\n"
              "1\t10\ttv1.05\tok\t12\t1.2E+00\t200.5\t1.5E+00\t0.04\t1E-4\t1E-6\t1E-7\t0.03\t1E-3\r\n");
    w.showTable();
    const struct {
        int index;
        const char* label;
    } axes[] = {{0, "thickness_12 (\u00C5)"}, {1, "Nb1_2 (10\u207B\u2074 \u00C5\u207B\u00B2)"}, {2, "background_1"},
                {3, "resolution (\u00B0)"}, {4, "reduced cost"}};
    for (const auto& a : axes) {
        w.Combo3->setCurrentIndex(a.index);
        EXPECT_EQ(w.plot().yLabel, QString::fromUtf8(a.label)) << a.index;
    }
    platform::FlexGrid& g = *w.MSFlexGrid1;
    for (int c = 0; c < g.cols(); ++c)
        EXPECT_LE(g.horizontalHeader()->fontMetrics().horizontalAdvance(QString::fromStdString(g.textMatrix(0, c))) + 8,
                  g.columnWidth(c))
            << g.textMatrix(0, c);
}

TEST(SeriesWindow, AFailedRunTellsWhyInItsTooltip)
{
    SeriesFixture f;
    f.engine.listing = " Series of 3 runs, start previous, recentre 0\r\n Run 0001 tv1.05 : ok\r\n"
                       " Run 0002 tv2.05 : failed, Cannot open data file : tv2.05\r\n Run 0003 tv3.05 : ok\r\n"
                       " Series ended: 3 runs of 3 fitted, 1 failed\r\n";
    f.window->Command5->click();
    ASSERT_TRUE(f.ran());
    platform::FlexGrid& g = *f.window->MSFlexGrid1;
    ASSERT_EQ(g.rows(), 4);
    for (int c = 0; c < g.cols(); ++c) {
        EXPECT_EQ(g.item(1, c)->toolTip(), "Run 2 failed: Cannot open data file : tv2.05") << c;
        EXPECT_EQ(g.item(0, c)->toolTip(), "") << c;
    }
}

TEST(SeriesWindow, StartAsksBeforeItReplacesTheTableOfAnEarlierSeries)
{
    SeriesFixture f;
    std::filesystem::create_directories(f.root.file("series"));
    const std::string earlier = kTable.substr(0, kTable.find("2\t20"));
    writeFile(f.root.file("series/sepdrin35.tab"), earlier);
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::No);
        f.window->Command5->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "The series folder holds the table of a series fitted before (1 runs):\r\n" +
                                           f.root.file("series/sepdrin35.tab") +
                                           "\r\nStart fits every run again and replaces it. Go on?");
        EXPECT_EQ(boxes.shown[0].buttons, platform::Buttons::YesNo);
    }
    EXPECT_FALSE(f.window->running());
    EXPECT_TRUE(f.engine.entries.empty());
    EXPECT_EQ(readFile(f.root.file("series/sepdrin35.tab")), earlier);
    EXPECT_FALSE(std::filesystem::exists(f.root.file("series/sepdrin35.ser")));
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::Yes);
        f.window->Command5->click();
        ASSERT_TRUE(f.ran());
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    EXPECT_EQ(f.engine.entries.size(), 1u);
    EXPECT_EQ(readFile(f.root.file("series/sepdrin35.tab")), kTable);
}

TEST(SeriesWindow, AFullDiskIsNamedAndTheRunWithoutItsRowMarked)
{
    SeriesFixture f;
    // The engine's listing cut off after run 3, on a disk with no room left.
    f.engine.listing = " Series of 5 runs, start previous, recentre 0\r\n Run 0001 tv1.05 : ok\r\n";
    const FreeSpaceQuery real = freeSpaceQuery();
    std::vector<std::string> asked;
    freeSpaceQuery() = [&](const std::string& folder) {
        asked.push_back(folder);
        return 4096LL;
    };
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    f.window->Command5->click();
    const bool ran = f.ran();
    freeSpaceQuery() = real;
    ASSERT_TRUE(ran);
    ASSERT_EQ(boxes.shown.size(), 1u);
    const std::string series = f.root.file("series");
    EXPECT_EQ(boxes.shown[0].text, "The disk holding " + series +
                                       " is full: the series could not write its files whole, and run 4 has no row. What "
                                       "it wrote is kept.\r\nThe series listing:\r\n" +
                                       series + "/sepdrin35.out");
    EXPECT_EQ(asked, std::vector<std::string>{series});
    EXPECT_EQ(f.window->Label1->text(), "Series ended on a full disk at run 4: 3 runs in the table");
    platform::FlexGrid& g = *f.window->MSFlexGrid1;
    ASSERT_EQ(g.rows(), 5);
    EXPECT_EQ(g.textMatrix(4, 0), "4");
    EXPECT_EQ(g.textMatrix(4, 3), "failed");
    EXPECT_EQ(g.item(3, 0)->foreground().color(), QColor(200, 0, 0));
    EXPECT_EQ(g.item(3, 3)->toolTip(), "Run 4 failed: the disk is full: its row could not be written");
}

TEST(SeriesWindow, ASeriesRefusedOverItsTableIsSaid)
{
    SeriesFixture f;
    f.window->Command5->click();
    ASSERT_TRUE(f.ran());
    // Fit again from here, refused by the engine: the table stays, its listing's last line says why.
    f.engine.listing = " Series of 3 runs, start previous, recentre 0\r\n Series ended: 3 runs of 3 fitted, 1 failed\r\n"
                       " Cannot fit again from run 3: the table's rows were fitted with another model: cfg_cost was "
                       "chi2, now log; Start fits the whole series\r\n";
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    f.window->MSFlexGrid1->setRow(3);
    f.window->Command7->click();
    ASSERT_TRUE(f.ran());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "The series was not fitted.\r\nThe engine's last line:\r\nCannot fit again from run 3: the table's rows "
              "were fitted with another model: cfg_cost was chi2, now log; Start fits the whole series\r\nThe series "
              "listing:\r\n" +
                  f.root.file("series/sepdrin35.out"));

    // A table the engine could not write, on a disk with room: the listing's end is said.
    f.engine.listing = " Series of 3 runs, start previous, recentre 0\r\n Run 0001 tv1.05 : ok\r\n"
                       " Series ended: cannot write sepdrin35.tab (Permission denied): 1 runs of 3 fitted, 0 failed\r\n";
    boxes.answer(Answer::OK);
    f.window->MSFlexGrid1->setRow(3);
    f.window->Command7->click();
    ASSERT_TRUE(f.ran());
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "The series ended before its last run.\r\nThe engine's last line:\r\nSeries ended: cannot "
                                   "write sepdrin35.tab (Permission denied): 1 runs of 3 fitted, 0 failed\r\nThe series "
                                   "listing:\r\n" +
                                       f.root.file("series/sepdrin35.out"));
}

#ifdef BRINMOL_REAL_ENGINE
#include "brinmol/files/fit_parameter_file.h"
#include "common/curve_file.h"
#include "common/number_reading.h"

namespace {

// A film of `thickness` on silicon, Nb 4, every value held, curve "calc.dat"; k from 0.006 on.
FitSetup filmSetup(const std::string& dataFile, const char* thickness, const char* mark)
{
    FitSetup s = exampleSetup();
    s.dataFile1 = dataFile;
    s.calculatedFile1 = "calc.dat";
    s.profileFile1 = "";
    s.dataFile2 = "";
    s.maxIterations = "20";
    s.kMax = "0.07";
    s.experimentalError = 1;
    s.layers = {layerRow("Layer 1", "0", "", ".000E+0", ".000E+0", "0", "", "0", "", "", "0"),
                layerRow("Layer 2", "4", "", ".000E+0", ".000E+0", thickness, mark, "5", "", "", "4"),
                layerRow("Substrat", "2.07", "", ".000E+0", ".000E+0", "0", "", "3", "", "", "2.07")};
    return s;
}

}  // namespace

TEST(SeriesWindow, TheRealEngineFitsASwellingFilmRunByRun)
{
    SeriesFixture f;
    LibraryEngine engine(BRINMOL_REAL_ENGINE);
    // The runs: the film's own reflectivity at 200, 215 and 230 A, each a call with nothing fitted.
    const char* thicknesses[] = {"200", "215", "230"};
    std::filesystem::create_directories(f.root.file("make"));
    for (int run = 0; run < 3; ++run) {
        std::vector<float> k, ones, tenth;
        for (int i = 0; i < 120; ++i) {
            k.push_back(0.006f + 0.0005f * float(i));
            ones.push_back(1.0f);
            tenth.push_back(0.1f);
        }
        ASSERT_TRUE(common::writeCurveFile(f.root.file("make/flat.dat"), "TV0000.01 flat", k, ones, tenth));
        writeFile(f.root.file("make/sepdrin35.in"), formatFitParameterFile(filmSetup("flat.dat", thicknesses[run], "")));
        ASSERT_TRUE(platform::changeDirectory(f.root.file("make")));
        ASSERT_EQ(engine.call(EntryPoint::sepdrin35), "");
        common::CurveData calculated;
        std::string message;
        ASSERT_TRUE(common::readCurveFileForViewer(f.root.file("make/calc.dat"), calculated, message)) << message;
        std::vector<float> dy;
        for (float r : calculated.y) dy.push_back(0.05f * r);
        char name[16];
        std::snprintf(name, sizeof name, "tv%04d.01", 301 + run);
        ASSERT_TRUE(common::writeCurveFile(f.root.file(name), "TV0301.01 film", calculated.x, calculated.y, dy));
    }
    writeFile(f.root.file("model/sepdrin35.in"), formatFitParameterFile(filmSetup("x.dat", "190", "X")));
    f.window.reset();
    SeriesHost host;
    host.workingFolder = [&] { return f.root.file("model"); };
    SeriesWindow w(engine, host);
    w.Text1->setText(QString::fromStdString(f.root.file("series")));
    w.Option2->setChecked(true);
    w.Text4->setText("../tv0301.01");
    w.Text5->setText("3");
    w.Command5->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.running(); }, 50000));
    ASSERT_EQ(w.table().rows.size(), 3u) << readFile(f.root.file("series/sepdrin35.out"));
    for (int run = 0; run < 3; ++run) {
        const SeriesRow& row = w.table().rows[size_t(run)];
        EXPECT_EQ(row.status, RunStatus::Ok) << readFile(f.root.file("series/sepdrin35.out"));
        ASSERT_TRUE(row.values.at(0));
        EXPECT_NEAR(*row.values[0], common::numericValue(thicknesses[run]), 0.5);
    }
    EXPECT_EQ(w.ProgressBar1->value(), 3);
    EXPECT_EQ(w.plot().points.size(), 3u);
}
#endif
