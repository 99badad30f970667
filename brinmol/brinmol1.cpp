/*
 * Brinmol1 is the fit window: it builds its controls at twip positions, turns them into a FitSetup
 * with collectSetup and back with applySetup, and reads the fit parameter and result files of the
 * working folder into them, while filed_ keeps the values last read or written so that typed
 * values about to be lost are asked about first. Start Fit runs the step search on the GUI thread
 * through brinmol::startFit; any other method is prepared, then run by engine_ on worker_, whose
 * progress Timer2 polls and whose end methodEnded joins, a stop file ending it early. A folder
 * lock is held for the length of either kind of run. The series, joint fit, posterior,
 * uncertainty, settings and model additions windows are children looked up by object name and kept
 * one at a time; the series and joint windows share engine_ and may move the working folder. The
 * plot link fills the file, abscissa type, angle, multiplier and fit limits from its replies.
 */
#include "brinmol/brinmol1.h"

#include "brinmol/files/file_lines.h"
#include "brinmol/files/fit_numbers.h"
#include "brinmol/files/fit_parameter_file.h"
#include "brinmol/files/fit_ranges.h"
#include "brinmol/files/fit_result_file.h"
#include "brinmol/joint/joint_window.h"
#include "brinmol/method_settings/method_settings_dialog.h"
#include "brinmol/model_additions/model_additions_dialog.h"
#include "brinmol/posterior/posterior_window.h"
#include "brinmol/profile_sketch.h"
#include "brinmol/series/series_window.h"
#include "brinmol/shared/start_fit.h"
#include "brinmol/shared/typed_work.h"
#include "brinmol/uncertainties/uncertainty_window.h"
#include "common/file_io.h"
#include "common/fit_folder_lock.h"
#include "common/link/plot_link_client.h"
#include "initialisation/front_end.h"
#include "platform/check_box.h"
#include "platform/flex_grid.h"
#include "platform/flex_grid_view.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/twips.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/picture_box.h"
#include "platform/printer.h"
#include "platform/trim.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace brinmol {

namespace {

using platform::shown;
using platform::bytesOf;

using platform::kTwipsPerPixel;
// Every position and size given to place in this window is in twips, as the form's design has
// them.
const auto place = platform::setTwipsGeometry;

using platform::checkValue;
using platform::setCheckValue;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The window

Brinmol1::Brinmol1(std::string workingFolder, std::unique_ptr<FitEngine> engine, QWidget* parent)
    : QWidget(parent), workingFolder_(std::move(workingFolder)), engine_(std::move(engine))
{
    setObjectName("brinmol1");
    // The form's own font, as its designer left it: the grid cells' widths are made for it.
    platform::setFormFont(this);
    setWindowTitle(QString::fromStdString(lomvard::frontEndCaption("Fit Ref", kProgramVersion, kDataVersion)));
    buildControls();
    // The grid views, the clipboard and the editor need the grids built by buildControls; the
    // editor also takes this window as its host, and the grids' key and click handlers call it.
    layerView_ = std::make_unique<platform::FlexGridView>(*MSFlexGrid2);
    rangeView_ = std::make_unique<platform::FlexGridView>(*MSFlexGrid1);
    clipboard_ = std::make_unique<platform::SystemClipboard>();
    editor_ = std::make_unique<LayerGridEditor>(*layerView_, *this, *clipboard_);

    // The four abscissa types, in the order the plot link's plain index and
    // FitSetup::abscissaIndex count them; index 1 is the default.
    Combo1->addItems({"Wave", "K(2pi/l)", "Q(4pi/l)", "Theta"});
    Combo1->setCurrentIndex(1);
    // The grids get their shape and headers before the parameter file fills them.
    setUpRangeGrid();
    setUpLayerGrid();

    // The client is parented to this window, so Qt deletes it with the window; its messages go to
    // an OK box.
    plotLink_ = new plotlink::PlotLinkClient(
        plotlink::ClientProgram::Fitting,
        [](const std::string& text) { platform::msgBox(text, platform::Buttons::OK); }, this);
    // The file name is always taken; the abscissa type only when the reply gives a plain index
    // inside Combo1's entries, the angle and multiplier only when the reply has them.
    plotLink_->onCurve = [this](const plotlink::CurveReply& reply) {
        Text1->setText(shown(reply.fileName));
        if (auto plainX = reply.plainX(); plainX && *plainX >= 0 && *plainX < Combo1->count())
            Combo1->setCurrentIndex(*plainX);
        if (reply.angle) Text8->setText(shown(*reply.angle));
        if (reply.yMultiplier) Text12->setText(shown(*reply.yMultiplier));
    };
    // A lower limit goes to the "Fit from" box, any other request's point to the "to" box.
    plotLink_->onPoint = [this](plotlink::Request request, const std::string& x) {
        (request == plotlink::Request::LowerLimit ? Text4 : Text11)->setText(shown(x));
    };
    // Each reply brings the window back to the front.
    plotLink_->onReplied = [this] {
        show();
        raise();
        activateWindow();
    };
    // At construction nothing is asked about typed values, and what the window then shows becomes
    // filed_.
    readParameterFileIntoWindow(true);
}

Brinmol1::~Brinmol1()
{
    // A series running on the engine ends before the engine goes.
    delete findChild<SeriesWindow*>("Series", Qt::FindDirectChildrenOnly);
    // The joint window also runs on engine_, so it goes too; waitForMethod then ends and joins a
    // method's worker, which calls engine_ and posts to this window, while both still exist.
    delete findChild<JointWindow*>("JointFit", Qt::FindDirectChildrenOnly);
    waitForMethod();
}

void Brinmol1::closeEvent(QCloseEvent* e)
{
    if (methodRunning()) {
        // The method ends at its next look at the stop file and keeps its best values; the
        // window stays, its events handled, until then, and closes at the end.
        makeStopFile();
        closeWhenEnded_ = true;
        // The stop file is already made, so Stop is disabled and the strip shows the stop at once.
        Command14->setEnabled(false);
        e->ignore();
        showMethodProgress();
        return;
    }
    QWidget::closeEvent(e);
}

void Brinmol1::buildControls()
{
    // The form's height and a band under the layer grid for a method's progress.
    resize(11300 / kTwipsPerPixel, 7950 / kTwipsPerPixel);
    // Labels are numbered in order of creation, skipping 5, 7, 8 and 14, which are made by hand as
    // members: the first six calls name Label1 to Label4, Label6 and Label9, and the 17 calls end
    // at Label21, clear of the hand-made Label22.
    int labelNumber = 0;
    auto label = [&](QWidget* parent, const QString& caption, int l, int t, int w) {
        ++labelNumber;
        while (labelNumber == 5 || labelNumber == 7 || labelNumber == 8 || labelNumber == 14) ++labelNumber;
        auto* lab = new QLabel(caption, parent);
        lab->setObjectName(QString("Label%1").arg(labelNumber));
        // A label starts 30 twips lower and is 270 high, so its bottom lines up with a 300-high
        // box at the same top.
        place(lab, l, t + 30, w, 270);
        return lab;
    };
    auto named = [](QWidget* w, const char* name) { w->setObjectName(name); return w; };
    using platform::makeControl;
    auto text = [](QWidget* parent, const char* name, const char* initial, int l, int t, int w) {
        return makeControl<QLineEdit>(parent, name, QString::fromUtf8(initial), l, t, w, 300);
    };
    // Buttons are 330 twips high unless a height is given, as for Start Fit and Stop.
    auto button = [this](const char* name, const char* caption, int l, int t, int w, int h = 330) {
        return makeControl<QPushButton>(this, name, QString::fromUtf8(caption), l, t, w, h);
    };
    auto check = [this](const char* name, const char* caption, int l, int t, int w) {
        auto* c = makeControl<QCheckBox>(this, name, QString::fromUtf8(caption), l, t, w, 300);
        platform::plainOnClick(c);
        return c;
    };
    auto option = [this](const char* name, const char* caption, int l, int t, int w) {
        return makeControl<QRadioButton>(this, name, QString::fromUtf8(caption), l, t, w, 300);
    };

    // Files of spectrum 1
    label(this, "File to fit :", 120, 120, 1500);
    Text1 = text(this, "Text1", "m:\\data\\tv1234.05", 1650, 120, 2850);
    Command4 = button("Command4", "from plot", 4560, 105, 900);
    label(this, "Calculated ref :", 120, 480, 1500);
    Text2 = text(this, "Text2", "m:\\data\\tv1234.05", 1650, 480, 2850);
    label(this, "Profile file :", 120, 840, 1500);
    Text3 = text(this, "Text3", "c:\\data\\tv9999.99", 1650, 840, 2850);
    label(this, "Type:", 5540, 120, 470);
    Combo1 = new QComboBox(this);
    named(Combo1, "Combo1");
    place(Combo1, 6020, 105, 1300, 330);

    // Spectrum 2
    Frame1 = new QGroupBox("Spectra number 2", this);
    named(Frame1, "Frame1");
    place(Frame1, 7450, 0, 3750, 1320);
    label(Frame1, "File to fit :", 120, 300, 1350);
    Text19 = text(Frame1, "Text19", "m:\\data\\tv1234.05", 1500, 300, 2130);
    label(Frame1, "Calculated ref:", 120, 630, 1350);
    Text20 = text(Frame1, "Text20", "m:\\data\\tv1234.05", 1500, 630, 2130);
    label(Frame1, "Profile file :", 120, 960, 1350);
    Text21 = text(Frame1, "Text21", "c:\\data\\tv9999.99", 1500, 960, 2130);

    // Iterations, fit range, method
    label(this, "Max iterations:", 120, 1440, 1500);
    Text10 = text(this, "Text10", "10", 1650, 1440, 600);
    label(this, "Fit from", 2330, 1440, 740);
    Text4 = text(this, "Text4", "0.005", 3110, 1440, 840);
    Command5 = button("Command5", "from plot", 4010, 1425, 900);
    label(this, "to", 4980, 1440, 300);
    Text11 = text(this, "Text11", "0.5", 5280, 1440, 900);
    Command6 = button("Command6", "from plot", 6240, 1425, 900);
    Check5 = check("Check5", "MontCarlo", 7450, 1440, 1500);
    Check7 = check("Check7", "B.Force", 9000, 1440, 1300);

    // Geometry and resolution
    Option3 = option("Option3", "Fixed angle", 120, 1830, 1400);
    Option4 = option("Option4", "Fixed wave", 1550, 1830, 1400);
    // Each pair of options gets its own button group; without groups, Qt would make all four radio
    // buttons of this one parent exclusive together.
    auto* geometry = new QButtonGroup(this);
    geometry->addButton(Option3);
    geometry->addButton(Option4);
    // Option3 is checked before its toggled signal is connected, so fixedAngleChosen does not run
    // here; the wave label and box are hidden by hand to match.
    Option3->setChecked(true);
    Label5 = new QLabel("Wave(A):", this);
    named(Label5, "Label5");
    place(Label5, 3050, 1860, 900, 270);
    Text5 = text(this, "Text5", "5.4", 3950, 1830, 800);
    Label5->hide();
    Text5->hide();
    // The angle pair sits on the wave pair's place: only one of the two shows, by the chosen
    // geometry.
    Label8 = new QLabel(QString::fromUtf8("Theta(°):"), this);
    named(Label8, "Label8");
    place(Label8, 3050, 1860, 900, 270);
    Text8 = text(this, "Text8", "1.25", 3950, 1830, 800);
    Check1 = check("Check1", "dl/l=cste", 4900, 1830, 1300);
    Label7 = new QLabel("Delt lambda:", this);
    named(Label7, "Label7");
    place(Label7, 6230, 1860, 1230, 270);
    Text7 = text(this, "Text7", "0.005", 7500, 1830, 760);
    label(this, QString::fromUtf8("dT°:"), 8400, 1830, 500);
    Text9 = text(this, "Text9", "0.006", 8900, 1830, 900);

    // Fit options
    Check3 = check("Check3", "Fit d:", 120, 2280, 900);
    Text6 = text(this, "Text6", "0.00001", 1050, 2280, 900);
    label(this, "N.F.:", 2100, 2280, 600);
    Text12 = text(this, "Text12", "1", 2700, 2280, 800);
    Check4 = check("Check4", "Fit d(%):", 3650, 2280, 1200);
    Text13 = text(this, "Text13", "5", 4850, 2280, 600);
    label(this, "Constrain :", 5550, 2280, 1050);
    Text18 = text(this, "Text18", "0.0", 6600, 2280, 700);
    Check2 = check("Check2", "Experimental error", 7450, 2280, 2000);
    Check6 = check("Check6", "Large weight for high q", 7450, 2610, 2700);

    // Range grid, profile sketches, read-outs
    MSFlexGrid1 = new platform::FlexGrid(this);
    named(MSFlexGrid1, "MSFlexGrid1");
    place(MSFlexGrid1, 120, 3000, 3800, 1330);
    // Two profile sketches side by side, 1950 twips apart, drawn in blue.
    for (int i = 0; i < 2; ++i) {
        Picture1[i] = new platform::PictureBox(this);
        Picture1[i]->setObjectName(QString("Picture1(%1)").arg(i));
        Picture1[i]->setForeColor(Qt::blue);
        place(Picture1[i], 4000 + i * 1950, 3000, 1900, 1250);
    }
    label(this, "Nb of layers :", 8100, 3000, 1300);
    Text16 = text(this, "Text16", "3", 9450, 3000, 600);
    label(this, "Iter. #:", 8100, 3360, 1300);
    Text15 = text(this, "Text15", "0", 9450, 3360, 900);
    label(this, "Chi**2=", 8100, 3720, 1300);
    Text14 = text(this, "Text14", "1.23546", 9450, 3720, 1500);

    // Layer grid and its buttons
    MSFlexGrid2 = new platform::FlexGrid(this);
    named(MSFlexGrid2, "MSFlexGrid2");
    place(MSFlexGrid2, 120, 4400, 7300, 2950);
    Command7 = button("Command7", "Replace", 7600, 4400, 1350);
    Command8 = button("Command8", "Copy", 7600, 4800, 1350);
    Command9 = button("Command9", "View clipboard", 7600, 5200, 1350);
    // The editor shows and hides these three through showReplaceButton, showCopyButton and
    // showViewClipboardButton.
    Command7->hide();
    Command8->hide();
    Command9->hide();

    Option1 = option("Option1", "Initial values", 9100, 4100, 1900);
    Option2 = option("Option2", "Final values", 9100, 4420, 1900);
    auto* values = new QButtonGroup(this);
    values->addButton(Option1);
    values->addButton(Option2);
    Option1->setChecked(true);
    Command2 = button("Command2", "Relire", 9100, 4780, 1300);
    Command1 = button("Command1", "Start Fit", 9100, 5220, 1900, 480);
    // Red with yellow text, shown through the showBusy hook while a step search runs and hidden
    // again when a method ends.
    Label14 = new QLabel("Fit running", this);
    named(Label14, "Label14");
    place(Label14, 9100, 5780, 1900, 420);
    Label14->setAlignment(Qt::AlignCenter);
    Label14->setAutoFillBackground(true);
    QPalette busy = Label14->palette();
    busy.setColor(QPalette::Window, Qt::red);
    busy.setColor(QPalette::WindowText, Qt::yellow);
    Label14->setPalette(busy);
    Label14->hide();
    Command3 = button("Command3", "Print", 9100, 6320, 1300);
    Command10 = button("Command10", "Info", 9100, 6750, 1300);
    // Beside Info, under the layer grid's buttons: no control of the form moves for it.
    Command11 = button("Command11", "Uncertainties", 7600, 6750, 1350);
    // Beside Print, over "Uncertainties", under the layer grid's buttons: no control moves for it.
    Command16 = button("Command16", "Series", 7600, 6320, 1350);
    // Over "Series", under the layer grid's buttons: no control moves for it.
    Command17 = button("Command17", "Joint fit", 7600, 5890, 1350);

    // The methods past the check boxes' four, in the free band between the fit options and the
    // range grid: no control of the form moves for them.
    label(this, "Method :", 120, 2610, 820);
    Combo3 = new QComboBox(this);
    named(Combo3, "Combo3");
    place(Combo3, 950, 2610, 2400, 330);
    for (const std::string& caption : methodCaptions()) Combo3->addItem(shown(caption));
    Combo3->setCurrentIndex(0);
    Command12 = button("Command12", "Settings", 3430, 2610, 1100, 330);
    Command13 = button("Command13", "Posterior", 4610, 2610, 1100, 330);
    Command15 = button("Command15", "Model additions", 5790, 2610, 1500, 330);
    // Under the layer grid: how far a method has come, and its stop.
    Label22 = new QLabel(this);
    named(Label22, "Label22");
    place(Label22, 120, 7470, 5400, 300);
    ProgressBar1 = new QProgressBar(this);
    named(ProgressBar1, "ProgressBar1");
    place(ProgressBar1, 5600, 7450, 3300, 330);
    ProgressBar1->hide();
    Command14 = button("Command14", "Stop", 9100, 7430, 1300, 370);
    Command14->hide();
    // Polls the running method's progress every 200 ms; startMethod starts it and methodEnded
    // stops it.
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(200);

    Text17 = new QLineEdit("Text17", this);
    named(Text17, "Text17");
    Text17->hide();
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);

    // Events
    connect(Command1, &QPushButton::clicked, this, [this] { startFit(); });
    connect(Command2, &QPushButton::clicked, this, [this] { reread(); });
    connect(Command3, &QPushButton::clicked, this, [this] { printWindow(); });
    connect(Command4, &QPushButton::clicked, this, [this] { fromPlot(1); });
    connect(Command5, &QPushButton::clicked, this, [this] { fromPlot(2); });
    connect(Command6, &QPushButton::clicked, this, [this] { fromPlot(3); });
    connect(Command10, &QPushButton::clicked, this, [this] { showInfo(); });
    connect(Command11, &QPushButton::clicked, this, [this] { showUncertainties(); });
    connect(Command16, &QPushButton::clicked, this, [this] { showSeries(); });
    connect(Command17, &QPushButton::clicked, this, [this] { showJointFit(); });
    connect(Command12, &QPushButton::clicked, this, [this] { showMethodSettings(); });
    connect(Command13, &QPushButton::clicked, this, [this] { showPosterior(); });
    connect(Command14, &QPushButton::clicked, this, [this] { stopMethod(); });
    connect(Command15, &QPushButton::clicked, this, [this] { showModelAdditions(); });
    connect(Timer2, &QTimer::timeout, this, [this] { showMethodProgress(); });
    connect(Command7, &QPushButton::clicked, this, [this] { editor_->replacePressed(); });
    connect(Command8, &QPushButton::clicked, this, [this] { editor_->copyPressed(); });
    connect(Command9, &QPushButton::clicked, this, [this] { editor_->viewClipboardPressed(); });
    connect(Option1, &QRadioButton::clicked, this, [this] { readInitialValues(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { readFinalValues(); });
    // Both options of a group emit toggled on a switch; only the one turned on acts.
    connect(Option3, &QRadioButton::toggled, this, [this](bool on) { if (on) fixedAngleChosen(); });
    connect(Option4, &QRadioButton::toggled, this, [this](bool on) { if (on) fixedWaveChosen(); });
    // Also fires when applySetup or fixedWaveChosen sets the check box, so the label follows the
    // value read.
    connect(Check1, &QCheckBox::stateChanged, this, [this] { check1Changed(); });
    // The layer count is applied only when Enter is pressed in its box.
    connect(Text16, &QLineEdit::returnPressed, this, [this] { applyLayerCount(); });
    for (int i = 0; i < 2; ++i)
        connect(Picture1[i], &platform::PictureBox::mouseUp, this, [this, i] { drawProfileSketch(i); });
    connect(MSFlexGrid1, &platform::FlexGrid::KeyPress, this,
            [this](int ch) { LayerGridEditor::typeIntoRangeGrid(*rangeView_, ch); });
    connect(MSFlexGrid2, &platform::FlexGrid::KeyPress, this, [this](int ch) {
        editor_->typeIntoLayerGrid(ch);
        // A thickness typed changes a leaflet's Nb.
        showComponentsInLayerGrid();
    });
    connect(MSFlexGrid2, &platform::FlexGrid::Click, this, [this] { editor_->click(); });
    connect(MSFlexGrid2, &platform::FlexGrid::KeyDown, this, [this](int key, int shift) {
        editor_->keyDown(key, shift);
        // Lines inserted or deleted move the leaflets' lines.
        showComponentsInLayerGrid();
    });
}

// A 4 × 4 grid with one fixed row and column of headers: rows for thickness, roughness and Nb,
// columns for min, max and step; cell (r, c) for r, c in 1..3 is range[r - 1][c - 1] of FitSetup.
void Brinmol1::setUpRangeGrid()
{
    platform::FlexGrid& g = *MSFlexGrid1;
    g.setCols(4);
    g.setRows(4);
    g.setFixedRows(1);
    g.setFixedCols(1);
    const int widths[] = {1000, 860, 860, 860};
    for (int c = 0; c < 4; ++c) g.setColWidth(c, widths[c]);
    const char* rowHeads[] = {"Thicknes", "Rough", "Nb(10-6)"};
    const char* colHeads[] = {"Min", "Max", "Step"};
    for (int i = 1; i <= 3; ++i) {
        g.setTextMatrix(i, 0, rowHeads[i - 1]);
        g.setTextMatrix(0, i, colHeads[i - 1]);
        g.setColAlignment(i, platform::flexAlignLeftCenter);
    }
}

// Only the header row is made here; applySetup adds one row per layer line.
void Brinmol1::setUpLayerGrid()
{
    platform::FlexGrid& g = *MSFlexGrid2;
    g.setCols(LayerColumnCount);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(1);
    // One width per column: the loop below reads LayerColumnCount of these eleven entries.
    const int widths[] = {1050, 700, 250, 900, 900, 800, 250, 750, 250, 300, 700};
    for (int c = 0; c < LayerColumnCount; ++c) g.setColWidth(c, widths[c]);
    // Columns 2, 6 and 8 are narrow and get no heading.
    const std::pair<int, const char*> heads[] = {{1, "Nb(1)"}, {3, "Nb(iabs)"}, {4, "Nb(idif)"}, {5, "Thic(A)"},
                                                 {7, "R(A)"},  {9, "M"},        {10, "Nb(2)"}};
    for (auto [c, h] : heads) g.setTextMatrix(0, c, h);
    for (int c = 1; c <= 6; ++c) g.setColAlignment(c, platform::flexAlignLeftCenter);
}

// ---------------------------------------------------------------------------------------------
// The set-up and the controls

FitSetup Brinmol1::collectSetup() const
{
    // Every box goes in as the bytes of its text, unparsed, so the setup keeps exactly what is
    // typed, blanks and bad numbers included.
    FitSetup s;
    s.dataFile1 = bytesOf(Text1->text());
    s.calculatedFile1 = bytesOf(Text2->text());
    s.profileFile1 = bytesOf(Text3->text());
    s.dataFile2 = bytesOf(Text19->text());
    s.calculatedFile2 = bytesOf(Text20->text());
    s.profileFile2 = bytesOf(Text21->text());
    s.maxIterations = bytesOf(Text10->text());
    s.kMin = bytesOf(Text4->text());
    s.kMax = bytesOf(Text11->text());
    s.wavelength = bytesOf(Text5->text());
    s.theta = bytesOf(Text8->text());
    s.wavelengthSpread = bytesOf(Text7->text());
    s.angularSpread = bytesOf(Text9->text());
    s.resolutionStep = bytesOf(Text6->text());
    s.coef = bytesOf(Text12->text());
    s.coefStepPercent = bytesOf(Text13->text());
    s.constraint = bytesOf(Text18->text());
    s.layerCount = bytesOf(Text16->text());
    s.iteration = bytesOf(Text15->text());
    s.cost = bytesOf(Text14->text());
    s.constantDlOverL = checkValue(Check1);
    s.experimentalError = checkValue(Check2);
    s.fitResolution = checkValue(Check3);
    s.fitCoef = checkValue(Check4);
    s.monteCarlo = checkValue(Check5);
    s.highQWeight = checkValue(Check6);
    s.bruteForce = checkValue(Check7);
    s.fixedAngle = Option3->isChecked();
    s.abscissaIndex = Combo1->currentIndex();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) s.range[r][c] = MSFlexGrid1->textMatrix(r + 1, c + 1);
    // One LayerRow per grid row under the header, column 0 included, the last line being the
    // backing medium.
    for (int r = 1; r < MSFlexGrid2->rows(); ++r) {
        LayerRow row;
        for (int c = 0; c < LayerColumnCount; ++c) row[c] = MSFlexGrid2->textMatrix(r, c);
        s.layers.push_back(row);
    }
    return s;
}

void Brinmol1::applySetup(const FitSetup& s, bool rebuildLayerRows)
{
    Text1->setText(shown(s.dataFile1));
    Text2->setText(shown(s.calculatedFile1));
    Text3->setText(shown(s.profileFile1));
    Text19->setText(shown(s.dataFile2));
    Text20->setText(shown(s.calculatedFile2));
    Text21->setText(shown(s.profileFile2));
    Text10->setText(shown(s.maxIterations));
    Text4->setText(shown(s.kMin));
    Text11->setText(shown(s.kMax));
    Text5->setText(shown(s.wavelength));
    Text8->setText(shown(s.theta));
    Text7->setText(shown(s.wavelengthSpread));
    Text9->setText(shown(s.angularSpread));
    Text6->setText(shown(s.resolutionStep));
    Text12->setText(shown(s.coef));
    Text13->setText(shown(s.coefStepPercent));
    Text18->setText(shown(s.constraint));
    Text15->setText(shown(s.iteration));
    Text14->setText(shown(s.cost));
    // The geometry first: "Fixed wave" forces dl/l=cste, which the file's own value then sets.
    if (s.fixedAngle) {
        Option3->setChecked(true);
        fixedAngleChosen();
    } else {
        Option4->setChecked(true);
        fixedWaveChosen();
    }
    setCheckValue(Check1, s.constantDlOverL);
    setCheckValue(Check2, s.experimentalError);
    setCheckValue(Check3, s.fitResolution);
    setCheckValue(Check4, s.fitCoef);
    setCheckValue(Check5, s.monteCarlo);
    setCheckValue(Check6, s.highQWeight);
    setCheckValue(Check7, s.bruteForce);
    Combo1->setCurrentIndex(s.abscissaIndex);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) MSFlexGrid1->setTextMatrix(r + 1, c + 1, s.range[r][c]);

    platform::FlexGrid& g = *MSFlexGrid2;
    // With the same number of lines and no rebuild asked, as for Final values, only the cells that
    // differ are written and the rows stay in place.
    if (!rebuildLayerRows && size_t(g.rows() - 1) == s.layers.size()) {
        for (size_t r = 0; r < s.layers.size(); ++r)
            for (int c = 0; c < LayerColumnCount; ++c)
                if (g.textMatrix(int(r) + 1, c) != s.layers[r][c]) g.setTextMatrix(int(r) + 1, c, s.layers[r][c]);
        showComponentsInLayerGrid();
        return;
    }
    // The rows are rebuilt with no fixed row, row 0 keeping the headers, and the header row is
    // fixed again afterwards.
    g.setFixedRows(0);
    g.setRows(1);
    for (const LayerRow& row : s.layers) {
        std::string cells;
        // One grid row's cells joined by tabs into the text of one added item.
        for (int c = 0; c < LayerColumnCount; ++c) cells += (c ? "\t" : "") + row[c];
        g.addItem(cells);
    }
    // The editor makes sure a substrate line is there before the headers are fixed again and the
    // cursor set.
    editor_->ensureSubstrate();
    g.setFixedRows(1);
    g.setRow(1);
    g.setCol(1);
    // The count excludes the header and the backing medium: a header, three layers and a backing
    // medium make five rows and show "3".
    Text16->setText(shown(generalText(double(g.rows() - 2))));
    showComponentsInLayerGrid();
}

// Every line's Nb(1) and Nb(2) cells first go back to their typed text, normal colour and no tip,
// so a line that has left a leaflet loses its old marks; then, if the model additions file reads,
// solvent lines get a tip and leaflet lines are greyed with their derived Nb.
void Brinmol1::showComponentsInLayerGrid()
{
    platform::FlexGrid& g = *MSFlexGrid2;
    const int lines = g.rows() - 1;
    // Row r of the grid is line r; its cells sit one row and one column in from the headers.
    for (int r = 1; r <= lines; ++r)
        for (int c : {int(Nb1Column), int(Nb2Column)})
            if (QTableWidgetItem* item = g.item(r - 1, c - 1)) {
                item->setForeground(g.palette().brush(QPalette::Text));
                item->setToolTip({});
                // The item's text is reset from textMatrix, which holds the typed Nb even where
                // the item showed a derived one.
                item->setText(shown(g.textMatrix(r, c)));
            }
    std::string bytes;
    const std::string path = platform::joinPath(workingFolder_, kModelAdditionsFileName);
    // With no readable additions file the grid shows only the typed values.
    if (!std::filesystem::is_regular_file(path) || !common::readWholeFile(path, bytes)) return;
    ComponentAdditions components;
    readComponentAdditionsText(bytes, components);
    components = componentsInGridUnits(components);
    auto number = [&](int line, int column) { return typedNumber(platform::trimBlanks(g.textMatrix(line, column))); };
    for (const SolventAddition& s : components.solvents) {
        // A solvent whose line is outside the grid's lines is ignored.
        if (s.line < 1 || s.line > lines) continue;
        if (QTableWidgetItem* item = g.item(s.line - 1, Nb1Column - 1))
            item->setToolTip(shown("Solvent " + s.fraction + " of " + (s.nb.empty() ? "the backing medium" : "Nb " + s.nb) +
                                   " mixed into this Nb (model additions)"));
    }
    // Whether two spectra are fitted is taken from the window as it is now: Nb(2) cells are marked
    // only then.
    const bool twoSpectra = isDoubleFit(collectSetup());
    for (const LeafletAddition& l : components.leaflets) {
        // The backing medium (the last line) is no part of a leaflet.
        if (l.line < 1 || l.line + 1 >= lines) continue;
        const std::optional<double> area = typedNumber(l.area);
        for (int line : {l.line, l.line + 1}) {
            // The first of the two lines holds the head groups, unless the leaflet is reversed,
            // when the second does.
            const bool heads = (line == l.line) != l.reverse;
            for (int c : {int(Nb1Column), int(Nb2Column)}) {
                if (c == Nb2Column && !twoSpectra) continue;
                QTableWidgetItem* item = g.item(line - 1, c - 1);
                if (!item) continue;
                item->setForeground(QBrush(Qt::gray));
                std::string tip = l.lipid + (heads ? " head groups" : " tails") + " (leaflet of the model additions)";
                // The thickness comes from the line itself, the solvent Nb from the last line in
                // the same Nb column.
                const std::optional<double> thickness = number(line, ThicknessColumn), solvent = number(lines, c);
                double nb = 0.0;
                // The cell shows the derived Nb and its part; the grid keeps the typed Nb, which is
                // what the fit parameter file holds.
                const std::string part = " (" + l.lipid + (heads ? " heads)" : " tails)");
                if (area && thickness && solvent && leafletLineNb(l.lipid, heads, *area, *thickness, *solvent, nb)) {
                    const std::string derived = platform::trimBlanks(generalText(nb));
                    tip += ": Nb " + derived + " from the area per molecule " + l.area +
                           " A2 and the thickness; the typed Nb " + platform::trimBlanks(g.textMatrix(line, c)) +
                           " is not used";
                    item->setText(shown(derived + part));
                } else {
                    tip += ": Nb from the area per molecule and the thickness; the typed Nb " +
                           platform::trimBlanks(g.textMatrix(line, c)) + " is not used";
                    // A missing number or a failed derivation shows "?" with the leaflet's part in
                    // place of an Nb.
                    item->setText(shown("?" + part));
                }
                item->setToolTip(shown(tip));
            }
        }
    }
}

void Brinmol1::fixedAngleChosen()
{
    Label5->hide();
    Text5->hide();
    Label8->show();
    Text8->show();
    Check1->setEnabled(true);
}

// The wave box replaces the angle box, and dl/l=cste is forced on and locked; its label is updated
// here whether or not the check box's value changed.
void Brinmol1::fixedWaveChosen()
{
    Label5->show();
    Text5->show();
    Label8->hide();
    Text8->hide();
    setCheckValue(Check1, 1);
    check1Changed();
    Check1->setEnabled(false);
}

void Brinmol1::check1Changed()
{
    // Only 0 and 1 change the label; any other check value leaves it as it is.
    const int v = checkValue(Check1);
    if (v == 1) Label7->setText("Dlamd/lamd :");
    else if (v == 0) Label7->setText("Delt lambda:");
}

// ---------------------------------------------------------------------------------------------
// Reading values back

bool Brinmol1::replacingTypedWorkAgreed(const FitSetup& replacement, const std::string& operation,
                                        const std::string& path)
{
    // The typed values that the replacement would drop, judged against filed_, the values last
    // read from or written to a file; none means there is nothing to ask.
    const std::vector<std::string> typed = droppedTypedValues(collectSetup(), filed_, replacement);
    if (typed.empty()) return true;
    if (platform::msgBox(replaceTypedWorkQuestion(typed, operation, path), platform::Buttons::YesNo, "Warning",
                         platform::Icon::None, 2) == platform::Answer::Yes)
        return true;
    // The click on an option has already moved it, so the option is put back to the values still
    // shown.
    showValuesOption(finalValuesShown_);  // the values shown stay, and so does their option
    return false;
}

void Brinmol1::showValuesOption(bool finalValues)
{
    finalValuesShown_ = finalValues;
    (finalValues ? Option2 : Option1)->setChecked(true);
}

// Starts from the window's own setup, so values the file does not give stay as they are; a file
// read in part still gives its values, with the reason kept in why. Returns false only when the
// user keeps the typed values.
bool Brinmol1::readParameterFileIntoWindow(bool atLoad, const std::string& operation)
{
    const std::string path = platform::joinPath(workingFolder_, kFitParameterFileName);
    std::string bytes;
    FitSetup s = collectSetup();
    std::string why;
    if (!common::readWholeFile(path, bytes)) {
        why = "the file cannot be opened";
    } else {
        why = readFitParameterText(bytes, s);
    }
    // The question comes before any value is shown; at load it is never asked.
    if (!atLoad && !replacingTypedWorkAgreed(s, operation, path)) return false;
    applySetup(s);
    if (atLoad || why.empty()) {
        // At load, or after a whole read, everything the window shows counts as filed, design
        // values included.
        filed_ = collectSetup();
    } else {
        // Only the values the file gave are filed; a value typed since, which the file left
        // as it was, stays typed work.
        FitSetup filed = filed_;
        // The file's text is read again over the old filed_; a file that could not be opened
        // leaves filed_ as it was.
        if (!bytes.empty()) readFitParameterText(bytes, filed);
        filed_ = filed;
    }
    finalValuesShown_ = false;
    if (!why.empty())
        platform::msgBox("The fit parameter file " + path + " cannot be read whole:\r\n" + why + "\r\n" +
                             (atLoad ? "The window keeps its design values where the file gives none."
                                     : "The values read so far are shown."),
                         platform::Buttons::OK, "Warning");
    return true;
}

void Brinmol1::readInitialValues()
{
    readParameterFileIntoWindow(false);
    // Pending events are handled before the sketches are drawn from the values just shown.
    QCoreApplication::processEvents();
    drawProfileSketches();
}

void Brinmol1::readFinalValues()
{
    const std::string path = platform::joinPath(workingFolder_, kFitResultFileName);
    // A fit that stopped before its first result leaves the status "0": the result file then
    // holds an earlier fit, which is not shown as this one's.
    if (std::string why = staleResultRefusal(workingFolder_); !why.empty()) {
        platform::msgBox(why, platform::Buttons::OK, "Warning");
        showValuesOption(finalValuesShown_);
        return;
    }
    std::string bytes;
    FitSetup s = collectSetup();
    // An unopened result file leaves s as the window's values with why set; a file read in part
    // gives the values it has.
    std::string why = common::readWholeFile(path, bytes) ? readFitResultText(bytes, s) : "the file cannot be opened";
    if (!replacingTypedWorkAgreed(s, "Final values", path)) return;
    // false keeps the layer rows in place when the result has the same number of lines.
    applySetup(s, false);
    if (why.empty()) {
        filed_ = collectSetup();
    } else {
        // A result file missing or read in part: the values it did not give are still the
        // typed work they were, and "Initial values" asks before dropping them.
        FitSetup filed = filed_;
        if (!bytes.empty()) readFitResultText(bytes, filed);
        filed_ = filed;
    }
    finalValuesShown_ = true;
    if (!why.empty())
        platform::msgBox("The fit result file " + path + " cannot be read whole:\r\n" + why +
                             "\r\nThe values read so far are shown.",
                         platform::Buttons::OK, "Warning");
    // A fitted background goes into the model additions, where the next fit starts from it.
    if (std::string note = takeFittedBackgrounds(workingFolder_); !note.empty())
        platform::msgBox(note, platform::Buttons::OK, "Warning");
    // An open model additions dialog rereads its backgrounds so it shows those just taken.
    if (auto* open = findChild<ModelAdditionsDialog*>("ModelAdditions", Qt::FindDirectChildrenOnly))
        open->rereadBackgrounds();
    QCoreApplication::processEvents();
    drawProfileSketches();
}

void Brinmol1::reread()
{
    // Relire rereads whichever values the options say are shown.
    if (Option1->isChecked()) readInitialValues();
    else readFinalValues();
}

// ---------------------------------------------------------------------------------------------
// Start Fit, Info, Print, sketches, layer count

std::unique_ptr<common::FitFolderLock> Brinmol1::markFolderForFit()
{
    // The lock lives as long as the returned pointer; a null return means another window holds the
    // folder and the user has been told.
    auto lock = std::make_unique<common::FitFolderLock>(workingFolder_);
    if (lock->held()) return lock;
    platform::msgBox("A fit is running in " + workingFolder_ + " from another window.\r\nFit not started.",
                     platform::Buttons::OK, "Warning");
    return nullptr;
}

void Brinmol1::startFit()
{
    // Only one fit of any kind at a time: a running method, series or joint fit refuses the start.
    if (methodRunning()) return;
    if (auto* series = findChild<SeriesWindow*>("Series", Qt::FindDirectChildrenOnly); series && series->running()) {
        platform::msgBox("A series is running in the Series window: the fit starts when it has ended.",
                         platform::Buttons::OK, "Warning");
        return;
    }
    if (auto* joint = findChild<JointWindow*>("JointFit", Qt::FindDirectChildrenOnly); joint && joint->running()) {
        platform::msgBox("A joint fit is running in the Joint fit window: the fit starts when it has ended.",
                         platform::Buttons::OK, "Warning");
        return;
    }
    // Any method but the step search runs on a worker thread through startMethod.
    const FitMethod method = chosenMethod();
    if (method != FitMethod::StepSearch) {
        startMethod(method);
        return;
    }
    // The folder stays marked for the whole call.
    const std::unique_ptr<common::FitFolderLock> lock = markFolderForFit();
    if (!lock) return;
    const StartFitHooks hooks = fitHooks();
    const FitSetup setup = collectSetup();
    const StartFitOutcome outcome = brinmol::startFit(setup, workingFolder_, *engine_, hooks);
    // Past a refusal or a failed write, the values collected count as filed, no longer as typed
    // work.
    if (outcome.end != StartFitEnd::Refused && outcome.end != StartFitEnd::WriteFailed) filed_ = setup;
    if (!outcome.message.empty()) platform::msgBox(outcome.message, platform::Buttons::OK, outcome.title);
}

StartFitHooks Brinmol1::fitHooks()
{
    StartFitHooks hooks;
    // The step search runs on this thread, so the busy label is repainted at once instead of
    // waiting for a paint event.
    hooks.showBusy = [this](bool on) {
        Label14->setVisible(on);
        if (on) Label14->repaint();
    };
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    hooks.mayWriteResults = [this] { return resultBoxesMayBeWritten(); };
    return hooks;
}

bool Brinmol1::resultBoxesMayBeWritten()
{
    // Calculated curves, and profiles when wanted; those of spectrum 2 in a double fit.
    auto named = [](QLineEdit* box) { return platform::trimBlanks(bytesOf(box->text())).size() > 1; };
    // The calculated curve of spectrum 1 is always written; for example a named Text19 with a
    // blank Text3 adds Text20 only, and both named add Text21 as well.
    std::vector<QLineEdit*> written{Text2};
    if (named(Text3)) written.push_back(Text3);
    if (named(Text19)) written.push_back(Text20);
    if (named(Text19) && named(Text3)) written.push_back(Text21);
    // Every file of the engine is the program's own: refused before any question, so the engine
    // is not called to refuse it over its last listing.
    std::vector<std::string> own{platform::joinPath(workingFolder_, "brinmol.cnf")};
    for (const char* name : kEngineFileNames) own.push_back(platform::joinPath(workingFolder_, name));
    for (QLineEdit* box : written) {
        const std::string name = platform::trimBlanks(bytesOf(box->text()));
        // The box's object name keys its answer; the first box refused stops the fit before any
        // file is written.
        if (!outputBoxes_.mayWrite(bytesOf(box->objectName()), name, common::pathInFolder(workingFolder_, name), own))
            return false;
    }
    return true;
}

FitMethod Brinmol1::chosenMethod() const
{
    const int index = Combo3->currentIndex();
    // Combo3's items come from methodCaptions in FitMethod order, so the index is the method; no
    // selection, index -1, gives the step search.
    return index < 0 ? FitMethod::StepSearch : static_cast<FitMethod>(index);
}

// The checks run from the cheapest to the one that writes: engine entry point, marked parameters,
// folder lock, then prepareFit; only a Finished preparation goes on to the thread.
void Brinmol1::startMethod(FitMethod method)
{
    const std::string entry = methodEntryPoint(method);
    const std::string caption = methodCaptions()[size_t(method)];
    // An engine library older than the method has no entry point for it: nothing is written.
    if (std::string why = engine_->findMethod(entry); !why.empty()) {
        platform::msgBox("\"" + caption + "\" cannot run: the engine library has no entry point " + entry +
                             ".\r\nThe library is older than this program, or missing:\r\n" + why,
                         platform::Buttons::OK, "Warning");
        return;
    }
    const FitSetup setup = collectSetup();
    if (std::string why = nothingMarkedRefusal(setup); !why.empty()) {
        platform::msgBox(why, platform::Buttons::OK, "Warning");
        return;
    }
    std::unique_ptr<common::FitFolderLock> lock = markFolderForFit();
    if (!lock) return;
    const StartFitHooks hooks = fitHooks();
    const StartFitOutcome ready = prepareFit(setup, workingFolder_, hooks);
    // As in startFit, the values count as filed once the preparation got past a refusal or a
    // failed write.
    if (ready.end != StartFitEnd::Refused && ready.end != StartFitEnd::WriteFailed) filed_ = setup;
    if (ready.end != StartFitEnd::Finished) {
        if (!ready.message.empty()) platform::msgBox(ready.message, platform::Buttons::OK, ready.title);
        return;
    }
    // A stop file left from an earlier run would end this one at its start.
    const std::string stopPath = platform::joinPath(workingFolder_, kStopFileName);
    if (std::filesystem::is_regular_file(stopPath)) std::remove(stopPath.c_str());

    // The lock moves into the window so the folder stays marked until methodEnded releases it.
    fitLock_ = std::move(lock);
    runningMethod_ = method;
    stopFileMade_ = false;
    strip_.start(method);
    Command1->setEnabled(false);
    Combo3->setEnabled(false);
    Command12->setEnabled(false);
    Command15->setEnabled(false);
    // The sampler counts its steps, the evolution its generations; every method stops on request.
    ProgressBar1->setVisible(strip_.hasBar());
    // A range of 0 to 0 shows a busy bar until the first progress gives a maximum.
    ProgressBar1->setRange(0, 0);
    Command14->setVisible(true);
    Command14->setEnabled(true);
    closeWhenEnded_ = false;
    Label22->setText(shown(caption) + " running");
    runClock_.start();
    workerDone_ = false;
    workerSeconds_ = 0.0;
    // The worker only calls the engine, times the call and posts showMethodProgress to the GUI
    // thread; every widget is touched there. workerSeconds_ is written before workerDone_, which
    // the window checks before reading it.
    worker_ = std::thread([this, entry] {
        engine_->runMethod(entry);
        // The time of the call itself, not of the tick that notices its end.
        workerSeconds_ = double(runClock_.nsecsElapsed()) * 1e-9;
        workerDone_ = true;
        QMetaObject::invokeMethod(this, [this] { showMethodProgress(); }, Qt::QueuedConnection);
    });
    Timer2->start();
}

// Called by Timer2, by the worker's posted call, and on a stop or a close; the latest progress
// goes to the strip first, and a finished worker ends the run instead of updating the view.
void Brinmol1::showMethodProgress()
{
    MethodProgress p;
    if (engine_->progress(p)) strip_.take(p);
    if (workerDone_) {
        methodEnded();
        return;
    }
    // Milliseconds into seconds: 2500 ms gives 2.5.
    const MethodStrip::View view = strip_.view(runClock_.elapsed() / 1000.0, stopFileMade_, closeWhenEnded_);
    if (view.bar) {
        ProgressBar1->setRange(0, view.barMaximum);
        ProgressBar1->setValue(view.barValue);
        ProgressBar1->setFormat(shown(view.barFormat));
    }
    Label22->setText(shown(view.text));
}

void Brinmol1::methodEnded()
{
    if (!worker_.joinable()) return;  // ended already: the tick and the worker's call both came
    // Timer stopped before the join so no tick comes in between; the folder lock goes only after
    // the worker has ended.
    Timer2->stop();
    worker_.join();
    fitLock_.reset();
    const double seconds = workerSeconds_;
    Label14->setVisible(false);
    ProgressBar1->hide();
    Command14->hide();
    Command1->setEnabled(true);
    Combo3->setEnabled(true);
    Command12->setEnabled(true);
    Command15->setEnabled(true);
    // The engine removes the stop file when it ends on it; one made as the run ended anyway goes.
    const std::string stopPath = platform::joinPath(workingFolder_, kStopFileName);
    if (stopFileMade_ && std::filesystem::is_regular_file(stopPath)) std::remove(stopPath.c_str());
    const std::string caption = methodCaptions()[size_t(runningMethod_)];
    // The time of the call; its result is in the files ("Final values", "Uncertainties",
    // "Posterior"), as the progress seen last may be a little before its end.
    const StartFitOutcome outcome = fitOutcome(workingFolder_);
    Label22->setText(shown(methodEndText(caption, seconds, stopFileMade_, outcome)));
    // waitForMethod's local event loop quits on this signal.
    emit methodFinished();
    if (closeWhenEnded_) {
        // The user closed the window: it goes now, without a box (after the handler that may
        // have called this one, a close event among them).
        if (!destroying_) QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    if (!outcome.message.empty()) platform::msgBox(outcome.message, platform::Buttons::OK, outcome.title);
}

bool Brinmol1::makeStopFile(std::string* error)
{
    // One stop file per run: startMethod resets stopFileMade_, and a failed write leaves it false
    // so Stop can try again.
    if (stopFileMade_) return true;
    if (!common::replaceFile(platform::joinPath(workingFolder_, kStopFileName), "stop\r\n", error)) return false;
    stopFileMade_ = true;
    return true;
}

void Brinmol1::stopMethod()
{
    if (!methodRunning()) return;
    std::string error;
    if (!makeStopFile(&error)) {
        platform::msgBox("The stop file cannot be written:\r\n" + platform::joinPath(workingFolder_, kStopFileName) +
                             "\r\n" + error,
                         platform::Buttons::OK, "Warning");
        return;
    }
    // The stop is shown at once; the worker ends at the method's next look at the file.
    Command14->setEnabled(false);
    showMethodProgress();
}

// Only the destructor calls this: it asks the method to stop, then handles non-user events until
// the worker's end has been joined.
void Brinmol1::waitForMethod()
{
    if (!methodRunning()) return;
    destroying_ = true;
    closeWhenEnded_ = true;
    makeStopFile();
    // The worker's end comes as a queued call to this window: the events go on meanwhile, and
    // methodEnded joins the thread.
    while (methodRunning()) {
        // A worker already done is ended here directly, without waiting for its posted call.
        if (workerDone_) {
            methodEnded();
            break;
        }
        QEventLoop loop;
        connect(this, &Brinmol1::methodFinished, &loop, &QEventLoop::quit);
        // A fresh loop each pass quits on methodFinished; user input is held back meanwhile.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void Brinmol1::showMethodSettings()
{
    // One settings dialog at a time: an open one is raised instead of a second being made.
    if (auto* earlier = findChild<MethodSettingsDialog*>("MethodSettings", Qt::FindDirectChildrenOnly)) {
        earlier->raise();
        earlier->activateWindow();
        return;
    }
    auto* dialog = new MethodSettingsDialog(workingFolder_, this);
    dialog->show();
}

void Brinmol1::showModelAdditions()
{
    if (auto* earlier = findChild<ModelAdditionsDialog*>("ModelAdditions", Qt::FindDirectChildrenOnly)) {
        earlier->raise();
        earlier->activateWindow();
        return;
    }
    auto* dialog = new ModelAdditionsDialog(workingFolder_, collectSetup(), this);
    // Writing the components refreshes the layer grid's marks at once.
    connect(dialog, &ModelAdditionsDialog::componentsWritten, this, [this] { showComponentsInLayerGrid(); });
    dialog->show();
}

void Brinmol1::showPosterior()
{
    // A chain too large for the memory (or damaged so as to seem so) is refused, and the program
    // goes on.
    try {
        PosteriorChain chain;
        PosteriorSummary summary;
        // underWay is true only while the running method is posterior sampling.
        const bool underWay = methodRunning() && runningMethod_ == FitMethod::PosteriorSampling;
        if (std::string why = readCurrentPosterior(workingFolder_, chain, summary, underWay); !why.empty()) {
            platform::msgBox(why, platform::Buttons::OK, "Posterior");
            return;
        }
        // An earlier posterior window is replaced by one showing the chain just read.
        if (auto* earlier = findChild<PosteriorWindow*>("Posterior", Qt::FindDirectChildrenOnly)) delete earlier;
        auto* window = new PosteriorWindow(chain, summary, collectSetup().layers, this);
        window->show();
    } catch (const std::bad_alloc&) {
        platform::msgBox("The posterior cannot be shown: the chain " + platform::joinPath(workingFolder_, kChainFileName) +
                             " needs more memory than there is.",
                         platform::Buttons::OK, "Posterior");
    }
}

void Brinmol1::showInfo()
{
    platform::msgBox(
        "Nb(re)=scattering length density (10-6A-2),  \r\n"
        "Nb(iabs)=Absorption=N*sigmaA(tables) (10-6A-1),  \r\n"
        "Nb(idif)=Diffusion=N*sigmas(tables) (10-6A-1),  \r\n"
        "Thickness in Angstroems,  \r\n"
        "Roughness in Angstroems (standard deviation (sigma) from a gaussian with a full width at half max of "
        "2.355*sigma, and the tangent in 0 of the error function intersec with -1 and 1 at +/- 2.51*sigma),  \r\n"
        "Gaussian resolution and convolution on 1.6 times the given width",
        platform::Buttons::OK, "Information");
}

// The font shrinks in quarter-point steps, rounded down, never below 6, and once for all lines: at
// size 10 with lines of 9000 on a page of 8000, 10 × 8000 / 9000 × 4 is about 35.6, floored to 35,
// giving 8.75.
void printFileLines(platform::PageCanvas& page, const std::vector<std::string>& lines)
{
    // The layer lines are 100 characters: a smaller size of the printer's font keeps their last
    // field on the paper.
    double widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, page.textWidth(line));
    if (widest > page.pageWidth() && widest > 0)
        page.setFontSize(std::max(6.0, std::floor(page.fontSize() * page.pageWidth() / widest * 4) / 4));
    for (const std::string& line : lines) page.printLine(line);
}

void Brinmol1::printWindow()
{
    // The count box decides whether the fit parameter file is printed after the window.
    const std::string countText = bytesOf(Text16->text());
    // The count must pass its check first, so the count read below always has a value.
    if (std::string why = layerCountRefusal(countText); !why.empty()) {
        platform::msgBox(why + "\r\nNothing printed.", platform::Buttons::OK, "Warning");
        return;
    }
    const std::optional<double> count = typedNumber(countText);
    try {
        std::unique_ptr<platform::PageCanvas> page = platform::openPrinter(this);
        if (!page) return;
        page->printWindowImage(*this);
        // More than eight layers, for example 9, also prints the fit parameter file after the
        // window's image.
        if (*count > 8) {
            const std::string path = platform::joinPath(workingFolder_, kFitParameterFileName);
            std::string bytes;
            if (!common::readWholeFile(path, bytes)) {
                // The page with the window's image is still ended before the box.
                page->endDoc();
                platform::msgBox("The fit parameter file cannot be printed:\r\n" + path, platform::Buttons::OK);
                return;
            }
            printFileLines(*page, splitLines(bytes));
        }
        page->endDoc();
    } catch (const std::exception& e) {
        platform::msgBox(e.what(), platform::Buttons::OK);
    }
}

// Both sketches are checked before either is drawn, so at most one box shows and neither sketch is
// drawn when one would be refused.
void Brinmol1::drawProfileSketches()
{
    // One refusal for the two sketches: both read the count box and the same grid.
    const std::vector<LayerRow> layers = collectSetup().layers;
    for (int index = 0; index < 2; ++index) {
        if (std::string why = sketchRefusal(layers, bytesOf(Text16->text()), index); !why.empty()) {
            platform::msgBox(why, platform::Buttons::OK, "Warning");
            return;
        }
    }
    drawProfileSketch(0);
    drawProfileSketch(1);
}

// Also called alone on a mouse-up, so it checks its own refusal again.
void Brinmol1::drawProfileSketch(int index)
{
    const std::vector<LayerRow> layers = collectSetup().layers;
    const std::string count = bytesOf(Text16->text());
    if (std::string why = sketchRefusal(layers, count, index); !why.empty()) {
        platform::msgBox(why, platform::Buttons::OK, "Warning");
        return;
    }
    const ProfileSketch sketch = sketchProfile(layers, numericValue(count), index);
    platform::PictureBox& picture = *Picture1[index];
    picture.setScale(sketch.left, sketch.top, sketch.right, sketch.bottom);
    picture.cls();
    // The path starts at its first point and is joined by lines from there; an empty path leaves
    // the picture cleared.
    if (!sketch.path.empty()) {
        picture.setCurrentX(sketch.path[0].x);
        picture.setCurrentY(sketch.path[0].y);
    }
    for (size_t i = 1; i < sketch.path.size(); ++i) picture.lineTo(sketch.path[i].x, sketch.path[i].y);
    QCoreApplication::processEvents();
}

void Brinmol1::applyLayerCount()
{
    // A new count adds or removes lines, which moves the leaflets' lines, so the marks are redone.
    editor_->setLayerCount();
    showComponentsInLayerGrid();
}

void Brinmol1::showUncertainties()
{
    UncertaintyFile file;
    if (std::string why = readCurrentUncertainties(workingFolder_, file); !why.empty()) {
        platform::msgBox(why, platform::Buttons::OK, "Uncertainties");
        return;
    }
    // One window at a time, showing the last fit.
    if (auto* earlier = findChild<UncertaintyWindow*>("Uncertainties", Qt::FindDirectChildrenOnly)) delete earlier;
    const FitSetup shownSetup = collectSetup();
    auto* window = new UncertaintyWindow(file, shownSetup.layers, this, uncertaintyFitLines(workingFolder_, shownSetup));
    window->show();
}

void Brinmol1::showSeries()
{
    if (auto* earlier = findChild<SeriesWindow*>("Series", Qt::FindDirectChildrenOnly)) {
        earlier->show();
        earlier->raise();
        earlier->activateWindow();
        return;
    }
    SeriesHost host;
    host.workingFolder = [this] { return workingFolder_; };
    // For the series window, a method of this window or a running joint fit counts as a fit
    // running.
    host.fitRunning = [this] {
        auto* joint = findChild<JointWindow*>("JointFit", Qt::FindDirectChildrenOnly);
        return methodRunning() || (joint && joint->running());
    };
    host.openRunFolder = [this](const std::string& folder) {
        const std::string user = workingFolder_;
        if (!openRunFolder(folder, "Open the run's folder")) return false;
        Label22->setText(shown("Working folder: " + folder + " (the series run's; back to " + user +
                               " when the Series window closes)"));
        return true;
    };
    host.leaveRunFolder = [this](const std::string& runFolder, const std::string& userFolder) {
        // The user's folder comes back only if the working folder is still the run's and no method
        // runs in it.
        if (workingFolder_ != runFolder || methodRunning()) return;
        openRunFolder(userFolder, "Back to the working folder");
    };
    auto* window = new SeriesWindow(*engine_, std::move(host), this);
    window->show();
}

void Brinmol1::showJointFit()
{
    if (auto* earlier = findChild<JointWindow*>("JointFit", Qt::FindDirectChildrenOnly)) {
        earlier->show();
        earlier->raise();
        earlier->activateWindow();
        return;
    }
    JointHost host;
    host.workingFolder = [this] { return workingFolder_; };
    host.currentSetup = [this] { return collectSetup(); };
    host.fitRunning = [this] {
        auto* series = findChild<SeriesWindow*>("Series", Qt::FindDirectChildrenOnly);
        return methodRunning() || (series && series->running());
    };
    // The joint window loads a folder's results by opening it, choosing Final values and reading
    // them.
    host.loadFinalValues = [this](const std::string& folder) {
        if (!openRunFolder(folder, "Final values")) return false;
        Option2->setChecked(true);
        readFinalValues();
        return true;
    };
    auto* window = new JointWindow(*engine_, std::move(host), this);
    window->show();
    // The joint folder, chosen at once: the window shows nothing without it.
    window->chooseJointFolder();
}

bool Brinmol1::openRunFolder(const std::string& folder, const std::string& operation)
{
    if (methodRunning()) {
        platform::msgBox("A fit is running in " + workingFolder_ + ": the run's folder is opened when it has ended.",
                         platform::Buttons::OK, "Warning");
        return false;
    }
    const std::string earlier = workingFolder_;
    // The folder is switched before the read because the parameter file is read from
    // workingFolder_; declining the question puts the earlier folder back. A missing or part-read
    // file still switches the folder.
    workingFolder_ = folder;
    if (!readParameterFileIntoWindow(false, operation)) {
        workingFolder_ = earlier;
        return false;
    }
    Label22->setText(shown("Working folder: " + folder));
    raise();
    activateWindow();
    QCoreApplication::processEvents();
    drawProfileSketches();
    return true;
}

void Brinmol1::fromPlot(int request)
{
    // 1 asks for the curve, 2 for the lower limit, any other value for the upper limit.
    plotLink_->request(request == 1   ? plotlink::Request::Curve
                       : request == 2 ? plotlink::Request::LowerLimit
                                      : plotlink::Request::UpperLimit);
}

void Brinmol1::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!sketchesDrawnOnce_) {
        sketchesDrawnOnce_ = true;
        // The sketches are drawn once, after the first show event has returned.
        QTimer::singleShot(0, this, [this] { drawProfileSketches(); });
    }
}

// ---------------------------------------------------------------------------------------------
// LayerGridHost

std::string Brinmol1::layerCountText() const { return bytesOf(Text16->text()); }
void Brinmol1::setLayerCountText(const std::string& text) { Text16->setText(shown(text)); }
void Brinmol1::setReplaceButton(bool enabled, const std::string& caption)
{
    Command7->setEnabled(enabled);
    Command7->setText(shown(caption));
}
void Brinmol1::showReplaceButton(bool visible) { Command7->setVisible(visible); }
void Brinmol1::showCopyButton(bool visible) { Command8->setVisible(visible); }
void Brinmol1::showViewClipboardButton(bool visible) { Command9->setVisible(visible); }
void Brinmol1::processEvents() { QCoreApplication::processEvents(); }
// The frame's position in pixels, given to the editor in twips.
int Brinmol1::windowLeftTwips() const { return frameGeometry().left() * kTwipsPerPixel; }
int Brinmol1::windowTopTwips() const { return frameGeometry().top() * kTwipsPerPixel; }

}  // namespace brinmol
