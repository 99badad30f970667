// "Method" of the fitting window: the controls and where they stand, a method past the step
// search run on a worker thread while the window shows its progress and stays responsive, the
// stop of a sampling, a library without the method, and the settings window.
#include "brinmol/brinmol1.h"
#include "brinmol/method_settings/method_settings_dialog.h"
#include "brinmol/shared/method_strip.h"
#include "brinmol/posterior/posterior_window.h"

#include "box_script_guard.h"
#include "folder_watch.h"
#include "platform/flex_grid.h"
#include "posterior_fixtures.h"
#include "wait_for.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace brinmol;
using namespace brinmol::test;
using platform::Answer;
using testsupport::readFile;
using testsupport::writeFile;
using testsupport::waitFor;

namespace {

// An engine whose methods run until the test lets them end (or a stop file appears), reporting
// the progress the test sets; it writes the final status as the engine does.
class HeldEngine : public FitEngine {
public:
    explicit HeldEngine(const std::string& folder) : watch_(folder) {}
    std::string call(EntryPoint) override
    {
        ++stepSearchCalls;
        return {};
    }
    std::string findMethod(const std::string& entry) override
    {
        return entry == missing ? "Entry point " + entry + " not found in the sepdrin35 library" : std::string();
    }
    void runMethod(const std::string& entry) override
    {
        ran = entry;
        running = true;
        watch_.waitFor([&] { return release || std::filesystem::exists("sepdrin35.stp"); });
        sawStopFile = std::filesystem::exists("sepdrin35.stp");
        if (sawStopFile) std::filesystem::remove("sepdrin35.stp");
        testsupport::writeFile("sepdrin35.ou1", finalStatus);
        if (!listing.empty()) testsupport::writeFile("sepdrin35.out", listing);
        running = false;
    }
    bool progress(MethodProgress& p) override
    {
        p.evaluations = evaluations;
        p.bestCost = 0.5;
        p.stepsDone = stepsDone;
        p.stepsTotal = stepsTotal;
        return running;
    }
    // Lets a running method end.
    void finish()
    {
        release = true;
        watch_.wake();
    }
    std::atomic<bool> release{false}, running{false}, sawStopFile{false};
    std::atomic<long long> evaluations{0}, stepsDone{0}, stepsTotal{0};
    std::string ran, missing;
    std::string finalStatus = "2\r\n", listing;  // the status and listing the method leaves
    int stepSearchCalls = 0;

private:
    testsupport::FolderWatch watch_;
};

struct MethodFixture {
    MethodFixture()
    {
        writeFile(folder.file("sepdrin35.in"), formatFitParameterFile(exampleSetup()));
        auto e = std::make_unique<HeldEngine>(folder.path());
        engine = e.get();
        window = std::make_unique<Brinmol1>(folder.path(), std::move(e));
    }
    testsupport::TempFolder folder;
    testsupport::CurrentFolder keep{"/"};
    HeldEngine* engine = nullptr;
    std::unique_ptr<Brinmol1> window;
};

}  // namespace

// The new controls stand where no control of the form is, and the window opens on "Step search",
// the check boxes' choice.
TEST(FitMethods, TheControlsStandWhereNoControlOfTheFormIs)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    ASSERT_EQ(w.Combo3->count(), 4);
    EXPECT_EQ(w.Combo3->itemText(0), "Step search");
    EXPECT_EQ(w.Combo3->itemText(3), "Posterior sampling");
    EXPECT_EQ(w.Combo3->currentIndex(), 0);
    EXPECT_EQ(w.chosenMethod(), FitMethod::StepSearch);
    EXPECT_EQ(w.Command12->text(), "Settings");
    EXPECT_EQ(w.Command13->text(), "Posterior");
    EXPECT_EQ(w.Command14->text(), "Stop");
    EXPECT_TRUE(w.Command14->isHidden() && w.ProgressBar1->isHidden());
    for (QWidget* added : std::initializer_list<QWidget*>{w.Combo3, w.Command12, w.Command13, w.Command14,
                                                          w.ProgressBar1, w.Label22,
                                                          w.findChild<QLabel*>("Label21")}) {
        ASSERT_NE(added, nullptr);
        EXPECT_TRUE(w.rect().contains(added->geometry())) << added->objectName().toStdString();
        for (QWidget* other : w.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other == added || other->objectName().isEmpty()) continue;
            EXPECT_FALSE(other->geometry().intersects(added->geometry()))
                << added->objectName().toStdString() << " over " << other->objectName().toStdString();
        }
    }
    EXPECT_EQ(w.findChild<QLabel*>("Label21")->text(), "Method :");
}

// Least squares runs on a worker thread: the window keeps handling events, shows the
// evaluations and the best cost while it runs, refuses a second start, and says how it ended.
TEST(FitMethods, AMethodRunsWhileTheWindowShowsItsProgress)
{
    MethodFixture f;
    Brinmol1& w = *f.window;
    w.Combo3->setCurrentIndex(1);
    testsupport::ScriptedBoxes none;
    w.Command1->click();
    ASSERT_TRUE(waitFor([&] { return f.engine->running.load(); }));
    EXPECT_EQ(f.engine->ran, "sepdrin39");
    EXPECT_TRUE(w.methodRunning());
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_FALSE(w.Combo3->isEnabled());
    EXPECT_FALSE(w.Command14->isHidden());  // every method stops on request
    EXPECT_TRUE(w.ProgressBar1->isHidden());  // the least squares has no steps to count
    f.engine->evaluations = 120;
    ASSERT_TRUE(waitFor([&] { return w.Label22->text() == "Least squares: 120 evaluations, best cost .5"; }));
    // The window answers while the fit runs: a typed value takes, a second start does nothing.
    w.Text4->setText("0.006");
    w.startFit();
    EXPECT_EQ(f.engine->stepSearchCalls, 0);
    EXPECT_EQ(readFile(f.folder.file("sepdrin35.ou1")), "0\r\n");
    f.engine->finish();
    ASSERT_TRUE(waitFor([&] { return !w.methodRunning(); }));
    EXPECT_TRUE(w.Command1->isEnabled());
    EXPECT_TRUE(w.Label14->isHidden());
    EXPECT_EQ(w.Label22->text().toStdString().rfind("Least squares ended after ", 0), 0u);
    // The fit parameter file the method read is the window's.
    EXPECT_NE(readFile(f.folder.file("sepdrin35.in")).find(" 00.005000"), std::string::npos);
}

// A sampling shows a progress bar of its steps and a "Stop" that makes the stop file; the
// sampling ends after its step and the window is as before.
TEST(FitMethods, ASamplingShowsItsStepsAndStopsOnRequest)
{
    MethodFixture f;
    Brinmol1& w = *f.window;
    w.Combo3->setCurrentIndex(3);
    writeFile(f.folder.file("sepdrin35.stp"), "left from before\r\n");
    testsupport::ScriptedBoxes none;
    w.Command1->click();
    ASSERT_TRUE(waitFor([&] { return f.engine->running.load(); }));
    EXPECT_EQ(f.engine->ran, "sepdrin41");
    EXPECT_FALSE(w.Command14->isHidden());
    EXPECT_FALSE(w.ProgressBar1->isHidden());
    f.engine->stepsTotal = 1000;
    f.engine->stepsDone = 250;
    f.engine->evaluations = 8000;
    ASSERT_TRUE(waitFor([&] { return w.ProgressBar1->value() == 250; }));
    EXPECT_EQ(w.ProgressBar1->maximum(), 1000);
    EXPECT_EQ(w.ProgressBar1->format(), "250 of 1000 steps");
    ASSERT_TRUE(waitFor([&] { return w.Label22->text() == "Posterior sampling: step 250 of 1000"; }));
    f.engine->stepsDone = 500;  // the time left at the pace of the steps since the first seen
    ASSERT_TRUE(waitFor([&] { return w.Label22->text().startsWith("Posterior sampling: step 500 of 1000, time left "); }));
    w.Command14->click();
    ASSERT_TRUE(waitFor([&] { return !w.methodRunning(); }));
    EXPECT_TRUE(f.engine->sawStopFile.load());
    EXPECT_FALSE(std::filesystem::exists(f.folder.file("sepdrin35.stp")));
    EXPECT_TRUE(w.Command14->isHidden() && w.ProgressBar1->isHidden());
    EXPECT_TRUE(w.Label22->text().endsWith(" s, stopped")) << w.Label22->text().toStdString();
}

// The evolution's bar counts its generations of the most allowed, with the time left.
TEST(FitMethods, AnEvolutionShowsItsGenerations)
{
    MethodFixture f;
    Brinmol1& w = *f.window;
    w.Combo3->setCurrentIndex(2);
    testsupport::ScriptedBoxes none;
    w.Command1->click();
    ASSERT_TRUE(waitFor([&] { return f.engine->running.load(); }));
    EXPECT_EQ(f.engine->ran, "sepdrin40");
    EXPECT_FALSE(w.ProgressBar1->isHidden());
    f.engine->stepsTotal = 400;
    f.engine->stepsDone = 100;
    ASSERT_TRUE(waitFor([&] { return w.ProgressBar1->value() == 100; }));
    EXPECT_EQ(w.ProgressBar1->maximum(), 400);
    EXPECT_EQ(w.ProgressBar1->format(), "100 of 400 generations");
    f.engine->stepsDone = 200;
    ASSERT_TRUE(waitFor(
        [&] { return w.Label22->text().startsWith("Differential evolution: generation 200 of 400, time left "); }));
    f.engine->finish();
    ASSERT_TRUE(waitFor([&] { return !w.methodRunning(); }));
}

// Every method past the step search stops on "Stop" and on a close of the window: both make the
// stop file; a close keeps the window, its events going, until the method has ended, then closes
// it.
TEST(FitMethods, EveryMethodStopsOnStopAndOnAClose)
{
    for (const int method : {1, 2, 3}) {
        SCOPED_TRACE(method);
        testsupport::ScriptedBoxes none;
        {
            MethodFixture f;
            Brinmol1& w = *f.window;
            w.Combo3->setCurrentIndex(method);
            w.Command1->click();
            ASSERT_TRUE(waitFor([&] { return f.engine->running.load(); }));
            ASSERT_FALSE(w.Command14->isHidden());
            w.Command14->click();
            ASSERT_TRUE(waitFor([&] { return !w.methodRunning(); }));
            EXPECT_TRUE(f.engine->sawStopFile.load());
            EXPECT_TRUE(w.Label22->text().endsWith(" s, stopped")) << w.Label22->text().toStdString();
        }
        MethodFixture f;
        Brinmol1& w = *f.window;
        w.show();
        w.Combo3->setCurrentIndex(method);
        w.Command1->click();
        ASSERT_TRUE(waitFor([&] { return f.engine->running.load(); }));
        EXPECT_FALSE(w.close());
        EXPECT_TRUE(w.isVisible());
        ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }));
        EXPECT_TRUE(f.engine->sawStopFile.load());
        EXPECT_FALSE(w.methodRunning());
    }
}

// A fit running in the folder from another program (its mark on the folder, held here through a
// second open of it) refuses every start with a box naming the folder; nothing is written.
TEST(FitMethods, AFitOfAnotherWindowInTheFolderRefusesEveryStart)
{
    MethodFixture f;
    Brinmol1& w = *f.window;
    const int other = ::open(f.folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    for (const int method : {0, 1, 2, 3}) {
        SCOPED_TRACE(method);
        w.Combo3->setCurrentIndex(method);
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        w.Command1->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "A fit is running in " + f.folder.path() + " from another window.\r\nFit not started.");
        EXPECT_FALSE(w.methodRunning());
        EXPECT_EQ(f.engine->stepSearchCalls, 0);
        EXPECT_FALSE(std::filesystem::exists(f.folder.file("sepdrin35.ou1")));
    }
    ::close(other);
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);  // this engine leaves the status as it was
    w.Combo3->setCurrentIndex(0);
    w.Command1->click();
    EXPECT_EQ(f.engine->stepSearchCalls, 1);
}

// With no value marked, each method past the step search gives the same box and nothing runs.
TEST(FitMethods, NothingMarkedGivesTheSameBoxForEveryMethod)
{
    FitSetup unmarked = exampleSetup();
    for (LayerRow& row : unmarked.layers)
        for (const int column : {NbMarkColumn, ThicknessMarkColumn, RoughnessMarkColumn}) row[column] = "";
    MethodFixture f;
    Brinmol1& w = *f.window;
    w.applySetup(unmarked);
    for (const int method : {1, 2, 3}) {
        SCOPED_TRACE(method);
        w.Combo3->setCurrentIndex(method);
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        w.Command1->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "No value is marked for fitting: an \"X\" right of a value in the layer grid, "
                                       "\"Fit d:\" or \"Fit d(%):\" marks one.\r\nFit not started.");
        EXPECT_FALSE(w.methodRunning());
        EXPECT_TRUE(f.engine->ran.empty());
        EXPECT_FALSE(std::filesystem::exists(f.folder.file("sepdrin35.ou1")));
    }
    testsupport::ScriptedBoxes none;
    w.Check4->setChecked(true);  // the scale coefficient alone is a fitted value
    w.Command1->click();
    ASSERT_TRUE(waitFor([&] { return f.engine->running.load(); }));
    f.engine->finish();
    ASSERT_TRUE(waitFor([&] { return !w.methodRunning(); }));
}

// A call the engine refused (it ended before any result, its reason in the listing) is not
// reported as a fit that ended.
TEST(FitMethods, ACallTheEngineRefusedIsSaidToBeRefused)
{
    MethodFixture f;
    Brinmol1& w = *f.window;
    f.engine->finalStatus = "0\r\n";
    f.engine->listing = " sepdrin35.cfg line 1: burn must be below the steps\r\n";
    f.engine->release = true;
    w.Combo3->setCurrentIndex(1);
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    w.Command1->click();
    ASSERT_TRUE(waitFor([&] { return !w.methodRunning(); }));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("burn must be below the steps"), std::string::npos);
    EXPECT_EQ(w.Label22->text(), "Least squares refused by the engine: nothing fitted (the reason is in the fit listing)");
}

// A full disk leaves the status the start wrote ("0"): the line under the grid names the disk, as
// the box does, not a refusal by the engine.
TEST(FitMethods, AFullDiskIsNotSaidToBeARefusal)
{
    StartFitOutcome outcome{StartFitEnd::Stopped, "The disk holding /x is full", "Warning", '0', true};
    EXPECT_EQ(methodEndText("Least squares", 3.0, false, outcome), "Least squares stopped after 3 s: the disk is full");
    outcome.diskFull = false;
    EXPECT_EQ(methodEndText("Least squares", 3.0, false, outcome),
              "Least squares refused by the engine: nothing fitted (the reason is in the fit listing)");
}

// A calculated curve named as a file of the engine is refused as a file of the program, before
// any question whether to replace it: the engine is not called, its last listing stays.
TEST(FitMethods, AnOutputNamedAsAnEngineFileIsRefusedBeforeTheQuestion)
{
    for (const char* name : {"sepdrin35.ou4", "sepdrin35.chn", "sepdrin35.cfg", "sepdrin35.stp"}) {
        SCOPED_TRACE(name);
        MethodFixture f;
        Brinmol1& w = *f.window;
        writeFile(f.folder.file("sepdrin35.out"), "the last listing\r\n");
        writeFile(f.folder.file(name), "kept\r\n");
        w.Combo3->setCurrentIndex(1);
        w.Text2->setText(name);
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        w.Command1->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  std::string(name) + " is a file of this program and is not replaced: nothing is computed or written");
        EXPECT_FALSE(w.methodRunning());
        EXPECT_TRUE(f.engine->ran.empty());
        EXPECT_EQ(readFile(f.folder.file("sepdrin35.out")), "the last listing\r\n");
    }
}

// A library older than the method has no entry point for it: the window says so and writes
// nothing.
TEST(FitMethods, AMethodTheLibraryDoesNotHaveIsExplained)
{
    MethodFixture f;
    f.engine->missing = "sepdrin40";
    f.window->Combo3->setCurrentIndex(2);
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    f.window->Command1->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "\"Differential evolution\" cannot run: the engine library has no entry point "
                                   "sepdrin40.\r\nThe library is older than this program, or missing:\r\nEntry point "
                                   "sepdrin40 not found in the sepdrin35 library");
    EXPECT_FALSE(f.window->methodRunning());
    EXPECT_FALSE(std::filesystem::exists(f.folder.file("sepdrin35.ou1")));
}

// Closing the window during a sampling stops it and waits for it: no thread outlives the window.
TEST(FitMethods, ClosingTheWindowEndsASampling)
{
    MethodFixture f;
    f.window->Combo3->setCurrentIndex(3);
    testsupport::ScriptedBoxes none;
    f.window->Command1->click();
    ASSERT_TRUE(waitFor([&] { return f.engine->running.load(); }));
    f.window.reset();
    EXPECT_FALSE(std::filesystem::exists(f.folder.file("sepdrin35.stp")));
}

// "Posterior" during a sampling shows the steps written so far as the sampling's own, not as
// a sampling that failed, and not the summary an earlier sampling left.
TEST(FitMethods, ThePosteriorOfASamplingUnderWayShowsItsStepsSoFar)
{
    MethodFixture f;
    writeFile(f.folder.file("sepdrin35.ou4"), kSummary);  // an earlier sampling's
    f.window->Combo3->setCurrentIndex(3);
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    f.window->Command1->click();
    ASSERT_TRUE(waitFor([&] { return f.engine->running.load(); }));
    f.window->Command13->click();  // nothing written yet: said so, as under way
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("under way"), std::string::npos) << boxes.shown[0].text;
    writeFile(f.folder.file("sepdrin35.chn"), chainText());
    f.window->Command13->click();
    auto* window = f.window->findChild<PosteriorWindow*>("Posterior");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Label2->text().toStdString(),
              "The sampling is under way: the steps written so far are shown; tau, ESS and the acceptance come with "
              "its summary at its end.");
    EXPECT_EQ(boxes.shown.size(), 1u);
    f.engine->finish();
    ASSERT_TRUE(waitFor([&] { return !f.window->methodRunning(); }));
}

// The settings window: filled from the file, written on OK keeping the file's comments, a slip
// refused with nothing written, and a folder of the file's name refused.
TEST(FitMethods, TheSettingsWindowWritesTheSettingsFile)
{
    WindowFixture f;
    writeFile(f.folder.file("sepdrin35.cfg"), "# mine\r\nsteps = 2000\r\n");
    f.window->Command12->click();
    auto* d = f.window->findChild<MethodSettingsDialog*>("MethodSettings");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->Text5->text(), "2000");
    EXPECT_EQ(d->Combo1->currentText(), "(default)");
    d->Combo1->setCurrentIndex(d->Combo1->findText("chi2"));
    d->Combo3->setCurrentIndex(d->Combo3->findText("file"));
    d->Text4->setText("32");
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        d->Text6->setText("2000");
        d->Command1->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "\"2000\" in \"Burn:\" is out of range: it takes a whole number from 0 to 1999 "
                                       "(\"Steps:\" 2000).\r\nNothing written.");
        EXPECT_EQ(readFile(f.folder.file("sepdrin35.cfg")), "# mine\r\nsteps = 2000\r\n");
    }
    d->Text6->setText("500");
    testsupport::ScriptedBoxes none;
    d->Command1->click();
    EXPECT_EQ(readFile(f.folder.file("sepdrin35.cfg")),
              "# mine\r\nsteps = 2000\r\ncost = chi2\r\nresolution = file\r\nwalkers = 32\r\nburn = 500\r\n");
    ASSERT_TRUE(waitFor([&] { return f.window->findChild<MethodSettingsDialog*>("MethodSettings") == nullptr; }));

    std::filesystem::remove(f.folder.file("sepdrin35.cfg"));
    std::filesystem::create_directory(f.folder.file("sepdrin35.cfg"));
    f.window->Command12->click();
    d = f.window->findChild<MethodSettingsDialog*>("MethodSettings");
    ASSERT_NE(d, nullptr);
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    d->Command1->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "The method settings cannot be written: " + f.folder.file("sepdrin35.cfg") + " is not a file.");
    EXPECT_TRUE(std::filesystem::is_directory(f.folder.file("sepdrin35.cfg")));
    d->Command2->click();
}
