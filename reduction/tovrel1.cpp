// The reduction window.
#include "reduction/tovrel1.h"

#include "common/number_reading.h"
#include "platform/check_box.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/save_dialog.h"
#include "platform/text_box.h"
#include "platform/twips.h"
#include "reduction/beam_view.h"
#include "reduction/dialogs.h"
#include "reduction/plot_ranges.h"
#include "reduction/reduction_chain.h"
#include "reduction/tovrel4.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>

namespace reduction {

using platform::bytesOf;
using platform::makeControl;
using platform::shown;

namespace {

// Text colour of the tabs that are not selected.
const QColor kGrey(128, 128, 128);

// Sets background and text colours through the palette; without autoFillBackground a label or
// frame would not paint the Window colour.
void colour(QWidget* w, const QColor& background, const QColor& text = Qt::black)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

using platform::checkValue;
using platform::setCheckValue;
using platform::setOptionValue;

std::string text(const QLineEdit* box)
{
    return bytesOf(box->text());
}

// A label beside its box, in twips.
QLineEdit* labelledBox(QWidget* parent, const char* labelName, const char* label, const char* boxName,
                       const char* design, int left, int top, int labelWidth, int boxWidth)
{
    // The label sits 30 twips below the box's top, and the box starts 60 twips after the label's
    // width: at left 120 with labelWidth 2340, the box begins at 2520.
    auto* l = makeControl<QLabel>(parent, labelName, shown(label), left, top + 30, labelWidth, 255);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return makeControl<QLineEdit>(parent, boxName, shown(design), left + labelWidth + 60, top, boxWidth, 285);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Beam boxes and tab labels
// ---------------------------------------------------------------------------------------------

BeamBox::BeamBox(QWidget* parent) : QPlainTextEdit(parent)
{
    // Tab moves the focus instead of typing into the list of file names.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
    setAcceptDrops(true);
    // changed fires only when the bytes differ from the last seen text, so setText with the same
    // contents emits nothing.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        std::string now = text();
        if (now == last_)
            return;
        last_ = now;
        emit changed();
    });
}

// Lines are returned joined by CRLF, the form the reduction and the parameter file take; setText
// turns CRLF back into newlines, so text() and setText() round-trip.
std::string BeamBox::text() const
{
    QString t = toPlainText();
    t.replace("\n", "\r\n");
    return bytesOf(t);
}

void BeamBox::setText(const std::string& bytes)
{
    QString t = shown(bytes);
    t.replace("\r\n", "\n");
    setPlainText(t);
}

void BeamBox::dropFiles(const QStringList& paths)
{
    // Each path is appended with its own CRLF through setText, so changed is emitted once per
    // dropped path.
    for (const QString& path : paths)
        setText(text() + bytesOf(path) + "\r\n");
}

void BeamBox::dragEnterEvent(QDragEnterEvent* e)
{
    // Only drags carrying URLs are offered the box, both on entry and on each move.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        e->ignore();
}

void BeamBox::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        e->ignore();
}

bool BeamBox::drop(const QMimeData* data)
{
    // Drops are refused with no data, without URLs, or while refuseDrops answers true (build sets
    // it to busy()).
    if (!data || !data->hasUrls() || (refuseDrops && refuseDrops()))
        return false;
    QStringList paths;
    // Non-local URLs are skipped; a drop of only such URLs still counts as taken and adds nothing.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    dropFiles(paths);
    return true;
}

void BeamBox::dropEvent(QDropEvent* e)
{
    if (drop(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TabLabel::mousePressEvent(QMouseEvent* e)
{
    // Emits clicked after the label's own handling, on every press.
    QLabel::mousePressEvent(e);
    emit clicked();
}

// ---------------------------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------------------------

Tovrel1::Tovrel1(const std::string& workingFolder, QWidget* parent) : QWidget(parent)
{
    record.workingFolder = workingFolder;
    endProgram = [] { QCoreApplication::exit(0); };
    // build creates the controls that connectHandlers wires, and startUp runs last so the values
    // read from the parameter file pass through the connected handlers, such as the enabling rules
    // of Check1 to Check3.
    build();
    connectHandlers();
    startUp();
    // The application-wide filter lets eventFilter see the application's Quit event before Qt
    // offers the close to each window.
    QCoreApplication::instance()->installEventFilter(this);
}

Tovrel1::~Tovrel1()
{
    // The plot window is deleted here only when plot_ still refers to one.
    if (plot_)
        delete plot_.data();
}

void Tovrel1::build()
{
    setObjectName("tovrel1");
    platform::setFormFont(this);
    setWindowTitle(shown("Calcul de r\xE9" "flectivit\xE9"));
    // Size in twips: 14160 by 9600.
    platform::setTwipsGeometry(this, 0, 0, 14160, 9600);

    // Top strip.
    auto* comment = makeControl<QGroupBox>(this, "Frame1", 120, 0, 3720, 795);
    comment->setTitle("Comment:");
    Text8 = makeControl<QLineEdit>(comment, "Text8", "TALP 25/8/94", 120, 330, 3480, 315);
    // Six top buttons, each paired by index with its object name in topNames and placed 1440 twips
    // apart from 3960; the last starts at 11160.
    const std::pair<QPushButton**, const char*> top[] = {{&Command1, "Read a config."}, {&Command2, "Save a config."},
                                                         {&Command5, "Edit"},           {&Command3, "Calc."},
                                                         {&Command4, "W. save"},        {&Command10, "Q save"}};
    const char* topNames[] = {"Command1", "Command2", "Command5", "Command3", "Command4", "Command10"};
    for (int i = 0; i < 6; ++i)
        *top[i].first = makeControl<QPushButton>(this, topNames[i], top[i].second, 3960 + 1440 * i, 240, 1335, 375);

    // Tabs and their pages.
    titre1 = makeControl<TabLabel>(this, "titre1", "Geometric params", 120, 960, 2355, 255);
    titre2 = makeControl<TabLabel>(this, "titre2", "Calc. params", 2520, 960, 1995, 255);
    titre3 = makeControl<TabLabel>(this, "titre3", "TOF params", 4560, 960, 2355, 255);
    for (QLabel* t : {static_cast<QLabel*>(titre1), static_cast<QLabel*>(titre2), static_cast<QLabel*>(titre3)})
        t->setAlignment(Qt::AlignCenter);
    colour(titre1, QColor(255, 255, 128), kGrey);
    colour(titre2, QColor(128, 255, 128), Qt::black);
    colour(titre3, QColor(192, 255, 255), kGrey);
    // The three pages share one place; only one is visible at a time, the second at start.
    cadre1 = makeControl<QFrame>(this, "cadre1", 120, 1200, 6855, 1695);
    cadre2 = makeControl<QFrame>(this, "cadre2", 120, 1200, 6855, 1695);
    cadre3 = makeControl<QFrame>(this, "cadre3", 120, 1200, 6855, 1695);
    colour(cadre1, QColor(255, 255, 224));
    colour(cadre2, QColor(192, 255, 192));
    colour(cadre3, QColor(192, 255, 255));
    for (QFrame* f : {cadre1, cadre2, cadre3})
        f->setFrameShape(QFrame::Box);

    Text5 = labelledBox(cadre1, "Label5", "Slits 1 to 2 distance (m):", "Text5", "3.98", 120, 120, 2340, 855);
    Text6 = labelledBox(cadre1, "Label6", "Slit 2 to sample (m):", "Text6", "1.968", 120, 480, 2340, 855);
    Text7 = labelledBox(cadre1, "Label7", "Sample to detector (m):", "Text7", "0.32", 120, 840, 2340, 855);
    Text9 = labelledBox(cadre1, "Label9", "Slit 1 aperture (mm):", "Text9", "1", 3600, 120, 2100, 855);
    Text10 = labelledBox(cadre1, "Label10", "Slit 2 aperture (mm):", "Text10", "1", 3600, 480, 2100, 855);
    Text11 = labelledBox(cadre1, "Label11", "Detector slit aperture :", "Text11", "6", 3600, 840, 2100, 855);
    Text12 = labelledBox(cadre1, "Label12", "Sample size (mm):", "Text12", "75", 3600, 1200, 2100, 855);

    Text4 = labelledBox(cadre2, "Label4", "Angle:", "Text4", "1.5", 120, 120, 615, 735);
    // Deg is checked by default; controls() reads only Option1 for the unit.
    Option1 = makeControl<QRadioButton>(cadre2, "Option1", "Deg", 1620, 135, 735, 255);
    Option2 = makeControl<QRadioButton>(cadre2, "Option2", "Radians", 2400, 135, 1095, 255);
    Option1->setChecked(true);
    Frame4 = makeControl<QGroupBox>(cadre2, "Frame4", 120, 480, 2640, 1095);
    Frame4->setTitle("Gravity correction on :");
    Check1 = makeControl<QCheckBox>(Frame4, "Check1", "angle", 120, 330, 2400, 255);
    Check2 = makeControl<QCheckBox>(Frame4, "Check2", "norm. factor", 120, 690, 2400, 255);
    Text18 = labelledBox(cadre2, "Label18", "Norm.:", "Text18", "1.0", 2880, 540, 615, 615);
    Check4 = makeControl<QCheckBox>(cadre2, "Check4", "Supres point if within bkg level", 4260, 120, 2535, 255);
    Check5 = makeControl<QCheckBox>(cadre2, "Check5", "Supres point if nul", 4260, 420, 2415, 255);
    Check3 = makeControl<QCheckBox>(cadre2, "Check3", "Calc in channel number", 4260, 720, 2415, 255);
    Check7 = makeControl<QCheckBox>(cadre2, "Check7", "Saturation correction", 2880, 1020, 2115, 255);
    Command13 = makeControl<QPushButton>(cadre2, "Command13", "Change", 5100, 990, 855, 300);
    Text13 = labelledBox(cadre2, "Label13", "Ch. freq.(Hz): ", "Text13", "22", 2880, 1350, 1215, 615);
    DiscChopDist = labelledBox(cadre2, "Label15", "Discs dist(m): ", "DiscChopDist", "0.508", 4860, 1350, 1215, 615);

    Text1 = labelledBox(cadre3, "Label1", "Delay(mus):", "Text1", "1371.25", 120, 120, 1935, 1095);
    Text2 = labelledBox(cadre3, "Label2", "Channel width (mus):", "Text2", "64", 120, 480, 1935, 1095);
    Text3 = labelledBox(cadre3, "Label3", "Tof base length (m):", "Text3", "6.25", 120, 840, 1935, 1095);
    // Shown by showChannelWidthMismatch and hidden again by any edit of the channel width box or
    // any beam box change.
    Label14 = makeControl<QLabel>(cadre3, "Label14", "Not this one in the files", 3480, 480, 3135, 315);
    Label14->setAlignment(Qt::AlignCenter);
    colour(Label14, Qt::red, Qt::black);
    Label14->setVisible(false);
    Check8 = makeControl<QCheckBox>(cadre3, "Check8", "Multidiscs chopper", 3480, 960, 2535, 255);
    Check6 = makeControl<QCheckBox>(cadre3, "Check6", "Normalisation in time", 3480, 1260, 2535, 255);
    cadre1->setVisible(false);
    cadre3->setVisible(false);

    // Beam area.
    auto* beams = makeControl<QGroupBox>(this, "Frame2", 120, 3000, 13920, 6480);
    beams->setTitle("Beams");
    // Builds a group with a beam list and its View and Edit buttons: the list is width - 1320 wide
    // and the buttons start at width - 1080, so for 6840 the list is 5520 wide and the buttons
    // start at 5760.
    auto beamFrame = [beams](const char* frameName, const char* caption, const char* boxName, const char* viewName,
                             const char* editName, int left, int top, int width, int height, BeamBox*& box,
                             QPushButton*& viewButton, QPushButton*& editButton) {
        auto* frame = makeControl<QGroupBox>(beams, frameName, left, top, width, height);
        frame->setTitle(caption);
        box = makeControl<BeamBox>(frame, boxName, 120, 270, width - 1320, 975);
        viewButton = makeControl<QPushButton>(frame, viewName, "View", width - 1080, 270, 960, 375);
        editButton = makeControl<QPushButton>(frame, editName, "Edit", width - 1080, 750, 960, 375);
        return frame;
    };
    beamFrame("Frame5", "Direct low flux", "Text14", "Command14", "Command6", 120, 240, 6840, 1335, Text14, Command14,
              Command6);
    Text21 = labelledBox(beams, "Label21", "OK up to (%) :", "Text21", "5", 120, 1650, 1695, 855);
    Text22 = labelledBox(beams, "Label22", "Max. useful wave :", "Text22", "0", 3000, 1650, 1695, 1620);
    beamFrame("Frame6", "Direct high flux", "Text20", "Command11", "Command12", 120, 2100, 6840, 1335, Text20,
              Command11, Command12);
    Text19 = labelledBox(beams, "Label19", "OK from (cps/s/chanel) :", "Text19", "10", 120, 3510, 2040, 615);
    Text23 = labelledBox(beams, "Label23b", "Min. useful wave :", "Text23", "0", 3000, 3510, 1695, 1620);
    // These two boxes are filled by setMaxUsefulWave and setMinUsefulWave, and blanked to " " when
    // OK up to or OK from is edited.
    Text22->setEnabled(false);
    Text23->setEnabled(false);
    // Log of the reduction, written by appendLog.
    Text24 = makeControl<QPlainTextEdit>(beams, "Text24", 120, 3960, 6840, 2400);
    Text24->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text24->setTabChangesFocus(true);

    auto* reflected = beamFrame("Frame7", "Reflected", "Text16", "Command16", "Command8", 7080, 240, 6720, 2655,
                                Text16, Command16, Command8);
    Label23 = makeControl<QLabel>(reflected, "Label23", "Running", 120, 1350, 975, 255);
    colour(Label23, Qt::red, Qt::black);
    Label23->setVisible(false);
    RefRep = labelledBox(reflected, "Label24", "Repeat", "RefRep", "1", 1200, 1320, 615, 495);
    RefStep = labelledBox(reflected, "Label25", "time by step of", "RefStep", "0", 2400, 1320, 1335, 495);
    RefStepDeg = labelledBox(reflected, "Label26", "Step(\xB0)", "RefStepDeg", "0.3", 4380, 1320, 735, 555);
    CalcInt = makeControl<QPushButton>(reflected, "CalcInt", "CalcInt", 120, 1800, 1095, 375);
    CalcRef = makeControl<QPushButton>(reflected, "CalcRef", "CalcRef", 1320, 1800, 1095, 375);
    AllInOne = makeControl<QCheckBox>(reflected, "AllInOne", "All outputs in one file", 2520, 1800, 2295, 255);
    SumIntFiles = makeControl<QCheckBox>(reflected, "SumIntFiles", "Sum intermediate files", 2520, 2160, 2535, 255);
    Check9 = makeControl<QCheckBox>(reflected, "Check9", "in Q :", 4920, 1800, 975, 255);
    // Right to left puts the caption to the left of its box.
    Check9->setLayoutDirection(Qt::RightToLeft);
    beamFrame("Frame8", "Bkg for reflected", "Text17", "Command17", "Command9", 7080, 3000, 6720, 1335, Text17,
              Command17, Command9);
    beamFrame("Frame9", "Bkg for direct", "Text15", "Command15", "Command7", 7080, 4440, 6720, 1335, Text15, Command15,
              Command7);

    // Starting names; readParameters replaces them when the parameter file holds beam items.
    Text14->setText("c:\\data\\tv6759.dat");
    Text20->setText("c:\\data\\tv6759.dat");
    for (BeamBox* box : {Text15, Text16, Text17})
        box->setText("m:\\data\\tv1234.dat");
    for (BeamBox* box : {Text14, Text15, Text16, Text17, Text20})
        box->refuseDrops = [this] { return busy(); };
}

void Tovrel1::connectHandlers()
{
    // Every button runs through guarded, so a click during an operation does nothing and each
    // operation works on a fresh snapshot of the controls.
    auto button = [this](QPushButton* b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [this, f] { guarded(f); });
    };
    button(Command1, [this] { readConfig(); });
    button(Command2, [this] { saveConfig(); });
    button(Command3, [this] { calc(); });
    button(Command4, [this] { save(CurveMode::Wavelength, true); });
    button(Command10, [this] { save(CurveMode::Q, true); });
    button(Command5, [this] { editReflectivity(); });
    button(Command13, [this] { changeSaturation(); });
    // The codes name what the plot shows: 1 for both direct beams, 2 and 4 for the backgrounds, 3
    // for the reflected beam; calc uses 5. onBeamBoxChanged compares them with PlotContent.
    button(Command14, [this] { view(Text14, "Direct low flux", "Direct beam low intensity", 1); });
    button(Command11, [this] { view(Text20, "Direct high flux", "Direct beam high intensity", 1); });
    button(Command15, [this] { view(Text15, "Bkg for direct", "Background direct beam", 2); });
    button(Command16, [this] { view(Text16, "Reflected", "Reflected beam", 3); });
    button(Command17, [this] { view(Text17, "Bkg for reflected", "Background reflected beam", 4); });
    button(Command6, [this] { editBeam(Text14, "Direct low flux", "Direct beam low intensity"); });
    button(Command12, [this] { editBeam(Text20, "Direct high flux", "Direct beam high intensity"); });
    button(Command7, [this] { editBeam(Text15, "Bkg for direct", "Background direct beam"); });
    button(Command8, [this] { editBeam(Text16, "Reflected", "Reflected beam"); });
    button(Command9, [this] { editBeam(Text17, "Bkg for reflected", "Background of reflected beam"); });
    button(CalcInt, [this] { repeat(RepeatKind::Intensity); });
    button(CalcRef, [this] { repeat(RepeatKind::Reflectivity); });

    // Tab clicks are not guarded, so each checks busy() itself and is ignored during an operation.
    connect(titre1, &TabLabel::clicked, this, [this] { if (!busy()) clickTab(1); });
    connect(titre2, &TabLabel::clicked, this, [this] { if (!busy()) clickTab(2); });
    connect(titre3, &TabLabel::clicked, this, [this] { if (!busy()) clickTab(3); });

    connect(Check1, &QCheckBox::stateChanged, this, [this] { onCheck1(); });
    connect(Check2, &QCheckBox::stateChanged, this, [this] { onCheck2(); });
    connect(Check3, &QCheckBox::stateChanged, this, [this] { onCheck3(); });
    // Once a box is set to checked or unchecked it stops being tristate, so the partial state
    // cannot come back by clicking.
    for (QCheckBox* box : {Check1, Check2, Check3, Check4, Check5, Check6, Check7, Check8, Check9, AllInOne, SumIntFiles})
        connect(box, &QCheckBox::stateChanged, box, [box](int state) {
            if (state != Qt::PartiallyChecked && box->isTristate())
                box->setTristate(false);
        });

    // Both direct beam boxes report code 1, as in view.
    connect(Text14, &BeamBox::changed, this, [this] { onBeamBoxChanged(1); });
    connect(Text20, &BeamBox::changed, this, [this] { onBeamBoxChanged(1); });
    connect(Text15, &BeamBox::changed, this, [this] { onBeamBoxChanged(2); });
    connect(Text16, &BeamBox::changed, this, [this] { onBeamBoxChanged(3); });
    connect(Text17, &BeamBox::changed, this, [this] { onBeamBoxChanged(4); });
    // A new threshold makes the useful wavelength found with the old one stale, so its box is
    // blanked.
    connect(Text21, &QLineEdit::textChanged, this, [this] { Text22->setText(" "); });
    connect(Text19, &QLineEdit::textChanged, this, [this] { Text23->setText(" "); });
    connect(Text2, &QLineEdit::textChanged, this, [this] { Label14->setVisible(false); });
}

void Tovrel1::startUp()
{
    // Replaces the title set in build.
    setWindowTitle("Bin->ASCII PV2 DV" + QString::number(kDataVersion));
    record.parameterFileName = "tovrel.par";
    readParameters();
    // Set after readParameters, so these hold these values whichever items the file applied.
    record.PlotShown = 0;
    record.PlotContent = 0;
    record.RunOffset = 0;
    record.AllInOneRun = false;
    // This first call creates the plot window and hands it the plot options read from the
    // parameter file.
    plotWindow()->applySavedOptions(record.plotOptions);
}

void Tovrel1::guarded(const std::function<void()>& work)
{
    // Only one operation runs at a time; a nested call, such as the plot window's save during
    // another operation, returns at once.
    if (busy_ > 0)
        return;
    // The counter drops on every way out of work, exceptions included.
    struct Busy {
        int& count;
        explicit Busy(int& c) : count(c) { ++count; }
        ~Busy() { --count; }
    } busy(busy_);
    // The operation reads the controls as they were at its start, even if boxes change while
    // processEvents runs.
    controls_ = controls();
    ctx_.stopRequested = false;
    work();
    // The window was closed meanwhile: the operation stopped early, and the window now closes.
    if (busy_ == 1 && closeAfterWork_)
        QTimer::singleShot(0, this, &QWidget::close);
    // The plot window alone was closed: it closes now, and the program goes on.
    else if (busy_ == 1 && closePlotAfterWork_ && plot_)
        QTimer::singleShot(0, plot_, &QWidget::close);
    // closeAfterWork_ is left set on purpose for closeEvent, which clears it; the plot flag is
    // cleared after each operation.
    closePlotAfterWork_ = false;
}

Tovrel4* Tovrel1::plotWindow()
{
    // Created on first need and again after the window has been deleted.
    if (!plot_) {
        plot_ = new Tovrel4(
            record, [this] { return controls(); },
            [this](bool q) { guarded([this, q] { save(q ? CurveMode::Q : CurveMode::Wavelength, false); }); },
            [this] { return busy(); });
        // On unload the plot window's options are kept in record, from where parameters() writes
        // them.
        plot_->unloaded = [this](const SavedPlotOptions& options) { record.plotOptions = options; };
        plot_->closeDuringOperation = [this] { plotCloseRequested(); };
    }
    return plot_;
}

ReductionControls Tovrel1::controls() const
{
    ReductionControls c;
    // Boxes are read as bytes; a check counts as on only for value 1, so a partial state reads as
    // off.
    c.Delay = text(Text1);
    c.ChannelWidth = text(Text2);
    c.TofLength = text(Text3);
    c.Angle = text(Text4);
    c.AngleInDegrees = Option1->isChecked();
    c.Slits12 = text(Text5);
    c.Slit2Sample = text(Text6);
    c.SampleDetector = text(Text7);
    c.Slit1Aperture = text(Text9);
    c.Slit2Aperture = text(Text10);
    c.DetectorAperture = text(Text11);
    c.SampleSize = text(Text12);
    c.ChopperFrequency = text(Text13);
    c.Norm = text(Text18);
    c.OkFrom = text(Text19);
    c.OkUpTo = text(Text21);
    c.DiscDistance = text(DiscChopDist);
    c.DirectLow = Text14->text();
    c.DirectBackground = Text15->text();
    c.Reflected = Text16->text();
    c.ReflectedBackground = Text17->text();
    c.DirectHigh = Text20->text();
    c.GravityAngle = checkValue(Check1) == 1;
    c.NormFactor = checkValue(Check2) == 1;
    c.ChannelNumbers = checkValue(Check3) == 1;
    c.SuppressInBackground = checkValue(Check4) == 1;
    c.SuppressNull = checkValue(Check5) == 1;
    c.TimeNormalisation = checkValue(Check6) == 1;
    c.Saturation = checkValue(Check7) == 1;
    c.Multidiscs = checkValue(Check8) == 1;
    // AllInOne and Check9 are read by repeat, not here.
    c.SumIntFiles = checkValue(SumIntFiles) == 1;
    return c;
}

// ---------------------------------------------------------------------------------------------
// Enabling rules, tabs, box changes
// ---------------------------------------------------------------------------------------------

void Tovrel1::onCheck1()
{
    // The three distance boxes serve both gravity corrections, so they are disabled only when both
    // Check1 and Check2 are off.
    if (checkValue(Check1) == 1) {
        for (QLineEdit* b : {Text5, Text6, Text7})
            b->setEnabled(true);
    } else if (checkValue(Check2) == 0) {
        for (QLineEdit* b : {Text5, Text6, Text7})
            b->setEnabled(false);
    }
}

void Tovrel1::onCheck2()
{
    // The norm factor also needs the apertures and the sample size; those four follow Check2
    // alone.
    if (checkValue(Check2) == 1) {
        for (QLineEdit* b : {Text5, Text6, Text7, Text9, Text10, Text11, Text12})
            b->setEnabled(true);
    } else {
        for (QLineEdit* b : {Text9, Text10, Text11, Text12})
            b->setEnabled(false);
        if (checkValue(Check1) == 0)
            for (QLineEdit* b : {Text5, Text6, Text7})
                b->setEnabled(false);
    }
}

void Tovrel1::onCheck3()
{
    // Counting in channel numbers leaves no use for the geometry, the angle or the TOF page; the
    // plot window is created if needed and switched to Option3.
    if (checkValue(Check3) == 1) {
        Frame4->setEnabled(false);
        cadre3->setEnabled(false);
        for (QLineEdit* b : {Text4, Text5, Text6, Text7, Text9, Text10, Text11, Text12})
            b->setEnabled(false);
        plotWindow()->Option3->setChecked(true);
    } else {
        // Unchecking restores the boxes the way Check1 and Check2 would enable them; the angle box
        // comes back in every case.
        Frame4->setEnabled(true);
        cadre3->setEnabled(true);
        if (checkValue(Check1) == 1)
            for (QLineEdit* b : {Text5, Text6, Text7})
                b->setEnabled(true);
        if (checkValue(Check2) == 1)
            for (QLineEdit* b : {Text5, Text6, Text7, Text9, Text10, Text11, Text12})
                b->setEnabled(true);
        Text4->setEnabled(true);
    }
}

void Tovrel1::clickTab(int n)
{
    QFrame* pages[] = {cadre1, cadre2, cadre3};
    TabLabel* tabs[] = {titre1, titre2, titre3};
    // n runs from 1 to 3; any other value hides all pages and greys all tabs.
    for (int i = 0; i < 3; ++i) {
        pages[i]->setVisible(i + 1 == n);
        if (i + 1 == n)
            colour(tabs[i], QColor(128, 128, 255), Qt::black);
        else
            colour(tabs[i], QColor(192, 192, 255), kGrey);
    }
}

void Tovrel1::onBeamBoxChanged(int code)
{
    Label14->setVisible(false);
    // PlotContent 5 is the reflectivity, which uses every beam box, so any change marks it;
    // otherwise only a change of the shown beam does, by showing the plot window's Label5.
    if ((record.PlotContent == code || record.PlotContent == 5) && plot_)
        plot_->Label5->setVisible(true);
}

// ---------------------------------------------------------------------------------------------
// What the reduction routines tell the window
// ---------------------------------------------------------------------------------------------

void Tovrel1::showBox(const ReductionBox& box)
{
    // Any icon other than these three shows none.
    platform::Icon icon = box.icon == BoxIcon::Exclamation   ? platform::Icon::Exclamation
                          : box.icon == BoxIcon::Information ? platform::Icon::Information
                          : box.icon == BoxIcon::Critical    ? platform::Icon::Critical
                                                             : platform::Icon::None;
    platform::msgBox(box.text, platform::Buttons::OK, box.title, icon);
}

bool Tovrel1::askYesNo(const ReductionBox& box)
{
    // Only Yes answers true; closing the box counts as No.
    return platform::msgBox(box.text, platform::Buttons::YesNo, box.title, platform::Icon::Exclamation)
           == platform::Answer::Yes;
}

void Tovrel1::appendLog(const std::string& line)
{
    Text24->moveCursor(QTextCursor::End);
    // Each line is preceded by a newline and placed at the end, whatever the cursor was on.
    Text24->insertPlainText("\n" + shown(line));
    Text24->ensureCursorVisible();
}

void Tovrel1::setChannelWidth(const std::string& value)
{
    // setText emits textChanged, whose handler hides Label14; showChannelWidthMismatch must
    // therefore come after this call for the label to stay shown.
    Text2->setText(shown(value));
}

void Tovrel1::showChannelWidthMismatch()
{
    Label14->setVisible(true);
    clickTab(3);
    // repaint draws at once, since an operation may be running without returning to the event
    // loop.
    repaint();
}

void Tovrel1::setRunning(bool visible)
{
    Label23->setVisible(visible);
}

void Tovrel1::setMaxUsefulWave(const std::string& value)
{
    platform::setBoxText(Text22, shown(value));
}

void Tovrel1::setMinUsefulWave(const std::string& value)
{
    platform::setBoxText(Text23, shown(value));
}

void Tovrel1::setReadOut(const std::string& value)
{
    platform::setBoxText(plotWindow()->Text6, shown(value));
    // Kept as well for the reflectivity listing, which showListing clears after use.
    listingReadOut_ = value;
}

void Tovrel1::processEvents()
{
    QCoreApplication::processEvents();
}

void Tovrel1::setWaitCursor(bool wait)
{
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void Tovrel1::printFactor(const std::string& value)
{
    // Lines accumulate and are drawn by paintEvent; update only schedules the repaint.
    printed_.push_back(value);
    update();
}

void Tovrel1::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    if (printed_.empty())
        return;
    QPainter painter(this);
    int line = fontMetrics().height();
    // Lines start at 7080, 960 twips, each one font line below the last: the third is drawn at y +
    // 3 lines.
    int x = platform::twipsToPixels(7080), y = platform::twipsToPixels(960);
    for (std::size_t i = 0; i < printed_.size(); ++i)
        painter.drawText(x, y + static_cast<int>(i + 1) * line, shown(printed_[i]));
}

std::optional<std::string> Tovrel1::chooseOutputName(const std::string& proposal, const std::string& folder)
{
    return platform::saveFileDialog(this, {proposal, folder, kOutputFilters, ""});
}

std::optional<int> Tovrel1::chooseSlot(const std::array<std::string, 5>& firstLines)
{
    Tovrel2 chooser(firstLines, this);
    // chooserHook, when set, replaces the modal run and gives the choice itself.
    int chosen = chooserHook ? chooserHook(chooser) : (chooser.exec(), chooser.chosen);
    // Anything outside 1 to 5, as when nothing was chosen, gives nullopt.
    if (chosen < 1 || chosen > 5)
        return std::nullopt;
    return chosen;
}


// ---------------------------------------------------------------------------------------------
// Buttons
// ---------------------------------------------------------------------------------------------

void Tovrel1::calc()
{
    record.DeltaTheta = 0;
    Tovrel4* plot = plotWindow();
    plot->Label1->setText("Reflectivity");
    // A slip in a typed box of the plot window stops the calculation before any reduction.
    if (plot->refusesTypedNumbers())
        return;
    if (!calculate(ctx_))
        return;
    // Fetched again because the plot window can be closed and deleted while calculate runs.
    plot = plotWindow();
    if (plot->Check1->isChecked())
        plot->writeProducerLimits();
    // 5 marks the reflectivity as the plotted curve for onBeamBoxChanged.
    record.PlotContent = 5;
    plot->showNormal();
    plot->PlotCurve();
    record.PlotShown = 1;
}

void Tovrel1::view(BeamBox* box, const char* caption, const char* title, int code)
{
    Tovrel4* plot = plotWindow();
    plot->Label1->setText(title);
    if (plot->refusesTypedNumbers())
        return;
    BeamRead read = readBeam(ctx_, box->text(), caption);
    // A refused beam has already been told to the user, so only an empty read without refusal gets
    // this message.
    if (read == BeamRead::NoPoint && !record.BeamRefused)
        plotImpossible(*this, "No data read");
    // The norm is checked against the curve, with 0 when the box holds no number.
    if (read != BeamRead::Read || !normFitsCurve(ctx_, controls_.Norm, common::typedNumber(controls_.Norm).value_or(0)))
        return;
    ComputeYRange(record, controls_);
    plot = plotWindow();
    if (plot->Check1->isChecked())
        plot->writeProducerLimits();
    // Beams have no read-out, so the plot window's read-out box is cleared.
    plot->Text6->setText("");
    record.PlotContent = static_cast<std::int16_t>(code);
    plot->showNormal();
    plot->PlotCurve();
    record.PlotShown = 1;
}

void Tovrel1::editBeam(BeamBox* box, const char* caption, const char* title)
{
    // A beam listing carries no read-out, so one left from a reflectivity is dropped.
    listingReadOut_.clear();
    BeamRead read = readBeam(ctx_, box->text(), caption);
    if (read == BeamRead::NoPoint && !record.BeamRefused)
        showBox({"No point read", "Edit impossible", BoxIcon::Information});
    if (read != BeamRead::Read)
        return;
    showListing(title, "");
}

void Tovrel1::editReflectivity()
{
    record.DeltaTheta = 0;
    // A slip in a typed box was named; the reduction's own refusals still open the listing.
    if (ComputeReflectivity(ctx_) == Outcome::Declined)
        return;
    showListing("Reflectivity", listingReadOut_);
}

void Tovrel1::showListing(const std::string& title, const std::string& readOut)
{
    // The listing shows the current file and header from record, its header fields, the read-out,
    // and one row per point up to NbPoints.
    ListingContent content{title,
                           record.CurrentFileName,
                           record.CurrentHeader,
                           listingHeaderFields(record.CurrentHeader),
                           readOut,
                           listingHeading(record.NbPoints),
                           listingRows(record)};
    Tovrel5 listing(content, this);
    // listingHook, when set, takes the listing instead of the modal run.
    if (listingHook)
        listingHook(listing);
    else
        listing.exec();
    listingReadOut_.clear();
}

void Tovrel1::save(CurveMode mode, bool reduceFirst)
{
    // The top buttons reduce before saving; the plot window's save passes false.
    saveCurve(ctx_, *this, mode, reduceFirst);
}

void Tovrel1::repeat(RepeatKind kind)
{
    // The repeat boxes are read only here; repeatState_ persists from one repeat to the next.
    repeatControls_.RefRep = text(RefRep);
    repeatControls_.RefStep = text(RefStep);
    repeatControls_.RefStepDeg = text(RefStepDeg);
    repeatControls_.AllInOne = checkValue(AllInOne) == 1;
    repeatControls_.InQ = checkValue(Check9) == 1;
    runRepeat(ctx_, *this, repeatControls_, repeatState_, kind);
}

void Tovrel1::readConfig()
{
    // readParameters is handed over to reload the window from the configuration read.
    readConfiguration(record, *this, [this] { readParameters(); });
}

void Tovrel1::saveConfig()
{
    // A configuration is kept to be used again: one holding a box that no reduction takes is
    // refused, naming the box, and no slot is written.
    if (std::optional<ReductionBox> refusal = settingsRefusal(parameters())) {
        showBox(*refusal);
        return;
    }
    saveConfiguration(record, *this, [this] {
        // The plot options are taken from a live plot window just before the parameters are
        // written.
        if (plot_)
            record.plotOptions = plot_->savedOptions();
        writeParameters();
    });
}

void Tovrel1::changeSaturation()
{
    Saturation window(record.coefx, record.coefx2, record.aux236, this);
    // With a hook, the values are stored only when the window says they are storable; without one,
    // values() is stored after exec however the window was closed.
    if (saturationHook) {
        saturationHook(window);
        if (!window.storable())
            return;
    } else {
        window.exec();
    }
    std::array<float, 3> v = window.values();
    record.coefx = v[0];
    record.coefx2 = v[1];
    record.aux236 = v[2];
}

// ---------------------------------------------------------------------------------------------
// Parameter file
// ---------------------------------------------------------------------------------------------

void Tovrel1::readParameters()
{
    // Read from the working folder; any result other than Done is told in a box and the boxes read
    // so far stay set.
    std::string path = platform::joinPath(record.workingFolder, record.parameterFileName);
    ParamFileResult result = readParameterFile(
        path, record, [this](ParamItem item, const ParamValue& value) { return applyParameter(item, value); });
    if (result != ParamFileResult::Done)
        showBox(parameterFileMessage(result, record.workingFolder, record.parameterFileName));
}

void Tovrel1::writeParameters()
{
    std::string path = platform::joinPath(record.workingFolder, record.parameterFileName);
    // errno from a failed write is passed on for the message.
    int errnoValue = 0;
    ParamFileResult result = writeParameterFile(path, parameters(), &errnoValue);
    if (result != ParamFileResult::Done)
        showBox(parameterFileMessage(result, record.workingFolder, record.parameterFileName, errnoValue));
}

bool Tovrel1::applyParameter(ParamItem item, const ParamValue& v)
{
    // Items belonging to record are applied there first; the rest go to the window's controls.
    if (applyToRecord(record, item, v))
        return true;
    auto setBox = [&v](QLineEdit* box) {
        box->setText(shown(v.text));
        return true;
    };
    // Stored check values outside 0 to 2 are refused and leave the box unchanged.
    auto setCheck = [&v](QCheckBox* box) {
        if (v.integer < 0 || v.integer > 2)
            return false;
        setCheckValue(box, v.integer);
        return true;
    };
    // Beam lists take the bytes through BeamBox::setText, which turns CRLF into newlines, while
    // the line boxes go through shown.
    auto setBeam = [&v](BeamBox* box) {
        box->setText(v.text);
        return true;
    };
    switch (item) {
    case ParamItem::Comment: return setBox(Text8);
    case ParamItem::Text5: return setBox(Text5);
    case ParamItem::Text6: return setBox(Text6);
    case ParamItem::Text7: return setBox(Text7);
    case ParamItem::Text9: return setBox(Text9);
    case ParamItem::Text10: return setBox(Text10);
    case ParamItem::Text11: return setBox(Text11);
    case ParamItem::Text12: return setBox(Text12);
    case ParamItem::Text1: return setBox(Text1);
    case ParamItem::Text2: return setBox(Text2);
    case ParamItem::Text3: return setBox(Text3);
    case ParamItem::Text4: return setBox(Text4);
    case ParamItem::Text19: return setBox(Text19);
    case ParamItem::Text21: return setBox(Text21);
    case ParamItem::Text22: return setBox(Text22);
    case ParamItem::Text23: return setBox(Text23);
    case ParamItem::Check7: return setCheck(Check7);
    case ParamItem::Check8: return setCheck(Check8);
    case ParamItem::Text18: return setBox(Text18);
    case ParamItem::Check6: return setCheck(Check6);
    case ParamItem::Option1: setOptionValue(Option1, v.state); return true;
    case ParamItem::Option2: setOptionValue(Option2, v.state); return true;
    case ParamItem::Check1: return setCheck(Check1);
    case ParamItem::Check2: return setCheck(Check2);
    case ParamItem::Check3: return setCheck(Check3);
    case ParamItem::Check4: return setCheck(Check4);
    case ParamItem::Check5: return setCheck(Check5);
    case ParamItem::RefRep: return setBox(RefRep);
    case ParamItem::RefStep: return setBox(RefStep);
    case ParamItem::RefStepDeg: return setBox(RefStepDeg);
    case ParamItem::AllInOne: return setCheck(AllInOne);
    case ParamItem::Text13: return setBox(Text13);
    case ParamItem::DiscChopDist: return setBox(DiscChopDist);
    case ParamItem::SumIntFiles: return setCheck(SumIntFiles);
    case ParamItem::Text14: return setBeam(Text14);
    case ParamItem::Text20: return setBeam(Text20);
    case ParamItem::Text15: return setBeam(Text15);
    case ParamItem::Text16: return setBeam(Text16);
    case ParamItem::Text17: return setBeam(Text17);
    // An item no control takes is reported as not applied.
    default: return false;
    }
}

ParameterSet Tovrel1::parameters() const
{
    // Mirrors applyParameter: each control is stored under the item it is read from, the disabled
    // useful wavelength boxes included, then record adds its own items.
    ParameterSet s;
    s[ParamItem::Comment].text = text(Text8);
    const std::pair<ParamItem, QLineEdit*> boxes[] = {
        {ParamItem::Text5, Text5},   {ParamItem::Text6, Text6},   {ParamItem::Text7, Text7},
        {ParamItem::Text9, Text9},   {ParamItem::Text10, Text10}, {ParamItem::Text11, Text11},
        {ParamItem::Text12, Text12}, {ParamItem::Text1, Text1},   {ParamItem::Text2, Text2},
        {ParamItem::Text3, Text3},   {ParamItem::Text4, Text4},   {ParamItem::Text19, Text19},
        {ParamItem::Text21, Text21}, {ParamItem::Text22, Text22}, {ParamItem::Text23, Text23},
        {ParamItem::Text18, Text18}, {ParamItem::RefRep, RefRep}, {ParamItem::RefStep, RefStep},
        {ParamItem::RefStepDeg, RefStepDeg}, {ParamItem::Text13, Text13}, {ParamItem::DiscChopDist, DiscChopDist}};
    for (const auto& [item, box] : boxes)
        s[item].text = text(box);
    const std::pair<ParamItem, QCheckBox*> checks[] = {
        {ParamItem::Check7, Check7}, {ParamItem::Check8, Check8}, {ParamItem::Check6, Check6},
        {ParamItem::Check1, Check1}, {ParamItem::Check2, Check2}, {ParamItem::Check3, Check3},
        {ParamItem::Check4, Check4}, {ParamItem::Check5, Check5}, {ParamItem::AllInOne, AllInOne},
        {ParamItem::SumIntFiles, SumIntFiles}};
    for (const auto& [item, box] : checks)
        s[item].integer = checkValue(box);
    s[ParamItem::Option1].state = Option1->isChecked();
    s[ParamItem::Option2].state = Option2->isChecked();
    s[ParamItem::Text14].text = Text14->text();
    s[ParamItem::Text20].text = Text20->text();
    s[ParamItem::Text15].text = Text15->text();
    s[ParamItem::Text16].text = Text16->text();
    s[ParamItem::Text17].text = Text17->text();
    takeFromRecord(record, s);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Exit
// ---------------------------------------------------------------------------------------------

// The window manager asked to close the window. During an operation a modal box of its (the
// output-name dialog, a question) keeps that request from the window: the operation stops as
// for a close, the box is dismissed as cancelled, and the window closes once the operation has
// ended. Otherwise the window's close event follows.
void Tovrel1::closeRequested()
{
    // With no operation running, or once the window is already ending, nothing is done here and
    // the close goes its normal way.
    if (!busy() || ending_)
        return;
    ctx_.stopRequested = true;
    closeAfterWork_ = true;
    if (QWidget* box = QApplication::activeModalWidget())
        box->close();
}

// The plot window was asked to close during an operation, by its own close or by Qt's close of
// every window reaching it before this one (Qt offers no further window a close after a refused
// one): the operation stops as for a close of this window, and the plot window closes once it
// has ended.
void Tovrel1::plotCloseRequested()
{
    if (!busy() || ending_)
        return;
    ctx_.stopRequested = true;
    closePlotAfterWork_ = true;
    // A modal box open during the operation would keep the plot window's close waiting; closing it
    // lets the operation see the stop.
    if (QWidget* box = QApplication::activeModalWidget())
        box->close();
}

// The application is asked to quit: during an operation, as a close of this window, which then
// ends the program when the operation has ended, before Qt offers the close to every window.
bool Tovrel1::eventFilter(QObject* watched, QEvent* e)
{
    // Only the application's Quit event is looked at; every event is passed on to the base
    // handling.
    if (watched == QCoreApplication::instance() && e->type() == QEvent::Quit)
        closeRequested();
    return QWidget::eventFilter(watched, e);
}

void Tovrel1::closeEvent(QCloseEvent* e)
{
    // After closing has begun, repeated close events are ignored.
    if (ending_) {
        e->ignore();
        return;
    }
    // A running operation (a series of reductions) stops at its next step; the window closes
    // then.
    if (busy()) {
        ctx_.stopRequested = true;
        closeAfterWork_ = true;
        e->ignore();
        return;
    }
    // Reaching here means no operation runs, so a deferred close has happened and its flag is
    // dropped.
    closeAfterWork_ = false;
    // Settings always go to tovrel.par in the working folder, whatever name record holds then.
    record.parameterFileName = "tovrel.par";
    if (plot_)
        record.plotOptions = plot_->savedOptions();
    // Settings holding a box that no reduction takes are saved only when the user says so;
    // Cancel keeps the window open.
    bool write = true;
    if (std::optional<ReductionBox> refusal = settingsRefusal(parameters())) {
        platform::Answer answer = platform::msgBox(refusal->text + "\r\nSave the settings as they are ?",
                                                   platform::Buttons::YesNoCancel, "Warning",
                                                   platform::Icon::Exclamation);
        if (answer == platform::Answer::Cancel) {
            e->ignore();
            return;
        }
        write = answer == platform::Answer::Yes;
    }
    // Set before writing, so close and quit requests made while a box of the write is open are
    // ignored.
    ending_ = true;
    if (write)
        writeParameters();
    // The plot window goes at once without its own unload handling; it is deleted once any
    // drawing of its own has returned.
    if (plot_) {
        // The options were taken above; clearing unloaded keeps the plot window's unload from
        // touching record after the write.
        plot_->unloaded = nullptr;
        plot_->hide();
        plot_->deleteLater();
    }
    e->accept();
    // By default this exits the application with code 0.
    endProgram();
}

}  // namespace reduction
