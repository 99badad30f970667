// The "Joint fit" window: its button in the fitting window, the members read from their folders,
// Link, Share and weights written into the joint file, a new member from the window's model, the
// plot's decades, and with the real engine a joint least squares of two contrasts started from
// the window, one member's final values then loaded into the fitting window.
#include "brinmol/joint/joint_window.h"
#include "brinmol/uncertainties/uncertainty_window.h"

#include "box_script_guard.h"
#include "common/curve_file.h"
#include "common/file_io.h"
#include "common/number_reading.h"
#include "folder_watch.h"
#include "platform/flex_grid.h"
#include "platform/folder_dialog.h"
#include "platform/system.h"
#include "temp_folder.h"
#include "wait_for.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace brinmol;
using namespace brinmol::test;
using platform::Answer;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// A film on a backing of Nb `backing` (the contrast), its thickness and Nb marked with `mark`; data
// "data.dat", curve "calc.dat", k from 0.006 to 0.07.
FitSetup contrastSetup(const char* backing, const char* thickness, const char* mark)
{
    FitSetup s = exampleSetup();
    s.dataFile1 = "data.dat";
    s.calculatedFile1 = "calc.dat";
    s.profileFile1 = "";
    s.dataFile2 = "";
    s.maxIterations = "30";
    s.kMax = "0.07";
    s.experimentalError = 1;
    s.layers = {layerRow("Layer 1", "0", "", ".000E+0", ".000E+0", "0", "", "0", "", "", "0"),
                layerRow("Layer 2", "4", mark, ".000E+0", ".000E+0", thickness, mark, "5", "", "", "4"),
                layerRow("Substrat", backing, "", ".000E+0", ".000E+0", "0", "", "3", "", "", backing)};
    s.layerCount = " 2";
    return s;
}

// A curve of `points` points from k = 0.006, R = `scale`/(1 + 1000 i), 5 % errors.
void writeData(const std::string& path, float scale, int points = 40)
{
    std::vector<float> k, r, dr;
    for (int i = 0; i < points; ++i) {
        k.push_back(0.006f + 0.0016f * float(i));
        r.push_back(scale / (1.0f + 1000.0f * float(i)));
        dr.push_back(0.05f * r.back());
    }
    ASSERT_TRUE(common::writeCurveFile(path, "TV0000.01 contrast", k, r, dr));
}

const std::string kJoint = "# two contrasts\r\nmember = d2o\r\nmember = h2o   # light water\r\n";

struct JointFixture {
    explicit JointFixture(std::unique_ptr<FitEngine> engine = std::make_unique<RecordingEngine>())
    {
        for (const char* folder : {"model", "joint/d2o", "joint/h2o", "make/d2o", "make/h2o"})
            std::filesystem::create_directories(root.file(folder));
        writeFile(root.file("model/sepdrin35.in"), formatFitParameterFile(contrastSetup("6.36", "180", "X")));
        for (const char* member : {"d2o", "h2o"}) {
            writeFile(root.file(std::string("joint/") + member + "/sepdrin35.in"),
                      formatFitParameterFile(contrastSetup(member == std::string("d2o") ? "6.36" : "-0.56", "190", "X")));
            writeData(root.file(std::string("joint/") + member + "/data.dat"), 1.0f);
        }
        writeFile(root.file("joint/sepdrin35.jnt"), kJoint);
        platform::setFolderDialogHook([this](const platform::FolderDialogRequest&) { return chosen; });
        main = std::make_unique<Brinmol1>(root.file("model"), std::move(engine));
        chosen = root.file("joint");
        main->Command17->click();
        window = main->findChild<JointWindow*>("JointFit");
    }
    ~JointFixture() { platform::setFolderDialogHook(nullptr); }

    // The cells of the values grid from (row, col) to (rowSel, colSel) selected.
    void select(int row, int col, int rowSel, int colSel)
    {
        platform::FlexGrid& g = *window->MSFlexGrid2;
        g.setRow(row);
        g.setCol(col);
        g.setRowSel(rowSel);
        g.setColSel(colSel);
    }
    int rowOf(const std::string& name) const
    {
        const auto& names = window->valueNames();
        return int(std::find(names.begin(), names.end(), name) - names.begin()) + 1;
    }

    testsupport::TempFolder root;
    testsupport::ScriptedBoxes boxes;
    std::optional<std::string> chosen;
    std::unique_ptr<Brinmol1> main;
    JointWindow* window = nullptr;
};

}  // namespace

TEST(JointWindow, ItsButtonMovesNoControlAndOpensTheChosenFolderWithItsMembers)
{
    JointFixture f;
    const QRect button = f.main->Command17->geometry();
    for (QWidget* other : f.main->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != f.main->Command17 && !other->isWindow()) {
            EXPECT_FALSE(button.intersects(other->geometry())) << other->objectName().toStdString();
        }
    ASSERT_NE(f.window, nullptr);
    EXPECT_EQ(f.window->jointFolder(), f.root.file("joint"));
    // A relative joint folder lies in the fitting window's working folder, wherever the last fit ran.
    ASSERT_TRUE(platform::changeDirectory(f.root.file("joint/d2o")));
    std::filesystem::create_directories(f.root.file("model/other"));
    f.window->Text1->setText("other");
    emit f.window->Text1->editingFinished();
    EXPECT_EQ(f.window->jointFolder(), f.root.file("model/other"));
    EXPECT_EQ(f.window->MSFlexGrid1->rows(), 1);
    ASSERT_TRUE(f.window->openJointFolder(f.root.file("joint")));
    platform::FlexGrid& list = *f.window->MSFlexGrid1;
    ASSERT_EQ(list.rows(), 3);
    EXPECT_EQ(list.textMatrix(1, 0), "d2o");
    EXPECT_EQ(list.textMatrix(2, 0), "h2o");
    EXPECT_EQ(list.textMatrix(2, 1), "data.dat");
    EXPECT_EQ(list.textMatrix(2, 2), "");  // no fit yet: no points, no reduced cost
    EXPECT_EQ(list.textMatrix(2, 4), "1");
    EXPECT_EQ(f.window->valueNames(), (std::vector<std::string>{"thickness_2", "Nb1_2"}));
    EXPECT_EQ(f.window->MSFlexGrid2->textMatrix(1, 2), "190");
    EXPECT_EQ(f.window->MSFlexGrid2->textMatrix(2, 1), "4");
    // The plot: the second member a decade under the first, the same data.
    ASSERT_EQ(f.window->plot().curves.size(), 2u);
    const JointPlotCurve &first = f.window->plot().curves[0], &second = f.window->plot().curves[1];
    ASSERT_EQ(first.y.size(), 40u);
    ASSERT_EQ(second.y.size(), 40u);
    for (size_t j = 0; j < first.y.size(); ++j) {
        EXPECT_DOUBLE_EQ(second.y[j], first.y[j] * 0.1);
        EXPECT_DOUBLE_EQ(second.dy[j], first.dy[j] * 0.1);
    }
    EXPECT_TRUE(first.residual.empty());  // no calculated curve before a fit
    // Printed through the suite's printer: the members' lines and the plot.
    const std::string pdf = f.root.file("joint.pdf");
    testsupport::ScopedEnv toPdf("SUITE_PRINT_TO_PDF", pdf.c_str());
    f.window->Command14->click();
    EXPECT_EQ(readFile(pdf).rfind("%PDF", 0), 0u);
}

TEST(JointWindow, LinkShareAndWeightsAreWrittenIntoTheJointFile)
{
    JointFixture f;
    const std::string path = f.root.file("joint/sepdrin35.jnt");
    f.select(f.rowOf("thickness_2"), 1, f.rowOf("thickness_2"), 2);
    f.window->Command5->click();
    EXPECT_EQ(readFile(path), kJoint + "link = d2o.thickness_2 h2o.thickness_2\r\n");
    EXPECT_EQ(f.window->MSFlexGrid2->textMatrix(f.rowOf("thickness_2"), 2), "190  [L1]");

    f.select(f.rowOf("Nb1_2"), 2, f.rowOf("Nb1_2"), 2);
    f.window->Command7->click();
    EXPECT_EQ(readFile(path), kJoint + "link = d2o.thickness_2 h2o.thickness_2\r\nshare = Nb1_2\r\n");
    EXPECT_EQ(f.window->MSFlexGrid2->textMatrix(f.rowOf("Nb1_2"), 1), "4  [shared]");

    f.select(f.rowOf("thickness_2"), 1, f.rowOf("thickness_2"), 1);
    f.window->Command6->click();
    EXPECT_EQ(readFile(path), kJoint + "share = Nb1_2\r\n");

    // One cell cannot be linked: the box says so, the file stays.
    f.boxes.answer(Answer::OK);
    f.window->Command5->click();
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_NE(f.boxes.shown[0].text.find("at least two"), std::string::npos);
    EXPECT_EQ(readFile(path), kJoint + "share = Nb1_2\r\n");

    f.window->MSFlexGrid1->setRow(2);
    f.window->Text2->setText("2.5");
    f.window->Text2->setModified(true);
    f.window->setWeight();
    EXPECT_EQ(readFile(path), kJoint + "share = Nb1_2\r\nweight = h2o 2.5\r\n");
    EXPECT_EQ(f.window->MSFlexGrid1->textMatrix(2, 4), "2.5");
}

TEST(JointWindow, MembersAreMadeFromTheFittingWindowsModelAddedAndRemoved)
{
    JointFixture f;
    f.boxes.type("cmw");
    f.window->Command4->click();
    EXPECT_EQ(readFile(f.root.file("joint/cmw/sepdrin35.in")), formatFitParameterFile(f.main->collectSetup()));
    EXPECT_EQ(readFile(f.root.file("joint/sepdrin35.jnt")), kJoint + "member = cmw\r\n");
    EXPECT_EQ(f.window->MSFlexGrid1->rows(), 4);
    EXPECT_EQ(f.window->MSFlexGrid2->textMatrix(1, 3), "180");
    // Removed again: its line goes, its folder stays.
    f.window->MSFlexGrid1->setRow(3);
    f.window->Command3->click();
    EXPECT_EQ(readFile(f.root.file("joint/sepdrin35.jnt")), kJoint);
    EXPECT_TRUE(std::filesystem::exists(f.root.file("joint/cmw/sepdrin35.in")));
    // "Add..." takes it back; a folder outside the joint folder is refused.
    f.chosen = f.root.file("joint/cmw");
    f.window->Command2->click();
    EXPECT_EQ(readFile(f.root.file("joint/sepdrin35.jnt")), kJoint + "member = cmw\r\n");
    f.chosen = f.root.file("model");
    f.boxes.answer(Answer::OK);
    f.window->Command2->click();
    ASSERT_EQ(f.boxes.shown.size(), 2u);
    EXPECT_NE(f.boxes.shown[1].text.find("is not"), std::string::npos);
    EXPECT_EQ(f.window->setup().members.size(), 3u);
}

namespace {

// A method that runs in the current directory until the stop file is there, then ends as the
// engine does: its best values written, the status "2".
class StoppableEngine : public RecordingEngine {
public:
    std::string findMethod(const std::string&) override { return {}; }
    void runMethod(const std::string& entry) override
    {
        entries.push_back(entry);
        folder = platform::currentDirectory();
        statusAtStart = readFile("sepdrin35.ou1");
        // Woken by the folder's news of the stop file, never by elapsed time.
        testsupport::FolderWatch watch(folder);
        watch.waitFor([] { return std::filesystem::exists("sepdrin35.stp"); });
        std::filesystem::remove("sepdrin35.stp");
        writeFile("sepdrin35.ou1", "2\r\n");
    }
    std::vector<std::string> entries;
    std::string folder, statusAtStart;
};

}  // namespace

TEST(JointWindow, StartCallsTheMethodInTheJointFolderAndStopEndsIt)
{
    auto owned = std::make_unique<StoppableEngine>();
    StoppableEngine& engine = *owned;
    JointFixture f(std::move(owned));
    f.window->Combo1->setCurrentIndex(2);  // sampling
    f.window->Command9->click();
    ASSERT_TRUE(f.window->running());
    EXPECT_FALSE(f.window->Command9->isEnabled());
    EXPECT_TRUE(f.window->ProgressBar1->isVisibleTo(f.window));
    // The fitting window starts no fit meanwhile.
    f.boxes.answer(Answer::OK);
    f.main->Command1->click();
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_NE(f.boxes.shown[0].text.find("joint fit is running"), std::string::npos);
    // A member's final values wait for the fit's end, and the window says so.
    f.boxes.answer(Answer::OK);
    f.window->Command11->click();
    ASSERT_EQ(f.boxes.shown.size(), 2u);
    EXPECT_EQ(f.boxes.shown[1].title, "Final values");
    EXPECT_NE(f.boxes.shown[1].text.find("joint fit is running"), std::string::npos);
    // Its posterior so far is the sampling's under way: none written yet.
    f.boxes.answer(Answer::OK);
    f.window->Command13->click();
    ASSERT_EQ(f.boxes.shown.size(), 3u);
    EXPECT_NE(f.boxes.shown[2].text.find("under way"), std::string::npos) << f.boxes.shown[2].text;
    f.window->Command10->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !f.window->running(); }, 20000));
    EXPECT_EQ(engine.entries, (std::vector<std::string>{"sepdrin41"}));
    EXPECT_EQ(engine.folder, f.root.file("joint"));
    EXPECT_EQ(engine.statusAtStart, "0\r\n");
    EXPECT_EQ(f.window->Label1->text().toStdString().substr(0, 28), "Posterior sampling ended aft");
    EXPECT_NE(f.window->Label1->text().toStdString().find(", stopped"), std::string::npos);
    EXPECT_TRUE(f.window->Command9->isEnabled());
}

// The plot's axes are titled with their units and the data are plotted in their own abscissa: Qz
// where every member's data is an ORSO data set, k where one is a curve file.
TEST(JointWindow, ThePlotShowsTheDataInTheirOwnAbscissaOnTitledAxes)
{
    JointFixture f;
    EXPECT_FALSE(f.window->plot().qz);
    EXPECT_EQ(f.window->plot().xTitle(), "k (\u00c5\u207b\u00b9)");
    EXPECT_EQ(std::string(JointPlot::yTitle), "Reflectivity");
    ASSERT_FALSE(f.window->plot().curves[0].x.empty());
    EXPECT_FLOAT_EQ(float(f.window->plot().curves[0].x[0]), 0.006f);
    const std::string orso = "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
                             "# data_source: {experiment: {title: Film}, sample: {name: film}}\n"
                             "# columns: [{name: Qz, unit: 1/angstrom}, {name: R}, {error_of: R}]\n"
                             "0.02 0.5 0.05\n0.04 0.1 0.01\n0.06 0.01 0.001\n";
    for (const char* member : {"d2o", "h2o"}) {
        FitSetup s = contrastSetup(member == std::string("d2o") ? "6.36" : "-0.56", "190", "X");
        s.dataFile1 = "data.ort";
        writeFile(f.root.file(std::string("joint/") + member + "/sepdrin35.in"), formatFitParameterFile(s));
        writeFile(f.root.file(std::string("joint/") + member + "/data.ort"), orso);
        // With one member's data still a curve file (in k), the plot stays in k.
        ASSERT_TRUE(f.window->openJointFolder(f.root.file("joint")));
        const JointPlot& plot = f.window->plot();
        const bool both = member == std::string("h2o");
        EXPECT_EQ(plot.qz, both) << member;
        EXPECT_EQ(plot.xTitle(), both ? "Qz (\u00c5\u207b\u00b9)" : "k (\u00c5\u207b\u00b9)");
        ASSERT_EQ(plot.curves[0].x.size(), 3u);
        for (size_t j = 0; j < 3; ++j) {
            EXPECT_NEAR(plot.curves[0].x[j], (both ? 0.02 : 0.01) * double(j + 1), 1e-7) << member;
        }
        EXPECT_DOUBLE_EQ(plot.curves[0].dy[1], 0.01f);
    }
    // Plain Q R dR [dQ] columns are in Q as the ORSO data sets are: beside one, the plot stays in Qz.
    {
        FitSetup s = contrastSetup("6.36", "190", "X");
        s.dataFile1 = "data.txt";
        writeFile(f.root.file("joint/d2o/sepdrin35.in"), formatFitParameterFile(s));
        writeFile(f.root.file("joint/d2o/data.txt"), "# Q R dR dQ\n0.02 0.5 0.05 0.001\n0.04, 0.1, 0.01, 0.002\n"
                                                     "0.06\t0.01\t0.001\t0.003\n");
        ASSERT_TRUE(f.window->openJointFolder(f.root.file("joint")));
        const JointPlot& plot = f.window->plot();
        EXPECT_TRUE(plot.qz);
        ASSERT_EQ(plot.curves[0].problem, "");
        ASSERT_EQ(plot.curves[0].x.size(), 3u);
        for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(plot.curves[0].x[j], 0.02 * double(j + 1), 1e-7);
        EXPECT_FLOAT_EQ(float(plot.curves[0].dy[1]), 0.01f);
    }
    // The picture draws the error bars and the abscissa's title.
    JointPlot plot = f.window->plot();
    const QImage shown = jointPlotImage(plot, 466, 573);
    JointPlot noErrors = plot;
    for (JointPlotCurve& c : noErrors.curves) std::fill(c.dy.begin(), c.dy.end(), 0.0);
    EXPECT_NE(jointPlotImage(noErrors, 466, 573), shown);
    plot.qz = false;
    EXPECT_NE(jointPlotImage(plot, 466, 573), shown);
}

// The joint uncertainties of eleven values: each name stands over its own column of squares,
// upright, and along the left in full: no ink where one column meets the next, nor at the
// picture's left edge.
TEST(JointWindow, TheNamesOfElevenJointUncertaintiesStandClearOfOneAnother)
{
    UncertaintyFile file;
    file.points = 300;
    file.reducedCost = 1.1;
    const char* names[] = {"d2o.thickness_1", "d2o.roughness_1", "d2o.Nb1_3",   "cmw.Nb1_3",       "h2o.Nb1_3",
                           "d2o.coef",        "cmw.coef",        "h2o.coef",    "d2o.background_1", "cmw.background_1",
                           "deuterated.roughness_12"};
    for (const char* name : names) file.entries.push_back({0, name, 1.0, true, 0.1, false});
    const size_t p = file.entries.size();
    file.correlation.assign(p, std::vector<double>(p, 0.0));
    for (size_t j = 0; j < p; ++j) file.correlation[j][j] = 1.0;
    const QImage image = correlationImage(file).convertToFormat(QImage::Format_RGB32);
    constexpr int kSquare = 44;
    const int left = image.width() - 1 - int(p) * kSquare, top = image.height() - 1 - int(p) * kSquare;
    ASSERT_GT(left, 0);
    ASSERT_GT(top, 0);
    auto white = [&](int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); };
    for (int j = 0; j <= int(p); ++j)
        for (int y = 0; y < top; ++y) {
            EXPECT_TRUE(white(left + j * kSquare, y)) << "column " << j << " at y " << y;
        }
    for (int y = top; y < image.height(); ++y) EXPECT_TRUE(white(0, y)) << "left edge at y " << y;
}

#ifdef BRINMOL_REAL_ENGINE
TEST(JointWindow, TheRealEngineFitsTwoContrastsJointlyFromTheWindow)
{
    JointFixture f(std::make_unique<LibraryEngine>(BRINMOL_REAL_ENGINE));
    LibraryEngine maker(BRINMOL_REAL_ENGINE);
    // Each contrast's data: the film's own reflectivity at 200 A, computed by a call with nothing
    // fitted, with 5 % errors.
    for (const char* member : {"d2o", "h2o"}) {
        const std::string make = f.root.file(std::string("make/") + member);
        writeData(make + "/flat.dat", 1.0f, 120);
        FitSetup s = contrastSetup(member == std::string("d2o") ? "6.36" : "-0.56", "200", "");
        s.dataFile1 = "flat.dat";
        writeFile(make + "/sepdrin35.in", formatFitParameterFile(s));
        ASSERT_TRUE(platform::changeDirectory(make));
        ASSERT_EQ(maker.call(EntryPoint::sepdrin35), "");
        common::CurveData calculated;
        std::string message;
        ASSERT_TRUE(common::readCurveFileForViewer(make + "/calc.dat", calculated, message)) << message;
        std::vector<float> dy;
        for (const float r : calculated.y) dy.push_back(0.05f * r);
        ASSERT_TRUE(common::writeCurveFile(f.root.file(std::string("joint/") + member + "/data.dat"), "TV0000.01 film",
                                           calculated.x, calculated.y, dy));
    }
    // The members start 4 A off, within the basin of the fringes measured.
    for (const char* member : {"d2o", "h2o"})
        writeFile(f.root.file(std::string("joint/") + member + "/sepdrin35.in"),
                  formatFitParameterFile(contrastSetup(member == std::string("d2o") ? "6.36" : "-0.56", "196", "X")));
    f.window->openJointFolder(f.root.file("joint"));
    f.select(f.rowOf("thickness_2"), 1, f.rowOf("Nb1_2"), 2);
    f.window->Command7->click();
    f.window->Combo1->setCurrentIndex(0);  // least squares
    f.window->Command9->click();
    ASSERT_TRUE(f.window->running());
    ASSERT_TRUE(testsupport::waitFor([&] { return !f.window->running(); }, 50000));
    const std::string listing = readFile(f.root.file("joint/sepdrin35.out"));
    EXPECT_EQ(f.boxes.shown.size(), 0u) << listing;
    for (int member = 1; member <= 2; ++member) {
        EXPECT_NEAR(common::numericValue(f.window->MSFlexGrid2->textMatrix(f.rowOf("thickness_2"), member)), 200.0, 0.5)
            << listing;
        EXPECT_NE(f.window->MSFlexGrid1->textMatrix(member, 2), "");  // points
        EXPECT_NE(f.window->MSFlexGrid1->textMatrix(member, 3), "");  // reduced cost
        EXPECT_FALSE(f.window->plot().curves[size_t(member - 1)].residual.empty());
    }
    EXPECT_NE(f.window->Label1->text().toStdString().find("ended after"), std::string::npos);
    f.window->Command12->click();  // the joint uncertainties, named <member>.<name>
    EXPECT_NE(f.window->findChild<QWidget*>("Uncertainties"), nullptr);

    // "Final values" of the second member: its folder is the fitting window's, its fitted values shown.
    // Typed work in the fitting window is dropped only after a question that names the button.
    f.main->Text4->setText("0.0123");
    f.boxes.answer(Answer::Yes);
    f.window->MSFlexGrid1->setRow(2);
    f.window->Command11->click();
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_NE(f.boxes.shown[0].text.find("\"Final values\" replaces them"), std::string::npos) << f.boxes.shown[0].text;
    EXPECT_EQ(f.main->workingFolder(), f.root.file("joint/h2o"));
    EXPECT_TRUE(f.main->Option2->isChecked());
    EXPECT_NEAR(common::numericValue(f.main->collectSetup().layers[1][ThicknessColumn]), 200.0, 0.5);
}
#endif
