// One fit from the window through the real engine library, on a curve made by the engine itself;
// the file it fitted refused by the window's saves and prints; a sampling and a least-squares fit.
#include "brinmol/posterior/posterior_window.h"

#include "box_script_guard.h"
#include "common/curve_file.h"
#include "common/number_reading.h"
#include "platform/flex_grid.h"
#include "platform/printer.h"
#include "wait_for.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <filesystem>
#include <functional>

using namespace brinmol;
using namespace brinmol::test;

namespace {

// A curve of `points` k values from 0.006 Å⁻¹ by `dk`, R 1 and σ 0.1: data that the first
// fit's own curve replaces.
bool writeFlatCurve(const std::string& path, int points, float dk)
{
    std::vector<float> k, ones, tenth;
    for (int i = 0; i < points; ++i) {
        k.push_back(0.006f + dk * float(i));
        ones.push_back(1.0f);
        tenth.push_back(0.1f);
    }
    return common::writeCurveFile(path, "TV1234.05 example", k, ones, tenth);
}

// The example set-up for one engine run on `dataFile` and no second spectrum: curve "calc.dat",
// no profile, no iterations, Kmax 0.07, the errors of the data file; a film of 200 Å marked
// for the fit, Nb 4, on the substrate.
FitSetup engineRunSetup(const std::string& dataFile)
{
    FitSetup s = exampleSetup();
    s.dataFile1 = dataFile;
    s.calculatedFile1 = "calc.dat";
    s.profileFile1 = "";
    s.dataFile2 = "";
    s.maxIterations = "0";
    s.kMax = "0.07";
    s.experimentalError = 1;
    s.layers = {layerRow("Layer 1", "0", "", ".000E+0", ".000E+0", "0", "", "0", "", "", "0"),
                layerRow("Layer 2", "4", "", ".000E+0", ".000E+0", "200", "X", "5", "", "", "4"),
                layerRow("Substrat", "2.07", "", ".000E+0", ".000E+0", "0", "", "3", "", "", "2.07")};
    return s;
}

}  // namespace

TEST(EndToEnd, TheRealEngineRunsFromTheWindow)
{
#ifndef BRINMOL_REAL_ENGINE
    GTEST_SKIP() << "no engine library in this build";
#else
    testsupport::TempFolder folder;
    testsupport::CurrentFolder keep("/");
    ASSERT_TRUE(writeFlatCurve(folder.file("data.dat"), 100, 0.0006f));

    FitSetup s = engineRunSetup("data.dat");
    testsupport::writeFile(folder.file("sepdrin35.in"), formatFitParameterFile(s));
    Brinmol1 w(folder.path(), std::make_unique<LibraryEngine>(BRINMOL_REAL_ENGINE));

    // A data file that is not there stops the engine: the window says so and stays.
    w.Text1->setText("nothere.dat");
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(platform::Answer::OK);
        w.Command1->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        // The engine's stop line names the file, and the box says where the listing is.
        const std::string& said = boxes.shown[0].text;
        EXPECT_NE(said.find("nothere.dat"), std::string::npos) << said;
        EXPECT_NE(said.find(folder.file("sepdrin35.out")), std::string::npos) << said;
    }
    EXPECT_TRUE(w.Label14->isHidden());
    w.Text1->setText("data.dat");

    // The model's own reflectivity becomes the measured curve.
    w.Command1->click();
    ASSERT_EQ(testsupport::readFile(folder.file("sepdrin35.ou1")).substr(0, 1), "2")
        << testsupport::readFile(folder.file("sepdrin35.out"));
    common::CurveData calculated;
    std::string message;
    ASSERT_TRUE(common::readCurveFileForViewer(folder.file("calc.dat"), calculated, message)) << message;
    ASSERT_GT(calculated.size(), 50u);
    std::vector<float> dy;
    for (float r : calculated.y) dy.push_back(0.05f * r);
    ASSERT_TRUE(common::writeCurveFile(folder.file("data.dat"), "TV1234.05 model", calculated.x, calculated.y, dy));

    // The measured curve is the model itself: the cost at the starting values is 0.
    w.Command1->click();
    EXPECT_EQ(testsupport::readFile(folder.file("sepdrin35.ou1")).substr(0, 1), "2");
    w.Option2->click();
    EXPECT_LT(std::fabs(common::numericValue(w.Text14->text().toStdString())), 1e-3) << w.Text14->text().toStdString();
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(2, 5), "200");
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(2, 1), "4");

    // From a wrong thickness each method comes back towards the right one.
    const std::pair<bool, bool> methods[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (auto [monteCarlo, bruteForce] : methods) {
        w.Option1->click();
        w.MSFlexGrid1->setTextMatrix(1, 1, "150");  // thickness bounds and step of the search
        w.MSFlexGrid1->setTextMatrix(1, 2, "250");
        w.MSFlexGrid1->setTextMatrix(1, 3, "1");
        w.MSFlexGrid2->setTextMatrix(2, 5, "185");
        w.Text10->setText("200");
        w.Check5->setChecked(monteCarlo);
        w.Check7->setChecked(bruteForce);
        w.Command1->click();
        EXPECT_EQ(testsupport::readFile(folder.file("sepdrin35.ou1")).substr(0, 1), "2");
        w.Option2->click();
        const double thickness = common::numericValue(w.MSFlexGrid2->textMatrix(2, 5));
        EXPECT_LT(std::fabs(thickness - 200), 5)
            << monteCarlo << bruteForce << "\n" << testsupport::readFile(folder.file("sepdrin35.ou2"));
        EXPECT_EQ(w.MSFlexGrid2->textMatrix(2, 6), "X");
    }

    // A data point beyond single precision is no measurement: the engine stops naming its line,
    // the window says so, and "Final values" does not show the previous fit as this one's.
    w.Option1->click();
    const std::string fitted = w.MSFlexGrid2->textMatrix(2, 5);
    testsupport::writeFile(folder.file("data.dat"), "TV1234.05 damaged\r\n0.1000E-01 0.9000E+00 0.9000E-01\r\n"
                                                    "0.2000E-01 0.1000E+41 0.1000E+00\r\n");
    testsupport::ScriptedBoxes boxes;
    boxes.answer(platform::Answer::OK).answer(platform::Answer::OK);
    w.Command1->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(" Number out of range (max=3.4028235E+38) in line 3 of data file : data.dat"),
              std::string::npos)
        << boxes.shown[0].text;
    EXPECT_EQ(testsupport::readFile(folder.file("sepdrin35.ou1")), "0\r\n");
    w.Option2->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_NE(boxes.shown[1].text.find("not shown"), std::string::npos);
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(2, 5), fitted);
#endif
}

// The file the engine read for a fit is one of this run's sources for the window too: every output
// box of the window, and Print to file, refuse it by name and write nothing, whichever data file
// the next fit names.
TEST(EndToEnd, TheFileTheEngineFittedIsRefusedByEverySaveAndPrint)
{
#ifndef BRINMOL_REAL_ENGINE
    GTEST_SKIP() << "no engine library in this build";
#else
    testsupport::TempFolder drive;
    testsupport::ScopedEnv driveC("SUITE_DRIVE_C", drive.path().c_str());
    testsupport::ScopedEnv pdfEnv("SUITE_PRINT_TO_PDF", nullptr);
    testsupport::CurrentFolder keep("/");
    std::filesystem::create_directory(drive.file("data"));
    const std::string folder = drive.file("data");
    for (const char* name : {"reflectivity.txt", "substrate.txt"})
        ASSERT_TRUE(writeFlatCurve(folder + "/" + name, 100, 0.0006f));
    const std::string measured = testsupport::readFile(folder + "/reflectivity.txt");

    FitSetup s = engineRunSetup("c:\\data\\reflectivity.txt");
    testsupport::writeFile(folder + "/sepdrin35.in", formatFitParameterFile(s));
    Brinmol1 w(folder, std::make_unique<LibraryEngine>(BRINMOL_REAL_ENGINE));
    w.Command1->click();
    ASSERT_EQ(testsupport::readFile(folder + "/sepdrin35.ou1").substr(0, 1), "2")
        << testsupport::readFile(folder + "/sepdrin35.out");

    const std::string refused = " was read by this program and is not replaced: nothing is computed or written";
    struct Box {
        const char* name;
        std::function<void()> setUp;
    };
    const std::vector<Box> boxes{
        {"Calculated ref :", [&] { w.Text2->setText("reflectivity.txt"); }},
        {"profile", [&] { w.Text3->setText("c:\\DATA\\.\\Reflectivity.txt"); }},
        {"Calculated ref: of spectrum 2",
         [&] {
             w.Text19->setText("substrate.txt");
             w.Text20->setText(QString::fromStdString(folder + "/reflectivity.txt"));
         }},
        {"profile of spectrum 2",
         [&] {
             w.Text19->setText("substrate.txt");
             w.Text20->setText("calc2.dat");
             w.Text3->setText("profile.dat");
             w.Text21->setText("reflectivity.txt");
         }},
    };
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.name);
        w.Text1->setText("substrate.txt");
        w.Text2->setText("calc.dat");
        w.Text3->setText("");
        w.Text19->setText("");
        box.setUp();
        testsupport::ScriptedBoxes shown;
        shown.answer(platform::Answer::OK);
        w.Command1->click();
        ASSERT_EQ(shown.shown.size(), 1u);
        EXPECT_NE(shown.shown[0].text.find(refused), std::string::npos) << shown.shown[0].text;
        EXPECT_EQ(testsupport::readFile(folder + "/reflectivity.txt"), measured);
    }

    // Print to file over the fitted curve, in the Windows form of its name.
    std::string target = "c:\\data\\reflectivity.txt";
    platform::setPrintDialogHook([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(target));
        return true;
    });
    {
        testsupport::ScriptedBoxes shown;
        shown.answer(platform::Answer::OK);
        w.Command3->click();
        ASSERT_EQ(shown.shown.size(), 1u);
        EXPECT_EQ(shown.shown[0].text, target + " was read by this program and is not replaced: nothing is written");
    }
    platform::setPrintDialogHook(nullptr);
    EXPECT_EQ(testsupport::readFile(folder + "/reflectivity.txt"), measured);
#endif
}

// A posterior sampling and a least-squares fit from the window through the real engine, on a
// curve the engine made: a setting the engine refuses is shown with the engine's line; the
// window waits for the sampling on its worker thread, then "Posterior" shows the chain's values
// named as the grid names them, around the model's; least squares comes back to the model.
TEST(EndToEnd, APosteriorSamplingAndALeastSquaresFitRunFromTheWindow)
{
#ifndef BRINMOL_REAL_ENGINE
    GTEST_SKIP() << "no engine library in this build";
#else
    testsupport::TempFolder folder;
    testsupport::CurrentFolder keep("/");
    {
        LibraryEngine probe(BRINMOL_REAL_ENGINE);
        if (!probe.findMethod("sepdrin41").empty()) GTEST_SKIP() << "an engine library without the sampler";
    }
    ASSERT_TRUE(writeFlatCurve(folder.file("data.dat"), 60, 0.001f));
    FitSetup s = engineRunSetup("data.dat");
    s.range[0] = {" 150", " 250", " 1"};
    s.layers = {layerRow("Layer 1", "0", "", ".000E+0", ".000E+0", "0", "", "0", "", "", "0"),
                layerRow("Film", "4", "", ".000E+0", ".000E+0", "200", "X", "0", "", "", "4"),
                layerRow("Substrat", "2.07", "", ".000E+0", ".000E+0", "0", "", "0", "", "", "2.07")};
    testsupport::writeFile(folder.file("sepdrin35.in"), formatFitParameterFile(s));
    Brinmol1 w(folder.path(), std::make_unique<LibraryEngine>(BRINMOL_REAL_ENGINE));
    w.Command1->click();  // the model's own curve, with 5 % errors, becomes the data
    common::CurveData calculated;
    std::string message;
    ASSERT_TRUE(common::readCurveFileForViewer(folder.file("calc.dat"), calculated, message)) << message;
    std::vector<float> dy;
    for (float r : calculated.y) dy.push_back(0.05f * r);
    ASSERT_TRUE(common::writeCurveFile(folder.file("data.dat"), "TV1234.05 model", calculated.x, calculated.y, dy));
    w.Combo3->setCurrentIndex(3);
    // A setting the engine refuses stops the call with its line, which the window shows.
    testsupport::writeFile(folder.file("sepdrin35.cfg"), "walkers = 1\r\n");
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(platform::Answer::OK);
        w.Command1->click();
        ASSERT_TRUE(testsupport::waitFor([&] { return !w.methodRunning() && !boxes.shown.empty(); }, 60000));
        EXPECT_NE(boxes.shown[0].text.find("The fit stopped before its end"), std::string::npos) << boxes.shown[0].text;
        EXPECT_NE(boxes.shown[0].text.find("walkers"), std::string::npos) << boxes.shown[0].text;
    }
    testsupport::writeFile(folder.file("sepdrin35.cfg"), "walkers = 8\r\nsteps = 60\r\nburn = 20\r\nseed = 5\r\n");

    testsupport::ScriptedBoxes none;
    w.Command1->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.methodRunning(); }, 60000));
    ASSERT_EQ(testsupport::readFile(folder.file("sepdrin35.ou1")).substr(0, 1), "2")
        << testsupport::readFile(folder.file("sepdrin35.out"));
    w.Command13->click();
    auto* p = w.findChild<PosteriorWindow*>("Posterior");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->MSFlexGrid1->rows(), 2);
    EXPECT_EQ(p->MSFlexGrid1->textMatrix(1, 0), w.MSFlexGrid2->textMatrix(2, 0) + " Thic(A)");
    EXPECT_LT(std::fabs(common::numericValue(p->MSFlexGrid1->textMatrix(1, 1)) - 200), 2)
        << p->MSFlexGrid1->textMatrix(1, 1);
    EXPECT_FALSE(p->Picture1->pixmap().isNull());
    EXPECT_TRUE(p->Label2->text().contains("onverged")) << p->Label2->text().toStdString();

    // Least squares from a thickness 4 % off comes back to the model's, "Final values" shows it.
    w.Option1->click();
    w.MSFlexGrid2->setTextMatrix(2, 5, "192");
    w.Combo3->setCurrentIndex(1);
    w.Command1->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.methodRunning(); }, 60000));
    EXPECT_TRUE(w.Label22->text().startsWith("Least squares ended after ")) << w.Label22->text().toStdString();
    w.Option2->click();
    EXPECT_LT(std::fabs(common::numericValue(w.MSFlexGrid2->textMatrix(2, 5)) - 200), 0.5)
        << w.MSFlexGrid2->textMatrix(2, 5);
#endif
}
