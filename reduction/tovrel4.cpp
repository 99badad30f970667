// The plot window.
#include "reduction/tovrel4.h"

#include "platform/check_box.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/picture_box.h"
#include "platform/printer.h"
#include "platform/twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace reduction {

using platform::bytesOf;
using platform::makeControl;
using platform::shown;

namespace {
// Picture size in twips; the window adds 1440 across and 1665 down around it, and resizeEvent
// never makes the picture smaller than these sizes.
constexpr int kPictureWidth = 6135, kPictureHeight = 3975;
const QColor kLightYellow(255, 255, 224);

// Sets both Base, the field of an edit box, and Window, the background of a label, so one call
// colours either kind of control; the auto fill makes a label draw that Window colour.
void paint(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}
}  // namespace

// The three callbacks come from the window that owns this one. controls gives the current
// reduction inputs, save runs a save (false for W.save, true for Q.save), and busy gates every
// click. With WA_DeleteOnClose the window deletes itself once a close is accepted.
Tovrel4::Tovrel4(WorkingRecord& record, std::function<ReductionControls()> controls, std::function<void(bool)> save,
                 std::function<bool()> busy)
    : record_(record), controls_(std::move(controls)), save_(std::move(save)), busy_(std::move(busy))
{
    setObjectName("tovrel4");
    platform::setFormFont(this);
    setWindowTitle("Plot ref");
    setAttribute(Qt::WA_DeleteOnClose);
    platform::setTwipsGeometry(this, 0, 0, kPictureWidth + 1440, kPictureHeight + 1665);

    Check1 = makeControl<QCheckBox>(this, "Check1", "Auto scale", 120, 120, 1215, 255);
    Check2 = makeControl<QCheckBox>(this, "Check2", "Error bars", 120, 420, 1215, 255);
    Option1 = makeControl<QRadioButton>(this, "Option1", "Linear", 1440, 120, 975, 255);
    Option2 = makeControl<QRadioButton>(this, "Option2", "Log", 1440, 420, 975, 255);
    Frame1 = makeControl<QGroupBox>(this, "Frame1", 2520, 0, 2535, 735);
    Option3 = makeControl<QRadioButton>(Frame1, "Option3", "Lambda", 120, 120, 2295, 255);
    Option4 = makeControl<QRadioButton>(Frame1, "Option4", "Q ( 2*pi/l sin(tet) )", 120, 420, 2295, 255);
    Command1 = makeControl<QPushButton>(this, "Command1", "Print", 5160, 120, 855, 315);
    Command2 = makeControl<QPushButton>(this, "Command2", "Replot", 5160, 480, 855, 315);
    Command3 = makeControl<QPushButton>(this, "Command3", "W.save", 6120, 120, 855, 315);
    Command4 = makeControl<QPushButton>(this, "Command4", "Q.save", 6120, 480, 855, 315);
    Label1 = makeControl<QLabel>(this, "Label1", "Reflectivity", 1200, 780, 1935, 255);
    Label5 = makeControl<QLabel>(this, "Label5", "Pb \xE9" "chelles", 3180, 780, 1095, 255);
    Text5 = makeControl<QLineEdit>(this, "Text5", "250 p.", 4320, 780, 855, 285);
    Text6 = makeControl<QLineEdit>(this, "Text6", "", 5220, 780, 2235, 285);
    // Sets the caption again through shown, the conversion this window applies to every byte
    // string it puts in a control.
    Label5->setText(shown("Pb \xE9" "chelles"));
    // Text5 receives the point count from each PlotCurve and is never typed into.
    Text5->setReadOnly(true);
    Text6->setReadOnly(true);

    // Makes a label and its box 255 twips below it; the four pairs start at 1200 and are 600 twips
    // apart.
    auto limit = [this](const char* labelName, const char* label, const char* boxName, const char* text, int top) {
        auto* l = makeControl<QLabel>(this, labelName, label, 120, top, 615, 255);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return makeControl<QLineEdit>(this, boxName, text, 120, top + 255, 975, 285);
    };
    Text1 = limit("Label2", "Xmin=", "Text1", "0", 1200);
    Text2 = limit("Label4", "Xmax=", "Text2", "1", 1800);
    Text3 = limit("Label6", "Ymin=", "Text3", "0", 2400);
    Text4 = limit("Label7", "Ymax=", "Text4", "1", 3000);
    // The read-out under the limits, each box under its label as theirs, wide enough for a
    // signed value with its exponent.
    Label3 = makeControl<QLabel>(this, "Label3", "Cursor", 120, 3660, 975, 255);
    Label9 = makeControl<QLabel>(this, "Label9", "X:", 120, 3900, 615, 255);
    Text9 = makeControl<QLineEdit>(this, "Text9", "", 120, 4155, 975, 285);
    Label8 = makeControl<QLabel>(this, "Label8", "Y:", 120, 4500, 615, 255);
    Text10 = makeControl<QLineEdit>(this, "Text10", "", 120, 4755, 975, 285);
    // Text9 and Text10 receive the cursor position from onMouseMove and are never typed into.
    paint(Text9, kLightYellow);
    paint(Text10, kLightYellow);
    Text9->setReadOnly(true);
    Text10->setReadOnly(true);
    // Label5 and the Replot button stay hidden until a typed limit change shows them; Replot hides
    // the button again, and a finished drawing hides the label.
    paint(Label5, QColor(192, 128, 255));
    Label5->setVisible(false);
    Command2->setVisible(false);

    Picture1 = makeControl<platform::PictureBox>(this, "Picture1", 1200, 1200, kPictureWidth, kPictureHeight);
    Picture1->setBackColor(Qt::white);
    Picture1->setForeColor(Qt::red);
    // With mouse tracking on, mouseMove arrives without a pressed button, so the cursor read-out
    // follows the pointer.
    Picture1->setMouseTracking(true);

    // The defaults are set before the handlers are connected, so building the window triggers no
    // replot. The limit boxes start disabled because auto scale starts checked, the same rule
    // onAutoScale keeps.
    Check1->setChecked(true);
    Check2->setChecked(true);
    Option1->setChecked(true);
    Option3->setChecked(true);
    Text1->setEnabled(false);
    Text2->setEnabled(false);
    Text3->setEnabled(false);
    Text4->setEnabled(false);

    // While an operation of the reduction window runs these take no click or key.
    for (QWidget* control : std::initializer_list<QWidget*>{Check1, Check2, Option1, Option2, Option3, Option4})
        control->installEventFilter(this);

    connect(Check1, &QCheckBox::toggled, this, [this] { onAutoScale(); });
    connect(Check2, &QCheckBox::toggled, this, [this] { onErrorBars(); });
    // toggled fires both for the button that turns off and for the one that turns on; testing on
    // makes one choice run the handler once.
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) { if (on) onScale(); });
    connect(Option2, &QRadioButton::toggled, this, [this](bool on) { if (on) onScale(); });
    connect(Option3, &QRadioButton::toggled, this, [this](bool on) { if (on) onAbscissa(); });
    connect(Option4, &QRadioButton::toggled, this, [this](bool on) { if (on) onAbscissa(); });
    for (QLineEdit* box : {Text1, Text2, Text3, Text4})
        connect(box, &QLineEdit::textChanged, this, [this] { onLimitChanged(); });
    connect(Command1, &QPushButton::clicked, this, [this] { onPrint(); });
    // Replot and both saves do nothing while an operation of the reduction window runs.
    connect(Command2, &QPushButton::clicked, this, [this] { if (!busy_()) Replot(); });
    connect(Command3, &QPushButton::clicked, this, [this] { if (!busy_()) save_(false); });
    connect(Command4, &QPushButton::clicked, this, [this] { if (!busy_()) save_(true); });
    connect(Picture1, &platform::PictureBox::mouseMove, this,
            [this](int, int, double x, double y) { onMouseMove(x, y); });
}

Tovrel4::~Tovrel4() = default;

// The inputs the plan functions read: log comes from Option2 alone, and lambda from Option3 alone.
PlotWindowOptions Tovrel4::options() const
{
    PlotWindowOptions o;
    o.autoScale = Check1->isChecked();
    o.errorBars = Check2->isChecked();
    o.log = Option2->isChecked();
    o.lambda = Option3->isChecked();
    o.xMin = bytesOf(Text1->text());
    o.xMax = bytesOf(Text2->text());
    o.yMin = bytesOf(Text3->text());
    o.yMax = bytesOf(Text4->text());
    return o;
}

// Checks are stored as 1 or 0, option buttons as -1 or 0; applySavedOptions takes any non-zero
// value as set.
SavedPlotOptions Tovrel4::savedOptions() const
{
    SavedPlotOptions s;
    s.autoScale = Check1->isChecked() ? 1 : 0;
    s.errorBars = Check2->isChecked() ? 1 : 0;
    s.linear = Option1->isChecked() ? -1 : 0;
    s.log = Option2->isChecked() ? -1 : 0;
    s.lambda = Option3->isChecked() ? -1 : 0;
    s.q = Option4->isChecked() ? -1 : 0;
    s.xMin = bytesOf(Text1->text());
    s.xMax = bytesOf(Text2->text());
    s.yMin = bytesOf(Text3->text());
    s.yMax = bytesOf(Text4->text());
    return s;
}

// The limits are written last. With auto scale off, setting Option3 or Option4 runs onAbscissa,
// which overwrites Xmin and Xmax with defaults, and these writes put the saved values back. Each
// change here can also replot when a plot is shown.
void Tovrel4::applySavedOptions(const SavedPlotOptions& s)
{
    Check1->setChecked(s.autoScale != 0);
    Check2->setChecked(s.errorBars != 0);
    platform::setOptionValue(Option1, s.linear != 0);
    platform::setOptionValue(Option2, s.log != 0);
    platform::setOptionValue(Option3, s.lambda != 0);
    platform::setOptionValue(Option4, s.q != 0);
    Text1->setText(shown(s.xMin));
    Text2->setText(shown(s.xMax));
    Text3->setText(shown(s.yMin));
    Text4->setText(shown(s.yMax));
}

// Returns true after showing the box when plotTypedRefusal finds fault with the typed numbers;
// Replot then stops.
bool Tovrel4::refusesTypedNumbers()
{
    std::optional<ReductionBox> box = plotTypedRefusal(controls_(), options());
    if (box)
        platform::msgBox(box->text, platform::Buttons::OK, box->title, platform::Icon::Exclamation);
    return box.has_value();
}

// The writes happen under writingLimits_, so onLimitChanged does not take them for typed edits and
// does not show the Replot button.
void Tovrel4::writeProducerLimits()
{
    std::array<std::string, 4> limits = producerLimits(record_, controls_(), options());
    writingLimits_ = true;
    Text1->setText(shown(limits[0]));
    Text2->setText(shown(limits[1]));
    Text3->setText(shown(limits[2]));
    Text4->setText(shown(limits[3]));
    writingLimits_ = false;
}

// PlotLogY is stored before planning; onMouseMove reads it to format the cursor. The point count
// is shown even when the plot is then refused.
void Tovrel4::PlotCurve()
{
    PlotWindowOptions o = options();
    record_.PlotLogY = o.log ? 1 : 0;
    PlotPlan plan = planPlot(record_, controls_(), o);
    Text5->setText(shown(plan.pointCount));
    if (plan.notANumber) {
        platform::msgBox(plan.notANumber->text, platform::Buttons::OK, plan.notANumber->title,
                         platform::Icon::Exclamation);
        return;
    }
    if (!plan.refusal.empty()) {
        platform::msgBox(plan.refusal, platform::Buttons::OK, "Plot impossible", platform::Icon::Information);
        return;
    }
    Picture1->setScale(plan.x1, plan.y2, plan.x2, plan.y1);
    Picture1->cls();
    // The first point only sets the pen position; each later point is joined to the one before it.
    // The position is set again after each circle, so the next line starts at this point whatever
    // circle does to it.
    for (std::size_t k = 0; k < plan.points.size(); ++k) {
        const PlotPoint& p = plan.points[k];
        if (k == 0) {
            Picture1->setCurrentX(p.x);
            Picture1->setCurrentY(p.y);
        } else {
            Picture1->lineTo(p.x, p.y);
        }
        Picture1->circle(p.x, p.y, plan.radius);
        Picture1->setCurrentX(p.x);
        Picture1->setCurrentY(p.y);
    }
    // Error bars are drawn in blue after the curve and its circles.
    for (const ErrorBar& b : plan.bars)
        Picture1->line(b.x, b.low, b.x, b.high, QColor(0, 0, 255));
    // While events are processed a close can arrive; closeEvent only records it because drawing_
    // is above zero. A counter rather than a flag handles a nested drawing, for example from a
    // resize. Only the outermost drawing queues the close, and the zero-delay timer runs it after
    // PlotCurve has returned.
    ++drawing_;
    QCoreApplication::processEvents();
    --drawing_;
    Label5->setVisible(false);
    if (drawing_ == 0 && closeAfterDrawing_) {
        closeAfterDrawing_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

// With auto scale on, the limits the plan computes are written under writingLimits_ before
// drawing. With auto scale off, the typed limits are drawn as they stand.
void Tovrel4::Replot()
{
    if (refusesTypedNumbers())
        return;
    if (Check1->isChecked()) {
        std::array<std::string, 4> limits = replotLimits(record_, controls_(), options());
        writingLimits_ = true;
        Text3->setText(shown(limits[2]));
        Text4->setText(shown(limits[3]));
        Text1->setText(shown(limits[0]));
        Text2->setText(shown(limits[1]));
        writingLimits_ = false;
    }
    Command2->setVisible(false);
    PlotCurve();
}

// The limit boxes are editable only with auto scale off. Only turning auto scale on replots;
// turning it off keeps the current limits for the user to change.
void Tovrel4::onAutoScale()
{
    bool on = Check1->isChecked();
    for (QLineEdit* box : {Text1, Text2, Text3, Text4})
        box->setEnabled(!on);
    update();
    if (on && record_.PlotShown != 0)
        Replot();
}

void Tovrel4::onErrorBars()
{
    if (record_.PlotShown != 0)
        Replot();
}

void Tovrel4::onScale()
{
    update();
    if (record_.PlotShown != 0)
        Replot();
}

// With manual limits, the X range is reset to 0 to 25.0 for lambda or 0 to 0.05 for Q, because the
// old range was for the other abscissa.
void Tovrel4::onAbscissa()
{
    if (!Check1->isChecked()) {
        Text1->setText("0");
        Text2->setText(Option3->isChecked() ? "25.0" : "0.05");
    }
    update();
    if (record_.PlotShown != 0)
        Replot();
}

void Tovrel4::onLimitChanged()
{
    if (writingLimits_)
        return;
    // A typed change only shows the warning and the Replot button; nothing is redrawn until Replot
    // is clicked. This happens only with auto scale off and PlotShown exactly 1.
    if (!Check1->isChecked() && record_.PlotShown == 1) {
        Label5->setVisible(true);
        Command2->setVisible(true);
    }
}

void Tovrel4::onPrint()
{
    if (busy_())
        return;
    // When openPrinter gives no page, nothing is printed.
    std::unique_ptr<platform::PageCanvas> page = platform::openPrinter(this);
    if (!page)
        return;
    page->printWindowImage(*this);
    page->endDoc();
}

void Tovrel4::onMouseMove(double x, double y)
{
    // x and y are in the scale that PlotCurve set on the picture.
    auto [xs, ys] = cursorTexts(x, y, record_.PlotLogY != 0);
    Text9->setText(shown(xs));
    Text10->setText(shown(ys));
}

void Tovrel4::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // For example, a window 9000 twips wide gives a picture 7560 wide, and one 7000 wide gives the
    // minimum of 6135.
    int pictureWidth = std::max(width() * platform::kTwipsPerPixel - 1440, kPictureWidth);
    int pictureHeight = std::max(height() * platform::kTwipsPerPixel - 1665, kPictureHeight);
    platform::setTwipsGeometry(Picture1, 1200, 1200, pictureWidth, pictureHeight);
    // The first sizing, when the window is shown, draws nothing: its producer draws.
    if (!e->oldSize().isValid())
        return;
    // Each later resize clears the picture and replots, so the typed-number check runs again.
    Picture1->cls();
    Replot();
}

// Installed only on the six check and option buttons; while busy their mouse and key input is
// swallowed, and all other events pass on.
bool Tovrel4::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (busy_())
            return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void Tovrel4::closeEvent(QCloseEvent* e)
{
    // Nothing closes while an operation of the reduction window runs: the reduction window
    // stops it and closes this window at its end. A close during a drawing waits for its end.
    if (busy_()) {
        // The callback lets the reduction window note the request so it can close this window once
        // the operation ends.
        if (closeDuringOperation)
            closeDuringOperation();
        e->ignore();
        return;
    }
    if (drawing_ > 0) {
        closeAfterDrawing_ = true;
        e->ignore();
        return;
    }
    // The owner receives the options before the window is accepted and then deleted.
    if (unloaded)
        unloaded(savedOptions());
    e->accept();
}

}  // namespace reduction
