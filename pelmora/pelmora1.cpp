// The main window PELMORA1.
#include "pelmora/pelmora1.h"

#include "common/numtext.h"
#include "initialisation/front_end.h"
#include "pelmora/core/cut_profiles.h"
#include "pelmora/core/parameter_file.h"
#include "pelmora/core/read_map_file.h"
#include "pelmora/core/time_of_flight.h"
#include "pelmora/core/typed_number.h"
#include "pelmora/core/xml_map_file.h"
#include "pelmora/core/zone_tools.h"
#include "pelmora/map_drawing.h"
#include "pelmora/pelmora3.h"
#include "pelmora/pelmora_lecfic.h"
#include "pelmora/pelmora_orc.h"
#include "pelmora/pelmora_sauve.h"
#include "pelmora/pelmora_tdv.h"
#include "platform/calculator_window.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/page_canvas.h"
#include "platform/picture_box.h"
#include "platform/printer.h"
#include "platform/text_box.h"
#include "platform/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace pelmora {

using platform::makeControl;
using platform::shown;
using platform::bytesOf;

namespace {

// Only the WindowText role changes, so the colour applies to a label's caption and leaves its
// background as it was.
void setFore(QWidget* w, QColor fore)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, fore);
    w->setPalette(p);
}

// A button whose caption wraps onto several lines when the button is narrow and tall.
class WrappedButton : public QPushButton {
public:
    // The "wordWrap" property tells whoever measures the caption that it may take several lines.
    explicit WrappedButton(QWidget* parent) : QPushButton(parent) { setProperty("wordWrap", true); }

protected:
    // The style draws the button's frame with an empty caption, and the caption is then drawn here
    // with word wrap inside a 2-pixel margin. Without the cleared text the style would also draw
    // it on one line, so it would appear twice.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        p.drawControl(QStyle::CE_PushButton, option);
        p.drawText(rect().adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

// The box is written only when its bytes differ. A write to a zone box fires textChanged, which
// empties the sum box, so rewriting an unchanged zone box would lose the sum for nothing.
void setIfChanged(QLineEdit* box, const std::string& text)
{
    if (bytesOf(box->text()) != text) platform::setBoxText(box, shown(text));
}

// The number a box holds; empty when its text is not one number.
std::optional<double> value(const QLineEdit* box) { return common::typedNumber(bytesOf(box->text())); }

// A modeless window opens to the right of the main window, level with it, so that the map and
// the zone stay in sight.
void placeBeside(QWidget* window, const QWidget* main)
{
    // frameGeometry includes the title bar and border, so the new window starts 8 pixels right of
    // the main window's outer edge, with both tops level.
    const QRect frame = main->frameGeometry();
    window->move(frame.right() + 8, frame.top());
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void useFormFont(QWidget* form) { platform::setFormFont(form); }

// All values are in twips, and each has a floor. At the design size of 7485 × 5985 the picture
// gets 7485 − 3645 = 3840 by 5985 − 2145 = 3840, Text6's top is 5985 − 945 = 5040 and Text5's left
// is 7485 − 885 = 6600. A smaller window keeps these minimums instead of shrinking further.
MainLayout mainLayout(int w, int h)
{
    MainLayout l;
    l.pictureWidth = std::max(w - 3645, 3840);
    l.pictureHeight = std::max(h - 2145, 3840);
    l.text6Top = std::max(h - 945, 5040);
    l.text5Left = std::max(w - 885, 6600);
    return l;
}

// The hourglass is dropped while the box is up so the user gets the normal pointer to answer it.
// It comes back afterwards only if it was on before.
void WindowMessages::message(const std::string& text, const std::string& title, platform::Icon icon)
{
    const bool wasBusy = busy_;
    if (wasBusy) busyPointer(false);
    platform::msgBox(text, platform::Buttons::OK, title, icon);
    if (wasBusy) busyPointer(true);
}

void WindowMessages::repaintChance() { QCoreApplication::processEvents(); }

// Application override cursors stack, and each set needs one restore. The early return keeps
// exactly one wait cursor pushed while busy, however often busy is asked for again.
void WindowMessages::busyPointer(bool busy)
{
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Pops the wait cursor if a message sink is destroyed while still busy, so the application is not
// left with the hourglass.
WindowMessages::~WindowMessages() { busyPointer(false); }

// A read or a plot in progress: "Lit/Plot" does not start another meanwhile.
struct PELMORA1::Busy {
    // Counts rather than flags: a read calls the linear plot while it is still running, so the
    // count reaches 2 and drops back to 0 only when the outer one ends.
    explicit Busy(PELMORA1& w) : window(w) { ++window.busy_; }
    ~Busy()
    {
        // A close asked for meanwhile takes effect once the last read or plot has ended.
        if (--window.busy_ == 0 && window.closePending_)
            QMetaObject::invokeMethod(&window, [w = &window] { w->finishPendingClose(); }, Qt::QueuedConnection);
    }
    // Held by reference: a Busy lives on the stack of a window method and must never outlive the
    // window.
    PELMORA1& window;
};

// ---------------------------------------------------------------------------------------------

PELMORA1::PELMORA1(const std::string& workingFolder, QWidget* parent) : QWidget(parent)
{
    setObjectName("PELMORA1");
    useFormFont(this);
    buildControls();
    // Load, in its order; the initialisation call was made before the window was created.
    record_.resizeMap(0, 0);
    // The caption is built from the two version constants declared in the header.
    setWindowTitle(shown(lomvard::frontEndCaption("Dravik", kProgramVersion, kDataVersion)));
    Picture1->setScale(0, 128, 128, 0);
    // On failure the constructor stops here: started_ stays false, the zone boxes are not filled
    // and no line is drawn. closeEvent then skips writing the parameter file.
    MainTexts t = texts();
    if (std::optional<std::string> stop = loadParameterFile(workingFolder, record_, t)) {
        sink_.message(*stop, kParameterFileTitle, platform::Icon::Critical);
        return;
    }
    // The zone limits start as copies of the four boxes Text4 to Text7, in the order Xmin, Xmax,
    // Ymin, Ymax.
    t.Text8 = t.Text4;
    t.Text9 = t.Text5;
    t.Text10 = t.Text6;
    t.Text11 = t.Text7;
    setTexts(t);
    // Line positions of 0 mean no line is on the picture, so the first drawCursor calls only draw
    // and never try to erase.
    record_.mapLoaded = 0;
    record_.linePositions = {};
    record_.hiddenLines = {};
    DrawCursorXmin();
    DrawCursorXmax();
    DrawCursorYmin();
    DrawCursorYmax();
    // Set only once the parameter file has loaded; closeEvent writes the file back only when this
    // is true.
    started_ = true;
    // Design size: the picture at its 3840 × 3840 twips.
    resize(platform::twipsToPixels(7485), platform::twipsToPixels(5985));
}

PELMORA1::~PELMORA1() = default;

// Positions and sizes are left, top, width, height in twips. Picture1 is placed at 3360, 1560 both
// here and in applyLayout.
void PELMORA1::buildControls()
{
    auto button = [&](const char* name, const char* caption, int l, int t, int w, int h) {
        return makeControl<QPushButton>(this, name, shown(caption), l, t, w, h);
    };
    auto box = [&](QWidget* parent, const char* name, const char* text, int l, int t, int w, int h) {
        return makeControl<QLineEdit>(parent, name, shown(text), l, t, w, h);
    };
    auto label = [&](QWidget* parent, const char* name, const char* caption, int l, int t, int w, int h) {
        return makeControl<QLabel>(parent, name, shown(caption), l, t, w, h);
    };
    Command13 = button("Command13", "Lire Fichier", 1080, 0, 1215, 375);
    Command12 = button("Command12", "Commandes Orc + lire Orc", 2280, 0, 2415, 375);
    Command2 = button("Command2", "RePlot Lin", 4680, 0, 1215, 375);
    Command11 = button("Command11", "RePlot Log10", 5880, 0, 1335, 375);
    // Nine boxes stacked 240 twips apart, holding 0 to 8 at first. texts() and setTexts() read and
    // write them as the Text14 array.
    for (int i = 0; i < 9; ++i) {
        const std::string name = "Text14(" + std::to_string(i) + ")";
        Text14[static_cast<std::size_t>(i)] =
            makeControl<QLineEdit>(this, name.c_str(), QString::number(i), 240, 240 * i, 735, 285);
    }
    // Each of the eight swatches starts 105 twips above the top of box k, so it straddles the edge
    // between box k−1 and box k.
    for (int k = 1; k <= 8; ++k) {
        const std::string name = "Label8(" + std::to_string(k - 1) + ")";
        QLabel* swatch = makeControl<QLabel>(this, name.c_str(), QString::number(k), 0, 240 * k - 105, 255, 255);
        const Rgb c = kSwatchColours[static_cast<std::size_t>(k - 1)];
        // The colour is packed with red in the low byte and blue in bits 16–23, the same order as
        // the hex colours passed elsewhere in this file; for example r = 0xFF, g = 0x80, b = 0
        // gives 0x000080FF.
        platform::setControlColours(swatch, static_cast<unsigned long>(c.r) | static_cast<unsigned long>(c.g) << 8 |
                               static_cast<unsigned long>(c.b) << 16);
        swatch->setAlignment(Qt::AlignCenter);
        Label8[static_cast<std::size_t>(k - 1)] = swatch;
    }
    // Label5 is shown only while a read or a plot draws. Label9 appears when a zone line is not
    // drawn, and both start hidden.
    Label5 = label(this, "Label5", "Lecture en cours", 1080, 360, 2175, 375);
    setFore(Label5, Qt::red);
    Label5->hide();
    Label9 = label(this, "Label9", "Zone s\xE9lectionn\xE9""e non affich\xE9""e", 1080, 720, 2175, 495);
    setFore(Label9, Qt::red);
    Label9->setWordWrap(true);
    Label9->hide();
    // The cursor read-out is set whole on each mouse move, so it neither wraps nor scrolls.
    Text3 = makeControl<QPlainTextEdit>(this, "Text3", 1080, 1200, 1695, 975);
    platform::setControlColours(Text3, 0x00C0FFC0);
    Text3->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Check_xtdv = makeControl<QCheckBox>(this, "Check_xtdv", "X-Tdv", 960, 2160, 975, 315);
    Check_ytdv = makeControl<QCheckBox>(this, "Check_ytdv", "Y-Tdv", 1920, 2160, 855, 315);
    Command_edittdv = makeControl<WrappedButton>(this, "Command_edittdv", "Edt. Tdv par.", 2760, 2280, 615, 735);
    Label4 = label(this, "Label4", "Clic gauche pour Xmin-Ymin et clic droit pour Xmax-Ymax", 0, 2400, 2775, 495);
    platform::setControlColours(Label4, 0x00C0FFC0);
    Label4->setWordWrap(true);
    Command10 = button("Command10", "Coupe", 0, 2880, 2775, 255);
    // Without autoFillBackground the Window colour set in the palette would not be painted behind
    // the group box's contents.
    Frame1 = makeControl<QGroupBox>(this, "Frame1", 0, 3120, 3375, 1815);
    Frame1->setTitle(shown("Zone s\xE9lectionn\xE9""e"));
    QPalette framePalette = Frame1->palette();
    framePalette.setColor(QPalette::Window, platform::bgrColor(0x00FFFFC0));
    Frame1->setPalette(framePalette);
    Frame1->setAutoFillBackground(true);
    Label1 = label(Frame1, "Label1", "Xmin-max:", 120, 360, 900, 255);
    Text8 = box(Frame1, "Text8", "1", 1080, 240, 975, 285);
    Text9 = box(Frame1, "Text9", "128", 2160, 240, 975, 285);
    Label3 = label(Frame1, "Label3", "Ymin-max:", 120, 720, 900, 255);
    Text10 = box(Frame1, "Text10", "1", 1080, 600, 975, 285);
    Text11 = box(Frame1, "Text11", "128", 2160, 600, 975, 285);
    Label6 = label(Frame1, "Label6", "Zmin-max:", 120, 1080, 900, 255);
    Text12 = box(Frame1, "Text12", "0", 1080, 960, 975, 285);
    Text13 = box(Frame1, "Text13", "1000", 2160, 960, 975, 285);
    Label10 = label(Frame1, "Label10", "Somme:", 120, 1440, 780, 255);
    Text15 = box(Frame1, "Text15", "0", 960, 1410, 1095, 285);
    platform::setControlColours(Text15, 0x00C0FFFF);
    Command6 = makeControl<QPushButton>(Frame1, "Command6", "Valid-Sum", 2160, 1440, 975, 255);
    Label7 = label(this, "Label7", "Reset", 240, 4920, 975, 495);
    QFont bold = Label7->font();
    bold.setBold(true);
    Label7->setFont(bold);
    setFore(Label7, QColor(0x80, 0x80, 0x80));
    Command3 = button("Command3", "XY-Min-Max ", 1200, 4920, 1335, 255);
    Command4 = button("Command4", "Z-Min-Max", 1200, 5160, 1335, 255);
    Text2 = makeControl<QPlainTextEdit>(this, "Text2", 3360, 360, 3855, 735);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text4 = box(this, "Text4", "1", 3360, 1200, 735, 375);
    Command8 = button("Command8", "Loupe", 4080, 1200, 735, 375);
    Command5 = button("Command5", "Print", 4800, 1200, 735, 375);
    Text16 = box(this, "Text16", "X", 5520, 1200, 375, 375);
    platform::setControlColours(Text16, 0x00FFFF80);
    Command7 = button("Command7", "Copy", 5880, 1200, 735, 375);
    Text5 = box(this, "Text5", "128", 6600, 1200, 615, 375);
    Text7 = box(this, "Text7", "128", 2760, 1560, 615, 375);
    Text17 = box(this, "Text17", "Y", 3000, 1920, 375, 285);
    platform::setControlColours(Text17, 0x00FFFF80);
    Picture1 = makeControl<platform::PictureBox>(this, "Picture1", 3360, 1560, 3840, 3840);
    Picture1->setBackColor(platform::bgrColor(0x0080FFFF));
    Text6 = box(this, "Text6", "1", 2760, 5040, 615, 375);

    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command13, &QPushButton::clicked, this, [this] { Command13_Click(); });
    connect(Command_edittdv, &QPushButton::clicked, this, [this] { Command_edittdv_Click(); });
    connect(Command12, &QPushButton::clicked, this, [this] { Command12_Click(); });
    // Any edit of a zone limit empties the sum, because the sum belongs to the zone as it was. The
    // event filter catches Enter and other keystrokes in these four boxes.
    for (QLineEdit* zone : {Text8, Text9, Text10, Text11}) {
        connect(zone, &QLineEdit::textChanged, this, [this] { Text15->setText(QString()); });
        zone->installEventFilter(this);
    }
    // The second integer of each picture mouse signal is ignored here.
    connect(Picture1, &platform::PictureBox::mouseDown, this,
            [this](int button, int, double x, double y) { mouseDown(button, x, y); });
    connect(Picture1, &platform::PictureBox::mouseMove, this,
            [this](int button, int, double x, double y) { mouseMove(button, x, y); });
    connect(Picture1, &platform::PictureBox::mouseUp, this,
            [this](int button, int, double x, double y) { mouseUp(button, x, y); });
    // Without tracking, mouseMove would arrive only while a button is held, and the read-out would
    // not follow the bare pointer.
    Picture1->setMouseTracking(true);
}

MainTexts PELMORA1::texts() const
{
    MainTexts t;
    // The plain-text box uses bare newlines, while the computing expects CRLF; setTexts converts
    // back the other way.
    t.Text2 = bytesOf(Text2->toPlainText().replace(QChar('\n'), QStringLiteral("\r\n")));
    t.Text4 = bytesOf(Text4->text());
    t.Text5 = bytesOf(Text5->text());
    t.Text6 = bytesOf(Text6->text());
    t.Text7 = bytesOf(Text7->text());
    t.Text8 = bytesOf(Text8->text());
    t.Text9 = bytesOf(Text9->text());
    t.Text10 = bytesOf(Text10->text());
    t.Text11 = bytesOf(Text11->text());
    t.Text12 = bytesOf(Text12->text());
    t.Text13 = bytesOf(Text13->text());
    for (std::size_t i = 0; i < 9; ++i)
        t.Text14[i] = bytesOf(Text14[i]->text());
    t.Text15 = bytesOf(Text15->text());
    return t;
}

// Each box is written only when its text changed, which keeps textChanged, and with it the
// emptying of the sum, to real changes.
void PELMORA1::setTexts(const MainTexts& t)
{
    // The sum first: a zone box written after it empties it, as any change of a zone box does.
    setIfChanged(Text15, t.Text15);
    // The comparison uses the CRLF form on both sides, as texts() produces it.
    if (t.Text2 != texts().Text2) {
        QString text = shown(t.Text2);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        Text2->setPlainText(text);
    }
    setIfChanged(Text4, t.Text4);
    setIfChanged(Text5, t.Text5);
    setIfChanged(Text6, t.Text6);
    setIfChanged(Text7, t.Text7);
    setIfChanged(Text8, t.Text8);
    setIfChanged(Text9, t.Text9);
    setIfChanged(Text10, t.Text10);
    setIfChanged(Text11, t.Text11);
    setIfChanged(Text12, t.Text12);
    setIfChanged(Text13, t.Text13);
    for (std::size_t i = 0; i < 9; ++i)
        setIfChanged(Text14[i], t.Text14[i]);
}

// ---- layout and exit ---------------------------------------------------------------------------

void PELMORA1::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    applyLayout();
}

// The window's outer size is converted from pixels to twips, because mainLayout works in twips.
void PELMORA1::applyLayout()
{
    const QSize outer = frameGeometry().size();
    const MainLayout l = mainLayout(outer.width() * platform::kTwipsPerPixel, outer.height() * platform::kTwipsPerPixel);
    // The picture is cleared and then resized. Its scale is set again from the displayed-range
    // boxes, but only when they parse; otherwise the old scale stays.
    Picture1->cls();
    platform::setTwipsGeometry(Picture1, 3360, 1560, l.pictureWidth, l.pictureHeight);
    if (const std::optional<PictureScale> scale = displayedScale(texts()))
        setPictureScale(*Picture1, *scale);
    Text6->move(Text6->x(), platform::twipsToPixels(l.text6Top));
    Text5->move(platform::twipsToPixels(l.text5Left), Text5->y());
    // The map is not redrawn after a resize. Positions are zeroed because the cleared picture no
    // longer has zone lines, and drawCursor inverts a stored position to erase it, which on a
    // blank picture would draw a stray line.
    Picture1->cls();
    record_.linePositions = {};
}

void PELMORA1::closeEvent(QCloseEvent* e)
{
    // The window stays open for now; Busy's destructor queues finishPendingClose once the count
    // returns to zero.
    if (busy()) {
        // A read or a plot is running: the window closes as soon as it ends.
        closePending_ = true;
        e->ignore();
        return;
    }
    // saved_ keeps the parameter file from being written twice when a close is first deferred and
    // then repeated.
    if (started_ && !saved_) {
        saved_ = true;
        if (std::optional<std::string> failure = saveParameterFile(record_, texts()))
            sink_.message(*failure, kParameterFileTitle, platform::Icon::Exclamation);
    }
    // The child windows are closed first, then every other visible top-level window, so none
    // outlives the main window.
    for (QWidget* w : std::initializer_list<QWidget*>{lecfic_.data(), tdv_.data(), cut_.data(), sauve_.data()})
        if (w) w->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible()) w->close();
    e->accept();
}

// Checked again when the queued call runs, because another read or plot may have started in
// between.
void PELMORA1::finishPendingClose()
{
    if (closePending_ && !busy()) {
        closePending_ = false;
        close();
    }
}

// ---- plots -------------------------------------------------------------------------------------

void PELMORA1::Command2_Click() { plot(PlotKind::Linear); }
void PELMORA1::Command11_Click() { plot(PlotKind::Log); }

// Busy covers the whole plot, including the early return when no map has been read.
void PELMORA1::plot(PlotKind kind)
{
    Busy busy(*this);
    if (record_.mapLoaded != 1) {
        sink_.message("Pas de fichier lu", "Attention", platform::Icon::Information);
        return;
    }
    sink_.busyPointer(true);
    sink_.repaintChance();
    MainTexts t = texts();
    // planPlot may rewrite the box texts, for instance the ranges it settles on, so they are
    // written back before anything is drawn.
    PlotPlan plan = planPlot(kind, record_, t, sink_);
    setTexts(t);
    // The scale is applied when the plan checked out, even if nothing is then drawn.
    if (plan.checked) setPictureScale(*Picture1, plan.scale);
    if (!plan.draw) {
        sink_.busyPointer(false);
        return;
    }
    Label5->show();
    // The repaint chance after clearing lets the blank picture and Label5 show before the drawing,
    // which may be long.
    Picture1->cls();
    sink_.repaintChance();
    drawPlannedCells(*Picture1, plan, record_);
    Label5->hide();
    Label9->hide();
    // Clearing the picture removed the zone lines, so positions are zeroed and the four lines are
    // drawn afresh from the boxes.
    record_.linePositions = {};
    DrawCursorXmin();
    DrawCursorXmax();
    DrawCursorYmin();
    DrawCursorYmax();
    sink_.busyPointer(false);
}

// ---- zone lines --------------------------------------------------------------------------------

void PELMORA1::DrawCursorXmin() { drawCursor(0); }
void PELMORA1::DrawCursorXmax() { drawCursor(1); }
void PELMORA1::DrawCursorYmin() { drawCursor(2); }
void PELMORA1::DrawCursorYmax() { drawCursor(3); }

// which runs 0–3 for Xmin, Xmax, Ymin, Ymax, and X limits draw vertical lines. Cell n spans n−1 to
// n, so a zone of Xmin 10, Xmax 20 puts lines at 9 and 20, bracketing cells 10 through 20.
void PELMORA1::drawCursor(int which)
{
    QLineEdit* boxes[] = {Text8, Text9, Text10, Text11};
    std::int16_t* positions[] = {&record_.linePositions.xmin, &record_.linePositions.xmax, &record_.linePositions.ymin,
                                 &record_.linePositions.ymax};
    std::int16_t* hidden[] = {&record_.hiddenLines.xmin, &record_.hiddenLines.xmax, &record_.hiddenLines.ymin,
                              &record_.hiddenLines.ymax};
    const bool vertical = which < 2;
    const double shift = which == 0 || which == 2 ? -1 : 0;   // lines of the low limits stand one cell lower
    const std::optional<double> typed = value(boxes[which]);
    std::int16_t& p = *positions[which];
    // A positive position means a line is on the picture. Inverting it again erases it before the
    // new one is drawn.
    if (p > 0) invertZoneLine(*Picture1, vertical, p + shift);
    if (!typed) {
        // A limit that is not one number draws no line: the zone stays marked as not shown.
        p = 0;
        *hidden[which] = 1;
        Label9->show();
        return;
    }
    const double v = *typed;
    invertZoneLine(*Picture1, vertical, v + shift);
    // The stored position is rounded and clamped to the 16-bit range of the record's field.
    p = static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
    *hidden[which] = 0;
    UpdateHiddenZoneNotice();
}

// Hides the notice only when all four lines are drawn; it never shows it.
void PELMORA1::UpdateHiddenZoneNotice()
{
    const ZoneLines& h = record_.hiddenLines;
    if (h.xmin + h.xmax + h.ymin + h.ymax == 0) Label9->hide();
}

// A printable key marks that limit's line as not shown, because the new text is not drawn until
// Enter. The key still reaches the box; Enter alone is consumed.
bool PELMORA1::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        QLineEdit* boxes[] = {Text8, Text9, Text10, Text11};
        for (int which = 0; which < 4; ++which) {
            if (watched != boxes[which]) continue;
            auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                zoneBoxEnter(which);
                return true;
            }
            if (!key->text().isEmpty()) {
                Label9->show();
                std::int16_t* hidden[] = {&record_.hiddenLines.xmin, &record_.hiddenLines.xmax,
                                          &record_.hiddenLines.ymin, &record_.hiddenLines.ymax};
                *hidden[which] = 1;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

// typedBoxNumber reports bad text through the sink and gives nothing, so the box and its line stay
// as they were.
void PELMORA1::zoneBoxEnter(int which)
{
    QLineEdit* boxes[] = {Text8, Text9, Text10, Text11};
    const char* names[] = {kZoneXmin, kZoneXmax, kZoneYmin, kZoneYmax};
    const std::optional<double> typed = typedBoxNumber(names[which], bytesOf(boxes[which]->text()), sink_,
                                                       "Attention", platform::Icon::Information);
    if (!typed) return;
    // Truncated towards zero and written back, so 12.7 becomes 12 in the box.
    const double v = std::trunc(*typed);
    platform::setBoxText(boxes[which], shown(common::generalText(v)));
    // The bound is 128, or the map's extent when that is larger.
    const int bound = std::max(128, which < 2 ? record_.nx() : record_.ny());
    // Out of range, the box keeps the truncated value but no line is redrawn, and its line stays
    // marked as not shown. For example, with nx = 64 the bound stays 128 and v must be 1 to 128;
    // with nx = 256, v may be 1 to 256.
    if (!(v > 0 && v < bound + 1)) return;
    switch (which) {
    case 0:
        // value_or(−HUGE_VAL) makes the test fail when the opposite limit is not a number, so the
        // line is drawn only against a valid Xmax that is not smaller. The other cases follow the
        // same pattern.
        if (v <= value(Text9).value_or(-HUGE_VAL)) DrawCursorXmin();
        break;
    case 1:
        if (v >= value(Text8).value_or(HUGE_VAL)) DrawCursorXmax();
        break;
    case 2:
        if (v <= value(Text11).value_or(-HUGE_VAL)) DrawCursorYmin();
        break;
    default:
        if (v >= value(Text10).value_or(HUGE_VAL)) DrawCursorYmax();
    }
}

// ---- mouse -------------------------------------------------------------------------------------

namespace {

struct Displayed {
    double xmin, xmax, ymin, ymax;
};

// scaleTop + scaleHeight is the other vertical edge; min and max make it work whether y grows up
// or down. Adding 1 turns the low edge into the first cell, so a scale of 0 to 128 gives cells 1
// to 128.
Displayed displayedRange(const platform::PictureBox& p)
{
    const double bottom = p.scaleTop() + p.scaleHeight();
    return {p.scaleLeft() + 1, p.scaleLeft() + p.scaleWidth(), std::min(bottom, p.scaleTop()) + 1,
            std::max(bottom, p.scaleTop())};
}

// Coordinate 9.5 falls in cell 10, and any coordinate from 0 up to 1 falls in cell 1.
double column(double x) { return std::trunc(x) + 1; }

}  // namespace

// Cells are clamped below to the first displayed cell and above to the drawn Xmax and Ymax lines,
// when those exist. For example, a click at cell 50 with the Xmax line at 40 sets Xmin to 40.
void PELMORA1::leftCorner(double x, double y)
{
    const Displayed d = displayedRange(*Picture1);
    double c = std::max(column(x), d.xmin);
    if (record_.linePositions.xmax > 0 && c > record_.linePositions.xmax) c = record_.linePositions.xmax;
    platform::setBoxText(Text8, shown(common::generalText(c)));
    double r = std::max(column(y), d.ymin);
    if (record_.linePositions.ymax > 0 && r > record_.linePositions.ymax) r = record_.linePositions.ymax;
    platform::setBoxText(Text10, shown(common::generalText(r)));
    DrawCursorXmin();
    DrawCursorYmin();
}

// Clamped above to the last displayed cell and below to the drawn minimum lines. A minimum
// position of 0 means no line, and then sets no real floor.
void PELMORA1::rightCorner(double x, double y)
{
    const Displayed d = displayedRange(*Picture1);
    double c = std::min(column(x), d.xmax);
    if (c < record_.linePositions.xmin) c = record_.linePositions.xmin;
    platform::setBoxText(Text9, shown(common::generalText(c)));
    double r = std::min(column(y), d.ymax);
    if (r < record_.linePositions.ymin) r = record_.linePositions.ymin;
    platform::setBoxText(Text11, shown(common::generalText(r)));
    DrawCursorXmax();
    DrawCursorYmax();
}

// Button 1 places the minimum corner and button 2 the maximum corner. Button 4 records, clamped to
// the displayed cells, where a cut starts; mouseUp ends it.
void PELMORA1::mouseDown(int button, double x, double y)
{
    if (button == 1) leftCorner(x, y);
    else if (button == 2) rightCorner(x, y);
    else if (button == 4 && record_.mapLoaded == 1) {
        const Displayed d = displayedRange(*Picture1);
        cutStartX_ = static_cast<int>(std::clamp(column(x), d.xmin, d.xmax));
        cutStartY_ = static_cast<int>(std::clamp(column(y), d.ymin, d.ymax));
    }
    if (record_.mapLoaded == 1) sink_.repaintChance();
}

// Repainting at once makes the zone lines follow a drag without waiting for the event loop.
void PELMORA1::mouseMove(int button, double x, double y)
{
    if (button == 1) {
        leftCorner(x, y);
        Picture1->repaint();
    } else if (button == 2) {
        rightCorner(x, y);
        Picture1->repaint();
    }
    readOut(x, y);
}

void PELMORA1::mouseUp(int button, double x, double y)
{
    // A cut needs the press and the release of the same button 4 over a loaded map; the start
    // comes from mouseDown.
    if (button != 4 || record_.mapLoaded != 1) return;
    const Displayed d = displayedRange(*Picture1);
    const int endX = static_cast<int>(std::clamp(column(x), d.xmin, d.xmax));
    const int endY = static_cast<int>(std::clamp(column(y), d.ymin, d.ymax));
    showCut(true, cutStartX_, cutStartY_, endX, endY);
}

void PELMORA1::readOut(double x, double y)
{
    const Displayed d = displayedRange(*Picture1);
    // The upper bound is raised to at least the lower one, because std::clamp requires lo ≤ hi.
    const double c = std::clamp(column(x), d.xmin, std::max(d.xmin, d.xmax));
    const double r = std::clamp(column(y), d.ymin, std::max(d.ymin, d.ymax));
    const int ci = static_cast<int>(std::clamp(std::nearbyint(c), -32768.0, 32767.0));
    const int ri = static_cast<int>(std::clamp(std::nearbyint(r), -32768.0, 32767.0));
    const std::string text = cursorReadOut(ci, ri, record_.map.valueOrZero(ci, ri), Check_xtdv->isChecked(),
                                           Check_ytdv->isChecked(), record_.tof);
    QString shownText = shown(text);
    shownText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The text is rewritten only when the cell shown changes, not on every mouse move.
    if (Text3->toPlainText() != shownText) Text3->setPlainText(shownText);
}

// ---- zone tools --------------------------------------------------------------------------------

void PELMORA1::Command6_Click()
{
    // ValidSum may reject the zone and stop here. Only the sum is written back, and only after the
    // lines are redrawn from the boxes.
    MainTexts t = texts();
    if (!ValidSum(record_, t, sink_)) return;
    DrawCursorXmin();
    DrawCursorXmax();
    DrawCursorYmin();
    DrawCursorYmax();
    Label9->hide();
    sink_.repaintChance();
    setIfChanged(Text15, t.Text15);
}

void PELMORA1::Command3_Click()
{
    // The notice goes up because resetXY rewrites the zone boxes without redrawing their lines.
    Label9->show();
    MainTexts t = texts();
    resetXY(record_, t);
    setTexts(t);
}

void PELMORA1::Command4_Click()
{
    MainTexts t = texts();
    resetZ(record_, t);
    setTexts(t);
}

void PELMORA1::Command7_Click() { QApplication::clipboard()->setImage(Picture1->image()); }

// No page means nothing is printed and no document is opened or ended.
void PELMORA1::Command5_Click()
{
    std::unique_ptr<platform::PageCanvas> page = platform::openPrinter(this, platform::frenchReplaceTexts());
    if (!page) return;
    page->printWindowImage(*this);
    page->endDoc();
}

// The four displayed-range boxes are repainted so their new values show before the plot, which may
// be long. The zoom always replots on the linear scale.
void PELMORA1::Command8_Click()
{
    MainTexts t = texts();
    if (!zoomToZone(record_, t, sink_)) return;
    setTexts(t);
    for (QLineEdit* b : {Text4, Text5, Text6, Text7})
        b->repaint();
    Command2_Click();
}

void PELMORA1::Command10_Click() { showCut(false, 0, 0, 0, 0); }

// Created once and then reused; showModal blocks until it is done.
void PELMORA1::Command13_Click()
{
    if (!lecfic_) {
        lecfic_ = new PELMORA_lecfic(*this);
    }
    lecfic_->showModal();
}

void PELMORA1::Command_edittdv_Click()
{
    if (!tdv_) {
        // The dialog gets the record's time-of-flight parameters.
        tdv_ = new pelmora_tdv(record_.tof, this);
    }
    tdv_->showModal();
}

PELMORA_orc* PELMORA1::acquisitionDialog() const { return orc_; }

void PELMORA1::Command12_Click()
{
    if (!orc_) {
        AcquisitionHost host;
        // After an acquisition the end-of-read text goes into Text2, the main and cut pictures are
        // cleared, line positions are zeroed, and the map is replotted on the linear scale.
        host.mapAcquired = [this](const std::string& endOfRead) {
            MainTexts t = texts();
            t.Text2 = endOfRead;
            setTexts(t);
            Picture1->cls();
            clearCutPictures();
            record_.linePositions = {};
            Command2_Click();
        };
        // Lets the acquisition window see whether a read or a plot of this window is running.
        host.fileReadRunning = [this] { return busy(); };
        orc_ = new PELMORA_orc(record_, std::move(host), this);
        placeBeside(orc_, this);
    }
    orc_->showModeless();
}

// ---- reading -----------------------------------------------------------------------------------

bool PELMORA1::readAndPlot(PELMORA_lecfic& dialog)
{
    // The inner block ends Busy before finishPendingClose, so a close asked for during the read
    // happens here. The call Busy queues then finds nothing pending.
    if (busy()) return false;
    {
        Busy busy(*this);
        const OpenOptions options = dialog.options();
        // A bad frame number counts as handled, not refused, so the result is still true.
        if (!frameNumberTyped(options, sink_)) return true;
        // A read that fails leaves the map, its statistics, the boxes and the picture as they
        // were before the click.
        MapRecord before = record_;
        // textsBefore is kept for the restore on failure.
        const MainTexts textsBefore = texts();
        MainTexts t = textsBefore;
        prepareRead(record_, t, options);
        setTexts(t);
        dialog.Label_encours->show();
        Label5->show();
        // Lets the two reading labels and the prepared boxes show before the read starts.
        sink_.repaintChance();
        // Read back because writing the zone boxes may have emptied the sum.
        t = texts();
        const bool read = readMapFile(record_, t, options, sink_, xmlMapReaders());
        dialog.Label_encours->hide();
        Label5->hide();
        if (!read) {
            // The folder and file typed stay the data folder and file saved at exit.
            before.mapPath = record_.mapPath;
            before.dataFolder = record_.dataFolder;
            before.dataFileName = record_.dataFileName;
            record_ = std::move(before);
            setTexts(textsBefore);
            // Written again because setTexts writes the sum first, and a zone box restored after
            // it empties it.
            setIfChanged(Text15, textsBefore.Text15);
            dialog.hide();
        } else {
            setTexts(t);
            // finishRead may change the texts again, so they are written a second time after the
            // picture and cuts are cleared.
            finishRead(record_, t, options);
            Picture1->cls();
            clearCutPictures();
            setTexts(t);
            dialog.hide();
            // The plot runs inside this read's Busy, taking the count to 2.
            Command2_Click();
        }
    }
    finishPendingClose();
    return true;
}

// ---- cuts --------------------------------------------------------------------------------------

PELMORA3& PELMORA1::ensureCutWindow()
{
    // Created once and placed beside this window; later calls return the same window.
    if (!cut_) {
        cut_ = new PELMORA3(*this);
        placeBeside(cut_, this);
    }
    return *cut_;
}

PELMORA_sauve& PELMORA1::ensureSaveDialog()
{
    if (!sauve_) {
        sauve_ = new PELMORA_sauve(record_, this);
    }
    return *sauve_;
}

void PELMORA1::clearCutPictures()
{
    if (cut_) cut_->clearPictures();
}

// cutFromDrag and cutFromZone check the cut and fill its texts. They show their own messages and
// return false to stop.
void PELMORA1::showCut(bool fromDrag, int pressX, int pressY, int releaseX, int releaseY)
{
    CutWindowTexts cutTexts;
    const MainTexts t = texts();
    const bool go = fromDrag ? cutFromDrag(record_, t, pressX, pressY, releaseX, releaseY, cutTexts, sink_)
                             : cutFromZone(record_, t, cutTexts, sink_);
    if (!go) return;
    PELMORA3& cut = ensureCutWindow();
    cut.fill(cutTexts);
    sink_.repaintChance();
    // The repaint chance runs the event loop, which may close and delete the cut window; the
    // QPointer is then null.
    if (!cut_) return;
    cut_->PlotCutProfiles();
    cut_->show();
}

}  // namespace pelmora
