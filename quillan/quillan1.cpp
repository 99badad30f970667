/*
 * Builds the main simulation window and links it to the stack window (Quillan4), the insert window
 * (Quillan5) and the layer table editor. Controls are placed in twips and converted to pixels. The
 * constructor fills the boxes from the simulation parameter file in the working folder, or from
 * the design values with a warning. collectState and applyState move the boxes and the layer table
 * to and from one SimulationState, which calcRef hands to the calculation together with hooks for
 * the cursor, the busy label and the check on the output file. drawProfile checks the count box
 * and the table before it redraws the picture, and printing draws first. The LayerTableHost
 * methods give the editor and the insert window the count box, the Replace and memory buttons and
 * the window position.
 */
#include "quillan/quillan1.h"

#include "common/file_io.h"
#include "common/number_reading.h"
#include "initialisation/front_end.h"
#include "platform/flex_grid.h"
#include "platform/flex_grid_view.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/page_canvas.h"
#include "platform/paths.h"
#include "platform/picture_box.h"
#include "platform/printer.h"
#include "platform/text_box.h"
#include "platform/twips.h"
#include "quillan/calc_ref.h"
#include "quillan/depth_profile.h"
#include "quillan/quillan4.h"
#include "quillan/quillan5.h"
#include "quillan/typed_numbers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quillan {

namespace {

using platform::bytesOf;
using platform::makeControl;
using platform::shown;

// Boxes are written through shown and read back through bytesOf, so the strings in a
// SimulationState keep the byte form that collectState returns.
void setText(QLineEdit* box, const std::string& text) { platform::setBoxText(box, shown(text)); }

}  // namespace

Quillan1::Quillan1(std::string workingFolder, std::string libraryPath, QWidget* parent)
    : QWidget(parent), workingFolder_(std::move(workingFolder)), library_("vostane", std::move(libraryPath))
{
    setObjectName("Quillan1");
    // Both this window's close and the stack window's close call endProgram, so replacing it keeps
    // either close from leaving the event loop.
    endProgram = [] { QCoreApplication::exit(0); };
    platform::setFormFont(this);
    setWindowTitle(QString::fromStdString(
        lomvard::frontEndCaption("Simulate reflectivity curves", kProgramVersion, kDataVersion)));
    buildControls();
    // The order matters here: the view wraps MSFlexGrid1, which buildControls creates, and the
    // editor needs both the view and the clipboard.
    tableView_ = std::make_unique<platform::FlexGridView>(*MSFlexGrid1);
    clipboard_ = std::make_unique<platform::SystemClipboard>();
    editor_ = std::make_unique<LayerTableEditor>(*tableView_, *this, *clipboard_);
    runInsertWindow = [](Quillan5& w) { w.exec(); };
    connectTable();

    // The stack window's constructor asks for layerTable(), so tableView_ must exist before this
    // line.
    stackWindow_ = new Quillan4(*this);
    platform::setFormFont(stackWindow_);
    stackWindow_->layOutTable();
    stackWindow_->hide();
    layOutLayerTable();
    Etiquette10->setText("Date:" + QDateTime::currentDateTime().toString("M/d/yy H:mm"));

    // The file is read only after every box exists, and applyState overwrites the defaults that
    // buildControls put in.
    const StartupReading reading =
        readSimulationFile(platform::joinPath(workingFolder_, kSimulationFileName));
    QCoreApplication::processEvents();
    // When reading fails, reading.state holds the design state, so the window is always filled,
    // either from the file or from the design values.
    applyState(reading.state);
    if (!reading.message.empty()) platform::msgBox(reading.message, platform::Buttons::OK, "Warning");
    // A table or count that cannot be drawn shows its message here, and the picture stays blank.
    drawProfile();
}

Quillan1::~Quillan1() = default;

void Quillan1::buildControls()
{
    // Every size and position below is in twips and is divided by kTwipsPerPixel; for example,
    // 10500 wide becomes 700 pixels at 15 twips per pixel.
    resize(10500 / platform::kTwipsPerPixel, 7900 / platform::kTwipsPerPixel);
    auto label = [](QWidget* parent, const char* name, const char* caption, int l, int t, int w) {
        // Labels sit 30 twips below the given top and are 270 high, so they line up with the
        // 300-high boxes placed at the same top.
        return makeControl<QLabel>(parent, name, QString::fromUtf8(caption), l, t + 30, w, 270);
    };
    auto text = [](QWidget* parent, const char* name, int l, int t, int w) {
        return makeControl<QLineEdit>(parent, name, l, t, w, 300);
    };

    Etiquette1 = label(this, "Etiquette1", "Save result in :", 120, 120, 1400);
    Texte2 = text(this, "Texte2", 1550, 120, 3200);
    Etiquette8 = label(this, "Etiquette8", "Title:", 4950, 120, 600);
    Texte1 = text(this, "Texte1", 5550, 120, 4750);
    Etiquette10 = label(this, "Etiquette10", "Date/time", 120, 510, 3000);

    Cadre1 = makeControl<QGroupBox>(this, "Cadre1", 120, 880, 4630, 2380);
    const char* captions[] = {"Theta (degre):", "delta Theta   :", "From this lambda min :",
                              "Up to this lambda max", "Delta lambda:", "Nb. of points:"};
    const char* labelNames[] = {"Etiquette2", "Etiquette3", "Etiquette4", "Etiquette5", "Etiquette6", "Etiquette11"};
    const char* boxNames[] = {"Texte3", "Texte4", "Texte5", "Texte6", "Texte7", "Texte9"};
    QLabel** labels[] = {&Etiquette2, &Etiquette3, &Etiquette4, &Etiquette5, &Etiquette6, &Etiquette11};
    QLineEdit** boxes[] = {&Texte3, &Texte4, &Texte5, &Texte6, &Texte7, &Texte9};
    // The six beam rows are 360 twips apart: row i is at 170 + 360·i, so the last row (i = 5) is
    // at 1970, inside the 2380-high frame.
    for (int i = 0; i < 6; ++i) {
        *labels[i] = label(Cadre1, labelNames[i], captions[i], 150, 170 + 360 * i, 2500);
        *boxes[i] = text(Cadre1, boxNames[i], 2900, 170 + 360 * i, 1500);
    }

    Etiquette7 = label(this, "Etiquette7", "Number of layers (without substrat):", 4950, 540, 3350);
    Texte8 = text(this, "Texte8", 8350, 540, 800);

    OptionFrame = makeControl<QGroupBox>(this, "OptionFrame", 4950, 1000, 2300, 900);
    Option1 = makeControl<QRadioButton>(OptionFrame, "Option1", "Multilayers", 150, 150, 2000, 300);
    Option2 = makeControl<QRadioButton>(OptionFrame, "Option2", "Monochromator", 150, 500, 2000, 300);
    auto* options = new QButtonGroup(this);
    options->addButton(Option1);
    options->addButton(Option2);
    // With Multilayers checked, resized() does not show the stack window until Monochromator is
    // chosen.
    Option1->setChecked(true);

    Command1 = makeControl<QPushButton>(this, "Command1", "CalcRef", 7500, 1000, 1500, 500);
    // The busy label says "Running" only while the calculation runs (calcRef): hidden and
    // without words at any other time, so no reading of the window finds it running.
    Etiquette9 = makeControl<QLabel>(this, "Etiquette9", QString(), 7500, 1600, 1500, 400);
    Etiquette9->setAlignment(Qt::AlignCenter);
    Etiquette9->setAutoFillBackground(true);
    QPalette busy = Etiquette9->palette();
    busy.setColor(QPalette::Window, Qt::red);
    busy.setColor(QPalette::WindowText, Qt::yellow);
    Etiquette9->setPalette(busy);
    Etiquette9->hide();
    Command2 = makeControl<QPushButton>(this, "Command2", "Print parameters", 7500, 2150, 1800, 400);

    MSFlexGrid1 = makeControl<platform::FlexGrid>(this, "MSFlexGrid1", 120, 3400, 6000, 4300);
    Picture1 = makeControl<platform::PictureBox>(this, "Picture1", 6250, 3400, 4100, 3700);
    Picture1->setForeColor(Qt::blue);
    Command5 = makeControl<QPushButton>(this, "Command5", "Replace", 6250, 7250, 1700, 400);
    Command6 = makeControl<QPushButton>(this, "Command6", "Put in memory", 8100, 7250, 1700, 400);
    Command5->hide();
    Command6->hide();

    // These are the same values that designState gives, so a window whose file cannot be read
    // looks the same as a freshly built one.
    for (auto [box, value] : {std::pair{Texte2, "c:\\data\\tv9999.00"}, {Texte3, "0.5"}, {Texte4, "0.05"},
                              {Texte5, "2.5"}, {Texte6, "20"}, {Texte7, "0.1"}, {Texte9, "250"}, {Texte8, "0"}})
        box->setText(value);
    Texte1->setText(QString::fromUtf8("Simulation de courbe de réflectivité"));

    connect(Command1, &QPushButton::clicked, this, [this] { calcRef(); });
    connect(Command2, &QPushButton::clicked, this, [this] { printParameters(); });
    connect(Option1, &QRadioButton::clicked, this, [this] { option1Clicked(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { option2Clicked(); });
    connect(Picture1, &platform::PictureBox::mouseUp, this, [this] { drawProfile(); });
    // The table is resized only when Enter is pressed in the count box; typing alone leaves the
    // row count unchanged.
    connect(Texte8, &QLineEdit::returnPressed, this, [this] { adjustLayerRows(); });
}

void Quillan1::connectTable()
{
    // Every table action is routed to the editor, which reaches back into this window through the
    // LayerTableHost methods.
    connect(Command5, &QPushButton::clicked, this, [this] { editor_->replacePressed(); });
    connect(Command6, &QPushButton::clicked, this, [this] { editor_->putInMemory(); });
    connect(MSFlexGrid1, &platform::FlexGrid::KeyPress, this, [this](int ch) { editor_->keyPress(ch); });
    connect(MSFlexGrid1, &platform::FlexGrid::KeyDown, this, [this](int key, int shift) { editor_->keyDown(key, shift); });
    connect(MSFlexGrid1, &platform::FlexGrid::Click, this, [this] { editor_->click(); });
    connect(MSFlexGrid1, &platform::FlexGrid::SelChange, this, [this] { editor_->selChange(); });
}

void Quillan1::layOutLayerTable()
{
    platform::FlexGrid& g = *MSFlexGrid1;
    g.setCols(6);
    // Only the heading row exists at first; row 0 holds the headings and column 0 holds the row
    // labels, and fillTable adds the layer rows.
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(1);
    const int widths[] = {700, 1000, 800, 1200, 900, 1000};
    const char* heads[] = {"", "Nb(10-6)", "Absorb", "Thickness(A)", "Rough(A)", "DeltaNb"};
    for (int c = 0; c < 6; ++c) {
        g.setColWidth(c, widths[c]);
        g.setTextMatrix(0, c, heads[c]);
        if (c >= 1) g.setColAlignment(c, platform::flexAlignLeftCenter);
    }
}

// ---------------------------------------------------------------------------------------------
// State

SimulationState Quillan1::collectState() const
{
    SimulationState s;
    s.saveName = bytesOf(Texte2->text());
    s.title = bytesOf(Texte1->text());
    s.theta = bytesOf(Texte3->text());
    s.deltaTheta = bytesOf(Texte4->text());
    s.lambdaMin = bytesOf(Texte5->text());
    s.lambdaMax = bytesOf(Texte6->text());
    s.deltaLambda = bytesOf(Texte7->text());
    s.points = bytesOf(Texte9->text());
    s.layerCount = bytesOf(Texte8->text());
    // The rows come from the table as it stands, including the substrate row, so a count that does
    // not match the table shows up as a difference between layerCount and rows.size() - 1.
    s.rows = tableRows(*tableView_);
    return s;
}

void Quillan1::applyState(const SimulationState& s)
{
    setText(Texte2, s.saveName);
    setText(Texte1, s.title);
    setText(Texte3, s.theta);
    setText(Texte4, s.deltaTheta);
    setText(Texte5, s.lambdaMin);
    setText(Texte6, s.lambdaMax);
    setText(Texte7, s.deltaLambda);
    setText(Texte9, s.points);
    // The table is filled before the count box is set.
    fillTable(*tableView_, s.rows);
    setText(Texte8, s.layerCount);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void Quillan1::calcRef()
{
    CalcRefHooks hooks;
    // Each call with true pushes a wait cursor and each call with false pops one, so the
    // calculation must pair them.
    hooks.hourglass = [](bool on) {
        if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
        else QApplication::restoreOverrideCursor();
    };
    // repaint() paints the label at once instead of waiting for the event loop, so "Running"
    // appears before the calculation blocks.
    hooks.showBusy = [this](bool on) {
        Etiquette9->setText(on ? QStringLiteral("Running") : QString());
        Etiquette9->setVisible(on);
        if (on) Etiquette9->repaint();
    };
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    // The check receives the box name, the save name, its path in the working folder, and the
    // paths of quillan1.cnf and the simulation parameter file in the working folder.
    hooks.mayWriteResult = [this](const std::string& saveName) {
        return outputBox_.mayWrite("Texte2", saveName, common::pathInFolder(workingFolder_, saveName),
                                   {platform::joinPath(workingFolder_, "quillan1.cnf"),
                                    platform::joinPath(workingFolder_, kSimulationFileName)});
    };
    const CalcRefOutcome outcome = quillan::calcRef(collectState(), workingFolder_, library_, hooks);
    // The message is shown only when the outcome carries one.
    if (!outcome.message.empty()) platform::msgBox(outcome.message, platform::Buttons::OK);
}

bool Quillan1::drawProfile()
{
    const std::vector<TableRow> rows = tableRows(*tableView_);
    const std::string countText = bytesOf(Texte8->text());
    std::string why = layerCountRefusal(countText);
    int layers = 0;
    if (why.empty()) {
        // The count is limited to the layers in the table, which is its rows minus the substrate.
        // For example, a count of 5 with 3 rows gives 2 layers, and an empty table gives max(-1,
        // 0) = 0.
        layers = std::clamp(*wholeBoxNumber(countText), 0, std::max(static_cast<int>(rows.size()) - 1, 0));
        // The cells are checked only after the count passes, since profileRefusal needs a valid
        // layer count.
        why = profileRefusal(rows, layers);
    }
    if (!why.empty()) {
        // The profile drawn last stays; nothing is drawn from a slip.
        platform::msgBox(why, platform::Buttons::OK);
        return false;
    }
    const DepthProfile profile = depthProfile(rows, layers);
    platform::PictureBox& p = *Picture1;
    // The scale comes from the profile's bounds, so the path's depth and Nb values are drawn in
    // the picture's own units.
    p.setScale(profile.left, profile.top, profile.right, profile.bottom);
    p.cls();
    if (!profile.path.empty()) {
        p.setCurrentX(profile.path[0].depth);
        p.setCurrentY(profile.path[0].nb);
        for (std::size_t i = 1; i < profile.path.size(); ++i) p.lineTo(profile.path[i].depth, profile.path[i].nb);
    }
    // The drawing reads the table cell by cell: the last cell read stays current.
    if (!rows.empty()) tableView_->setCurrentCell(layers + 1, 1);
    QCoreApplication::processEvents();
    return true;
}

void Quillan1::adjustLayerRows()
{
    const std::string why = quillan::adjustLayerRows(*tableView_, *this);
    if (!why.empty()) platform::msgBox(why, platform::Buttons::OK);
}

void Quillan1::printParameters()
{
    // Nothing is printed beside a profile that cannot be drawn.
    if (!drawProfile()) return;
    QCoreApplication::processEvents();
    try {
        // When no page is returned, nothing is printed and no message is shown.
        std::unique_ptr<platform::PageCanvas> page = platform::openPrinter(this);
        if (!page) return;
        printParameters(*page);
    } catch (const std::exception& e) {
        platform::msgBox(std::string("The parameters cannot be printed:\r\n") + e.what(), platform::Buttons::OK);
    }
}

void Quillan1::printParameters(platform::PageCanvas& page)
{
    // The window image is always printed; the table rows follow only when the count is above 8.
    page.printWindowImage(*this);
    const double count = common::numericValue(bytesOf(Texte8->text()));
    if (count > 8) {
        // rows() - 2 leaves out the heading and the substrate. For example, a count of 12 with 11
        // grid rows prints layers 1 to 9, each as its 6 cells including the label.
        const int lastLayer = std::min(static_cast<int>(std::floor(count)), MSFlexGrid1->rows() - 2);
        for (int i = 1; i <= lastLayer; ++i) {
            std::vector<std::string> texts;
            for (int c = 0; c < 6; ++c) texts.push_back(MSFlexGrid1->textMatrix(i, c));
            page.printZones(texts);
        }
    }
    page.endDoc();
}

void Quillan1::option1Clicked() { stackWindow_->hide(); }

void Quillan1::option2Clicked()
{
    // After the window is shown, its stack rows are made to match the k box.
    stackWindow_->show();
    stackWindow_->adjustStackRows();
}

// ---------------------------------------------------------------------------------------------
// LayerTableHost

std::string Quillan1::layerCountText() const { return bytesOf(Texte8->text()); }
void Quillan1::setLayerCountText(const std::string& text) { setText(Texte8, text); }
void Quillan1::setReplaceButton(bool enabled, const std::string& caption)
{
    Command5->setEnabled(enabled);
    Command5->setText(shown(caption));
}
void Quillan1::showReplaceButton(bool visible) { Command5->setVisible(visible); }
void Quillan1::showMemoryButton(bool visible) { Command6->setVisible(visible); }
void Quillan1::processEvents() { QCoreApplication::processEvents(); }
// frameGeometry is in pixels, and the host reports twips.
int Quillan1::windowLeftTwips() const { return frameGeometry().left() * platform::kTwipsPerPixel; }
int Quillan1::windowTopTwips() const { return frameGeometry().top() * platform::kTwipsPerPixel; }

Quillan5& Quillan1::loadInsertWindow()
{
    // The window is created on first use and kept, with its box texts, until its close box
    // discards it.
    if (!insertWindow_) {
        insertWindow_ = new Quillan5(*tableView_, *this, *editor_, this);
        insertWindow_->setFont(font());
        // The discard runs inside the window's own closeEvent, so deleteLater postpones the
        // deletion until that event has returned.
        insertWindow_->onDiscard = [this] {
            // The close box discards the window: the next opening starts from its design states.
            insertWindow_->deleteLater();
            insertWindow_ = nullptr;
        };
    }
    return *insertWindow_;
}

void Quillan1::openInsertWindow() { runInsertWindow(loadInsertWindow()); }

// This loads the window if needed. A window created after a discard starts with Option2 disabled
// again until this runs once more.
void Quillan1::enableMemoryInsertion() { loadInsertWindow().Option2->setEnabled(true); }

void Quillan1::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Minimising and restoring arrive as window state changes, not as resizes.
    if (e->type() == QEvent::WindowStateChange) resized();
}

void Quillan1::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Resizes that arrive before the window is shown do not touch the stack window.
    if (isVisible()) resized();
}

void Quillan1::resized()
{
    // This guards against events that arrive before the constructor creates the stack window.
    if (!stackWindow_) return;
    if (isMinimized()) {
        stackWindow_->hide();
    } else {
        // After a restore, the main window is activated so it stays in front of the stack window
        // it has just shown.
        if (Option2->isChecked()) stackWindow_->show();
        activateWindow();
    }
}

void Quillan1::closeEvent(QCloseEvent* e)
{
    // Closing the main window ends the program; nothing is saved.
    e->accept();
    // Both windows' close handlers end here, and no state is written.
    endProgram();
}

}  // namespace quillan
