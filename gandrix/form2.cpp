// The plot viewer's graph window (see form2.h).
#include "gandrix/form2.h"

#include "common/numtext.h"
#include "gandrix/core/plot_texts.h"
#include "gandrix/core/typed_boxes.h"
#include "gandrix/form1.h"
#include "gandrix/viewer_rules.h"
#include "platform/flex_grid.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/picture_box.h"
#include "platform/text_box.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <exception>

namespace gandrix {

namespace {

using platform::shown;
using platform::bytesOf;

// A dropped file's name as the file box holds it: the bytes of the path.
QString fileBoxText(const QString& path) { return QString::fromLatin1(path.toUtf8()); }


void colours(QWidget* w, unsigned long back, long fore = -1)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, platform::bgrColor(back));
    p.setColor(QPalette::Window, platform::bgrColor(back));
    p.setColor(QPalette::Button, platform::bgrColor(back));
    if (fore >= 0) p.setColor(QPalette::Text, platform::bgrColor(static_cast<unsigned long>(fore)));
    // Disabled boxes stay readable.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Disabled, QPalette::Base, platform::bgrColor(back));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QFont windowFont(const char* family) { return platform::windowsFont(family, platform::kFormFontPoints, true); }

// Text widths and heights in twips in a widget's font.
class FontMeasure : public TextMeasure {
public:
    explicit FontMeasure(const QFont& f) : fm_(f) {}
    double width(const std::string& text) const override
    {
        return fm_.horizontalAdvance(shown(text)) * double(platform::kTwipsPerPixel);
    }
    double height(const std::string&) const override { return fm_.height() * double(platform::kTwipsPerPixel); }

private:
    QFontMetrics fm_;
};

}  // namespace

// ---- drop button ----

DropButton::DropButton(QWidget* parent) : QPushButton(parent) { setAcceptDrops(true); }

void DropButton::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void DropButton::dropEvent(QDropEvent* e)
{
    QStringList files;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) files << u.toLocalFile();
    if (files.isEmpty()) return;
    e->acceptProposedAction();
    emit filesDropped(files);
}

// ---- the window ----

Form2::Form2(Form1* main) : QWidget(nullptr), main_(main)
{
    setObjectName("Form2");
    buildControls();
    connectHandlers();
    // The resize the window gets when it loads: the graph box takes its size before anything is drawn.
    resizeRule(width() * double(platform::kTwipsPerPixel), height() * double(platform::kTwipsPerPixel));
}

void Form2::buildControls()
{
    setFont(windowFont("Arial"));
    resize(platform::twipsToPixels(8145), platform::twipsToPixels(6675));
    // Beside the main window.
    move(main_->frameGeometry().right() + 8, 0);
    setMinimumSize(platform::twipsToPixels(3000), platform::twipsToPixels(3000));

    surface_ = new platform::PictureBox(this);
    surface_->setObjectName("Form2Surface");
    surface_->setBorder(false);
    surface_->setBackColor(platform::bgrColor(0xE0FFFF));
    surface_->setGeometry(rect());

    const QFont sans = windowFont("MS Sans Serif");

    MSFlexGrid1 = platform::makeControl<platform::FlexGrid>(surface_, "MSFlexGrid1", 120, 0, 7935, 855);
    MSFlexGrid1->setFont(windowFont("Arial"));
    MSFlexGrid1->setRows(11);
    MSFlexGrid1->setCols(3);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setColWidth(0, 1000);
    MSFlexGrid1->setColWidth(1, 250);
    MSFlexGrid1->setColWidth(2, 6385);
    MSFlexGrid1->setColAlignment(1, platform::flexAlignCenterCenter);
    MSFlexGrid1->setColAlignment(2, platform::flexAlignLeftCenter);
    MSFlexGrid1->setColAlignment(0, platform::flexAlignLeftCenter);
    for (int k = 1; k <= 10; ++k) MSFlexGrid1->setTextMatrix(k, 0, legendColourLabel(k));
    MSFlexGrid1->setTextMatrix(0, 2, LegendFirstLineTitle);

    Curspic = platform::makeControl<platform::PictureBox>(surface_, "Curspic", 120, 840, 1455, 735);
    Curspic->setFont(sans);
    Curspic->setBackColor(platform::bgrColor(0xFF00FF));
    Curspic->setForeColor(platform::bgrColor(0x00FFFF));

    Timpcmd = platform::makeControl<QPushButton>(surface_, "Timpcmd", 1680, 840, 1275, 255);
    Timpcmd->setText("Print");
    Bricmd = platform::makeControl<QPushButton>(surface_, "Bricmd", 2880, 840, 1395, 255);
    Bricmd->setText("Print  a draft");
    effcmd = platform::makeControl<DropButton>(surface_, "effcmd", 4560, 840, 1755, 255);
    effcmd->setText("Clear graph");
    Ttrcmd = platform::makeControl<DropButton>(surface_, "Ttrcmd", 6360, 840, 1635, 255);
    Ttrcmd->setText("Replot all");
    for (QPushButton* b : {Timpcmd, Bricmd, static_cast<QPushButton*>(effcmd), static_cast<QPushButton*>(Ttrcmd)})
        b->setFont(sans);

    Tittxt = platform::makeControl<QLineEdit>(surface_, "Tittxt", 1680, 1200, 6375, 315);
    Tittxt->setFont(sans);
    Tittxt->setText("Comment to put for print");
    colours(Tittxt, 0x80FFFF, 0xFF0000);

    graphe = platform::makeControl<platform::PictureBox>(surface_, "graphe", 1680, 1560, 6375, 4815);
    graphe->setBackColor(platform::bgrColor(0xFFFFFF));
    graphe->setForeColor(platform::bgrColor(0x004040));
    graphe->setAcceptFileDrops(true);
    graphe->setAcceptedDragFormat(ChooserDragFormat);
    graphe->setMouseTracking(true);
    graphe->setCursor(Qt::CrossCursor);

    struct Row {
        QLabel** label;
        const char* labelName;
        const char* caption;
        QLineEdit** box;
        const char* boxName;
        int top;
        unsigned long back;
    };
    const Row rows[] = {
        {&Label4, "Label4", "Ymax", &Ymaxtxt, "Ymaxtxt", 1680, 0xFFFFC0},
        {&Label8, "Label8", "dY", &ygritxt, "ygritxt", 2040, 0xFFFFC0},
        {&Label7, "Label7", "Y0", &ygr0txt, "ygr0txt", 2400, 0xFFFFC0},
        {&Label3, "Label3", "Ymin", &Ymintxt, "Ymintxt", 2760, 0xFFFFC0},
        {&Label2, "Label2", "Xmax", &Xmaxtxt, "Xmaxtxt", 3480, 0xC0FFC0},
        {&Label6, "Label6", "dX", &xgritxt, "xgritxt", 3840, 0xC0FFC0},
        {&Label5, "Label5", "X0", &xgr0txt, "xgr0txt", 4200, 0xC0FFC0},
        {&Label1, "Label1", "Xmin", &Xmintxt, "Xmintxt", 4560, 0xC0FFC0},
    };
    for (const Row& r : rows) {
        *r.label = platform::makeControl<QLabel>(surface_, r.labelName, 120, r.top, 495, 255);
        (*r.label)->setText(r.caption);
        (*r.label)->setFont(sans);
        *r.box = platform::makeControl<QLineEdit>(surface_, r.boxName, 600, r.top, 975, 315);
        (*r.box)->setText("0.00E+00");
        (*r.box)->setFrame(false);
        colours(*r.box, r.back);
    }

    Maxchk = platform::makeControl<QCheckBox>(surface_, "Maxchk", 120, 3120, 1455, 255);
    Maxchk->setText("Auto scales");
    Maxchk->setFont(sans);
    colours(Maxchk, 0xFF80FF);
    Maxchk->setChecked(true);
    for (QLineEdit* b : {Xmintxt, Xmaxtxt, Ymintxt, Ymaxtxt, xgr0txt, xgritxt, ygr0txt, ygritxt}) b->setEnabled(false);

    Cmaxpic = platform::makeControl<platform::PictureBox>(surface_, "Cmaxpic", 120, 4800, 1455, 1575);
    Cmaxpic->setBackColor(platform::bgrColor(0x00C000));
    Cmaxpic->setForeColor(platform::bgrColor(0xFF0000));

    // A click in a picture box gives it the focus (which hides the file chooser).
    for (platform::PictureBox* b : {graphe, Curspic, Cmaxpic}) b->setFocusPolicy(Qt::ClickFocus);
}

void Form2::connectHandlers()
{
    connect(effcmd, &QPushButton::clicked, this, [this] { clearGraph(); });
    connect(Ttrcmd, &QPushButton::clicked, this, [this] { replotAll(); });
    connect(Timpcmd, &QPushButton::clicked, this, [this] {
        // A box that does not hold a number: no page is printed.
        BoxMessages messages;
        if (refuseTypedSlips(main_->state(), *this, messages)) return;
        if (onPrint) onPrint(false);
    });
    connect(Bricmd, &QPushButton::clicked, this, [this] {
        if (onPrint) onPrint(true);
    });
    connect(Maxchk, &QCheckBox::toggled, this, [this](bool checked) {
        for (QLineEdit* b : {Xmintxt, Xmaxtxt, Ymintxt, Ymaxtxt, xgr0txt, xgritxt, ygr0txt, ygritxt})
            b->setEnabled(!checked);
    });
    connect(Xmintxt, &QLineEdit::textChanged, this, [this] {
        platform::setBoxText(xgr0txt, Xmintxt->text());
        stepRule(Xmintxt, Xmaxtxt, xgritxt);
    });
    connect(Xmaxtxt, &QLineEdit::textChanged, this, [this] {
        stepRule(Xmintxt, Xmaxtxt, xgritxt);
        main_->state().LimitsNeeded = -1;
    });
    connect(Ymintxt, &QLineEdit::textChanged, this, [this] {
        platform::setBoxText(ygr0txt, Ymintxt->text());
        stepRule(Ymintxt, Ymaxtxt, ygritxt);
    });
    connect(Ymaxtxt, &QLineEdit::textChanged, this, [this] { stepRule(Ymintxt, Ymaxtxt, ygritxt); });

    connect(graphe, &platform::PictureBox::mouseMove, this,
            [this](int, int, double x, double y) { graphMouseMove(x, y); });
    connect(graphe, &platform::PictureBox::mouseDown, this,
            [this](int, int, double x, double y) { graphMouseDown(x, y); });
    connect(graphe, &platform::PictureBox::filesDropped, this, [this](const QStringList& f) { dropFile(f, 0); });
    connect(effcmd, &DropButton::filesDropped, this, [this](const QStringList& f) { dropFile(f, 1); });
    connect(Ttrcmd, &DropButton::filesDropped, this, [this](const QStringList& f) { dropFile(f, 2); });
    connect(graphe, &platform::PictureBox::dragDropped, this,
            [this](const QByteArray& name) { main_->AddFileAndPlot(name.toStdString()); });
}

void Form2::stepRule(QLineEdit* minBox, QLineEdit* maxBox, QLineEdit* stepBox)
{
    if (auto step = graduationStepText(bytesOf(minBox->text()), bytesOf(maxBox->text())))
        platform::setBoxText(stepBox, shown(*step));
}

// ---- limit boxes ----

QLineEdit* Form2::box(LimitBox b) const
{
    switch (b) {
    case LimitBox::Xmin: return Xmintxt;
    case LimitBox::Xmax: return Xmaxtxt;
    case LimitBox::Ymin: return Ymintxt;
    case LimitBox::Ymax: return Ymaxtxt;
    case LimitBox::X0: return xgr0txt;
    case LimitBox::dX: return xgritxt;
    case LimitBox::Y0: return ygr0txt;
    case LimitBox::dY: return ygritxt;
    }
    return Xmintxt;
}

bool Form2::autoScales() const { return Maxchk->isChecked(); }
void Form2::setAutoScales(bool checked) { Maxchk->setChecked(checked); }
std::string Form2::text(LimitBox b) const { return bytesOf(box(b)->text()); }
void Form2::setText(LimitBox b, const std::string& t) { platform::setBoxText(box(b), shown(t)); }

// ---- clearing and replotting ----

void Form2::clearGraph()
{
    surface_->cls();
    graphe->cls();
    Cmaxpic->cls();
    for (int k = 1; k <= 10; ++k) MSFlexGrid1->setTextMatrix(k, 2, " ");
    main_->state().markGraphCleared();
}

void Form2::replotAll()
{
    ViewerState& s = main_->state();
    // A box that does not hold a number: nothing is written, cleared or drawn.
    BoxMessages messages;
    if (refuseTypedSlips(s, *this, messages)) return;
    main_->beginBusy();
    main_->WriteConfig("gandri.par");
    if (!s.GraphClear) clearGraph();
    const int keep = s.CurrentSet;
    const int n = s.SetCount;
    for (int i = 1; i <= n; ++i) {
        s.CurrentSet = i;
        main_->PlotSetFromGraph();
    }
    s.CurrentSet = keep;
    main_->endBusy();
}

// ---- drawing ----

void Form2::paint(const Drawing& drawing)
{
    for (const Shape& s : drawing.shapes) {
        platform::PictureBox* target = s.surface == Surface::GraphWindow ? surface_ : graphe;
        const QColor c = platform::bgrColor(s.colour);
        target->setDrawStyle(s.style >= 0 && s.style <= 6 ? s.style : 0);
        target->setDrawWidth(std::max(1, s.penWidth));
        switch (s.kind) {
        case Shape::Kind::Line: target->line(s.x1, s.y1, s.x2, s.y2, c); break;
        case Shape::Kind::Rect: target->box(s.x1, s.y1, s.x2, s.y2, c); break;
        case Shape::Kind::Circle: target->circle(s.x1, s.y1, s.radius, c); break;
        case Shape::Kind::Text:
            target->setForeColor(c);
            target->setCurrentX(s.x1);
            target->setCurrentY(s.y1);
            target->print(s.text);
            break;
        }
    }
    graphe->setDrawStyle(0);
    graphe->setDrawWidth(1);
    surface_->setDrawStyle(0);
    surface_->setDrawWidth(1);
}

PlotOutcome Form2::computePlot(Messages& messages)
{
    ScreenAxesLayout layout;
    layout.boxWidth = graphe->scaleWidth();
    layout.boxHeight = graphe->scaleHeight();
    layout.boxLeft = graphe->x() * double(platform::kTwipsPerPixel);
    layout.boxTop = graphe->y() * double(platform::kTwipsPerPixel);
    layout.boxOuterHeight = graphe->heightTwips();
    return plotCurrentSet(main_->state(), *this, messages, layout, FontMeasure(graphe->font()));
}

void Form2::showPlot(const PlotOutcome& outcome, bool fillColour)
{
    const LegendRow& row = outcome.legend;
    if (fillColour) MSFlexGrid1->setTextMatrix(row.row, 0, row.colourName);
    MSFlexGrid1->setTextMatrix(row.row, 1, row.symbol);
    MSFlexGrid1->setTextMatrix(row.row, 2, row.firstLine);
    if (outcome.axes) {
        graphe->setForeColor(platform::bgrColor(ColourTable[1]));
        paint(*outcome.axes);
    }
    Cmaxpic->cls();
    for (const std::string& line : outcome.extents) Cmaxpic->print(line);
    paint(outcome.curve);
    if (!outcome.curve.error.empty()) platform::msgBox(PlotErrorText + outcome.curve.error);
}

// ---- mouse ----

void Form2::graphMouseMove(double x, double y)
{
    CursorValues p = cursorValues(main_->state().limits, x, y, graphe->widthTwips(), graphe->heightTwips());
    Curspic->cls();
    for (const std::string& line : cursorLines(p)) Curspic->print(line);
}

void Form2::graphMouseDown(double x, double y)
{
    if (!main_->sendButton()->isHidden()) return;  // a curve request is pending
    CursorValues p = cursorValues(main_->state().limits, x, y, graphe->widthTwips(), graphe->heightTwips());
    QString reply = shown(pointReply(p));
    main_->linkItem()->setText(reply);
    emit pointReplied(reply);
}

// ---- drops ----

void Form2::dropFile(const QStringList& files, int target)
{
    if (files.isEmpty()) return;
    try {
        platform::setBoxText(main_->fileBox(), fileBoxText(files.first()));
        switch (target) {
        case 0: main_->PlotThisSet(); break;
        case 1:
            clearGraph();
            main_->PlotThisSet();
            break;
        default: replotAll(); break;
        }
    } catch (const std::exception&) {
        platform::msgBox("Format de fichier incorrect", platform::Buttons::OK, {}, platform::Icon::Critical);
    }
}

// ---- window ----

void Form2::resizeRule(double clientWidthTwips, double clientHeightTwips)
{
    BoxSize s = graphBoxSize(clientWidthTwips, clientHeightTwips);
    bool changed = false;
    if (s.width != keptWidth_) {
        keptWidth_ = s.width;
        changed = true;
    }
    if (s.height != keptHeight_) {
        keptHeight_ = s.height;
        changed = true;
    }
    platform::setTwipsGeometry(graphe, 1680, 1560, keptWidth_, keptHeight_);
    if (changed && !main_->state().AxesNeeded) clearGraph();
}

void Form2::resizeEvent(QResizeEvent*)
{
    surface_->setGeometry(rect());
    if (isMinimized()) return;
    resizeRule(width() * double(platform::kTwipsPerPixel), height() * double(platform::kTwipsPerPixel));
}

void Form2::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && isMinimized()) {
        hide();
        setWindowState(windowState() & ~Qt::WindowMinimized);
        main_->showMinimized();
    }
}

void Form2::closeEvent(QCloseEvent* e)
{
    // Closing the graph window ends the viewer, as closing the main window does.
    e->accept();
    main_->close();
}

}  // namespace gandrix
