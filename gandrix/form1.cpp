// The plot viewer's main window: controls, the set records they edit, the set list and the
// start-up of the viewer.
#include "gandrix/form1.h"

#include "common/numtext.h"
#include "gandrix/core/config_file.h"
#include "gandrix/core/typed_boxes.h"
#include "gandrix/form2.h"
#include "gandrix/form5.h"
#include "gandrix/instance.h"
#include "gandrix/viewer_rules.h"
#include "initialisation/front_end.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/picture_box.h"
#include "platform/system.h"
#include "platform/text_box.h"
#include "platform/up_down.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

namespace gandrix {

namespace {

using platform::shown;
using platform::bytesOf;


// Controls with a caption or text, at the heights the form gives each kind.
QLabel* label(QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height = 255)
{
    return platform::makeControl<QLabel>(parent, name, caption, left, top, width, height);
}

QLineEdit* textBox(QWidget* parent, const char* name, const char* text, int left, int top, int width, int height = 315)
{
    return platform::makeControl<QLineEdit>(parent, name, text, left, top, width, height);
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height = 375)
{
    return platform::makeControl<QPushButton>(parent, name, caption, left, top, width, height);
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height = 255)
{
    return platform::makeControl<QCheckBox>(parent, name, caption, left, top, width, height);
}

}  // namespace

void BoxMessages::show(const std::string& text) { platform::msgBox(text); }

Form1::Form1(QWidget* parent) : QWidget(parent)
{
    setObjectName("Form1");
    platform::substituteWindowsFonts();
    buildControls();
    form2_ = new Form2(this);
    form5_ = new Form5(this);
    connectHandlers();
    onConfigFiles = [this] { form5_->exec(); };
    endProgram = [] { QCoreApplication::quit(); };
    firstViewerRunning = [] { return gandrix::firstViewerRunning(); };
}

Form1::~Form1() { delete form2_; }

// ---- controls ----

void Form1::buildControls()
{
    platform::setFormFont(this);
    setFixedSize(platform::twipsToPixels(6000), platform::twipsToPixels(5520));
    move(0, 0);
    setWindowTitle("MIRVAL-1");

    Label2 = label(this, "Label2", "File :", 120, 150, 495);
    fnomtxt = textBox(this, "fnomtxt", "m:\\data\\tv9999.00", 600, 120, 4335);
    Command2 = button(this, "Command2", "Find", 5040, 120, 840, 315);

    Fnumlab = label(this, "Fnumlab", "Data sets", 120, 600, 1095);
    List1 = platform::makeControl<QListWidget>(this, "List1", 120, 840, 1095, 2775);
    Entcmd = button(this, "Entcmd", "Add a set", 120, 3720, 1095, 345);
    Command1 = button(this, "Command1", "Suppres set", 120, 4110, 1095, 345);
    Anncmd = button(this, "Anncmd", "Suppres all", 120, 4500, 1095, 345);

    FrameX = platform::makeControl<QGroupBox>(this, "Frame1", 1320, 540, 2220, 2835);
    FrameX->setTitle("X");
    Axopt = platform::makeControl<QRadioButton>(FrameX, "Axopt", 120, 270, 600, 255);
    Axopt->setText("X");
    Axopt->setChecked(true);
    Akopt = platform::makeControl<QRadioButton>(FrameX, "Akopt", 720, 270, 1440, 255);
    Akopt->setText("2*pi*sin(teta)/X");
    tetlab = label(FrameX, "tetlab", "Theta :", 120, 630, 855);
    tettxt = textBox(FrameX, "tettxt", "0.0", 1080, 600, 1020);
    tetlab->hide();
    tettxt->hide();
    Label7 = label(FrameX, "Label7", "Mult.by :", 120, 990, 855);
    fmulxtxt = textBox(FrameX, "fmulxtxt", "1.0", 1080, 960, 1020);
    Label5 = label(FrameX, "Label5", "Dx :", 120, 1350, 855);
    decxtxt = textBox(FrameX, "decxtxt", "0.0", 1080, 1320, 1020);
    Label8 = label(FrameX, "Label8", "Power :", 120, 1710, 855);
    Text3 = textBox(FrameX, "Text3", "1.0", 1080, 1680, 1020);
    Label9 = label(FrameX, "Label9", "X shift :", 120, 2070, 855);
    Text4 = textBox(FrameX, "Text4", "0.0", 1080, 2040, 1020);
    Chklgx = checkBox(FrameX, "Chklgx", "Log10", 120, 2430, 1020);

    FrameY = platform::makeControl<QGroupBox>(this, "Frame2", 3660, 540, 2220, 2835);
    FrameY->setTitle("Y");
    Label4 = label(FrameY, "Label4", "Mult. by :", 120, 630, 855);
    fmulytxt = textBox(FrameY, "fmulytxt", "1.0", 1080, 600, 1020);
    Label6 = label(FrameY, "Label6", "Dy :", 120, 990, 855);
    decytxt = textBox(FrameY, "decytxt", "0.0", 1080, 960, 1020);
    Label10 = label(FrameY, "Label10", "Power :", 120, 1350, 855);
    Text2 = textBox(FrameY, "Text2", "1.0", 1080, 1320, 1020);
    Label11 = label(FrameY, "Label11", "Y shift :", 120, 1710, 855);
    Text5 = textBox(FrameY, "Text5", "0.0", 1080, 1680, 1020);
    Chklgy = checkBox(FrameY, "Chklgy", "Log10", 120, 2070, 1020);
    Chkyxp = checkBox(FrameY, "Chkyxp", "Y*X**p", 120, 2430, 1020);

    Drawlab = label(this, "Drawlab", "Line :", 1320, 3510, 600);
    Drawlbo = platform::makeControl<QComboBox>(this, "Drawlbo", 1920, 3480, 1620, 315);
    Label1 = label(this, "Label1", "Color :", 3660, 3510, 600);
    Combo2 = platform::makeControl<QComboBox>(this, "Combo2", 4260, 3480, 1620, 315);
    Symblab = label(this, "Symblab", "Symbol:", 1320, 3930, 600);
    Combo1 = platform::makeControl<QComboBox>(this, "Combo1", 1920, 3900, 720, 315);
    Label3 = label(this, "Label3", "Symbol size :", 2760, 3930, 1020);
    Text1 = textBox(this, "Text1", "25", 3780, 3900, 540);
    UpDown1 = platform::makeControl<platform::UpDown>(this, "UpDown1", 4320, 3900, 255, 315);
    berchk = checkBox(this, "berchk", "Error", 4860, 3930, 1020);
    Drawlab->setCursor(Qt::WhatsThisCursor);
    Symblab->setCursor(Qt::WhatsThisCursor);
    Drawlab->installEventFilter(this);
    Symblab->installEventFilter(this);

    Command5 = button(this, "Command5", "Plot this set", 1320, 4500, 1455);
    Command6 = button(this, "Command6", "Replot all", 2880, 4500, 1455);
    Command7 = button(this, "Command7", "Clear graph", 4425, 4500, 1455);
    Command4 = button(this, "Command4", "Config files", 1320, 4980, 1455);
    Command3 = button(this, "Command3", "Send", 2880, 4980, 1455);
    Command3->hide();
    Plnktxt = textBox(this, "Plnktxt", "Text1", 4425, 4980, 1455);
    Plnktxt->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(50);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(500);
}

void Form1::fillLists()
{
    for (const auto& s : LineStyleNames) Drawlbo->addItem(shown(s));
    Drawlbo->setCurrentIndex(0);
    for (const auto& c : ColourListTexts) Combo2->addItem(shown(c));
    Combo2->setCurrentIndex(0);
    for (const auto& s : SymbolList) Combo1->addItem(shown(s));
    Combo1->setCurrentIndex(0);
}

void Form1::connectHandlers()
{
    for (QLineEdit* t : {fnomtxt, fmulxtxt, decxtxt, Text3, Text4, tettxt, fmulytxt, decytxt, Text2, Text5})
        connect(t, &QLineEdit::textChanged, this, [this] { settingsEvent(); });
    for (QCheckBox* c : {berchk, Chklgx, Chklgy, Chkyxp})
        connect(c, &QCheckBox::toggled, this, [this] { settingsEvent(); });
    for (QComboBox* c : {Combo1, Combo2, Drawlbo})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { settingsEvent(); });
    connect(Axopt, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        tetlab->hide();
        tettxt->hide();
        StoreSetSettings();
    });
    connect(Akopt, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        tetlab->show();
        tettxt->show();
        StoreSetSettings();
    });
    connect(Text1, &QLineEdit::textChanged, this, [this] { symbolSizeChanged(); });
    connect(UpDown1, &platform::UpDown::UpClick, this,
            [this] { platform::setBoxText(Text1, shown(symbolSizeUp(bytesOf(Text1->text())))); });
    connect(UpDown1, &platform::UpDown::DownClick, this,
            [this] { platform::setBoxText(Text1, shown(symbolSizeDown(bytesOf(Text1->text())))); });

    connect(List1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) showSet(row);
    });
    connect(Entcmd, &QPushButton::clicked, this, [this] { AddSet(); });
    connect(Command1, &QPushButton::clicked, this, [this] { SuppresSet(); });
    connect(Anncmd, &QPushButton::clicked, this, [this] { SuppresAll(); });
    connect(Command5, &QPushButton::clicked, this, [this] { PlotThisSet(); });
    connect(Command6, &QPushButton::clicked, this, [this] { ReplotAll(); });
    connect(Command7, &QPushButton::clicked, this, [this] { ClearGraph(); });
    connect(Command2, &QPushButton::clicked, this, [this] {
        if (onFind) onFind();
    });
    connect(Command4, &QPushButton::clicked, this, [this] {
        if (onConfigFiles) onConfigFiles();
    });
    connect(fnomtxt, &QLineEdit::returnPressed, this, [this] {
        StoreSetSettings();
        PlotCurrentSet();
    });
    connect(Timer2, &QTimer::timeout, this, [this] {
        form2_->activateWindow();
        form2_->raise();
        form2_->setFocus(Qt::OtherFocusReason);
        Timer2->stop();
    });
    // The main window and its controls (but "Send" and the up-down control), and the graph
    // window and its controls, hide the file chooser when they receive the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !chooser_) return;
        if (now == Command3 || now == UpDown1 || UpDown1->isAncestorOf(now)) return;
        if (now->window() == this || (now->window() == form2_ && now->objectName() != "MSFlexGrid1"))
            hideChooser();
    });
}

bool Form1::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        if (watched == Drawlab) {
            platform::msgBox("invisible : only points are drawn with selected symbol");
            return true;
        }
        if (watched == Symblab) {
            platform::msgBox(std::string("Symbol to plot dots : c square, o circle, + ,- ,x ") + "\r\n" +
                             "symbol written near file name" + "on the graph can be :" +
                             "b for error bars, i invisible dots");
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void Form1::hideChooser()
{
    if (chooser_) chooser_->hide();
}

// ---- storing and showing a set ----

void Form1::settingsEvent() { StoreSetSettings(); }

void Form1::symbolSizeChanged()
{
    // The text stays as typed: a size outside 10 to 200 is refused when the set is drawn.
    StoreSetSettings();
}

void Form1::StoreSetSettings()
{
    if (!state_.StoreEnabled) return;
    if (state_.CurrentSet < 1 || state_.CurrentSet > MaxSets) {
        platform::msgBox(" Undefined curve ");
        return;
    }
    DataSet& d = state_.current();
    // A text that is not one whole number, or one beyond single precision, is kept with the set
    // as typed, and the set is refused when it is used, naming the box (typed_boxes.h); its field
    // takes the number the text begins with, or keeps its value beyond single precision.
    d.Untyped = {};
    auto single = [&d](QLineEdit* box, NumberBox which, float& field) {
        const std::string text = bytesOf(box->text());
        if (auto v = singleValue(text)) field = *v;
        if (!common::typedSingle(text)) d.Untyped[static_cast<std::size_t>(which)] = text;
    };
    d.FileName = bytesOf(fnomtxt->text());
    single(fmulxtxt, NumberBox::XMult, d.XMult);
    single(decxtxt, NumberBox::Dx, d.Dx);
    single(Text4, NumberBox::XShift, d.XShift);
    single(Text3, NumberBox::XPower, d.XPower);
    if (Axopt->isChecked()) {
        d.XKind = 0;
    } else {
        d.XKind = 1;
        single(tettxt, NumberBox::Theta, d.Theta);
    }
    d.LogX = Chklgx->isChecked() ? 1 : 0;
    single(fmulytxt, NumberBox::YMult, d.YMult);
    single(decytxt, NumberBox::Dy, d.Dy);
    single(Text5, NumberBox::YShift, d.YShift);
    single(Text2, NumberBox::YPower, d.YPower);
    d.LogY = Chklgy->isChecked() ? 1 : 0;
    d.YXp = Chkyxp->isChecked() ? 1 : 0;
    d.Symbol = Combo1->currentIndex();
    d.Bars = berchk->isChecked() ? 1 : 0;
    d.Style = Drawlbo->currentIndex();
    int c = Combo2->currentIndex() + 1;
    if (c < 1) c = 1;
    d.Colour = ColourTable.at(c);
    d.ColourIndex = c;
    const std::string size = bytesOf(Text1->text());
    d.SymbolSize = symbolSizeOf(size);
    if (!symbolSizeTaken(size)) d.Untyped[static_cast<std::size_t>(NumberBox::SymbolSize)] = size;
    d.Defined = 1;
    if (state_.SetCount < state_.CurrentSet) state_.SetCount = state_.CurrentSet;
}

void Form1::showSet(int position)
{
    state_.StoreEnabled = 0;
    if (state_.SetCount <= 0) {
        platform::msgBox("undefined curve");
    } else if (position >= 0 && position < MaxSets) {
        state_.CurrentSet = position + 1;
        const DataSet d = state_.current();
        // A box shows the set's number, or the text typed into it when that was not a number.
        auto number = [&d](NumberBox which, float value) {
            const auto& typed = d.Untyped[static_cast<std::size_t>(which)];
            return shown(typed ? *typed : common::generalText(value));
        };
        platform::setBoxText(fnomtxt, shown(d.FileName));
        platform::setBoxText(fmulxtxt, number(NumberBox::XMult, d.XMult));
        platform::setBoxText(decxtxt, number(NumberBox::Dx, d.Dx));
        platform::setBoxText(Text4, number(NumberBox::XShift, d.XShift));
        platform::setBoxText(Text3, number(NumberBox::XPower, d.XPower));
        if (d.XKind == 0) Axopt->setChecked(true);
        else Akopt->setChecked(true);
        platform::setBoxText(tettxt, number(NumberBox::Theta, d.Theta));
        Chklgx->setChecked(d.LogX != 0);
        platform::setBoxText(fmulytxt, number(NumberBox::YMult, d.YMult));
        platform::setBoxText(decytxt, number(NumberBox::Dy, d.Dy));
        platform::setBoxText(Text5, number(NumberBox::YShift, d.YShift));
        platform::setBoxText(Text2, number(NumberBox::YPower, d.YPower));
        Chklgy->setChecked(d.LogY != 0);
        Chkyxp->setChecked(d.YXp != 0);
        Combo1->setCurrentIndex(d.Symbol >= -1 && d.Symbol < Combo1->count() ? d.Symbol : -1);
        berchk->setChecked(d.Bars == 1);
        Drawlbo->setCurrentIndex(d.Style >= -1 && d.Style < Drawlbo->count() ? d.Style : -1);
        Combo2->setCurrentIndex(d.ColourIndex >= 1 && d.ColourIndex <= Combo2->count() ? d.ColourIndex - 1 : -1);
        platform::setBoxText(Text1, number(NumberBox::SymbolSize, static_cast<float>(d.SymbolSize)));
    }
    state_.StoreEnabled = 1;
}

void Form1::selectSet(int position)
{
    {
        QSignalBlocker block(List1);
        List1->setCurrentRow(position);
    }
    showSet(position);
}

// ---- adding and suppressing sets ----

void Form1::AddSet()
{
    Entcmd->setEnabled(false);
    int k = firstFreeSet(state_);
    if (k == 0) {
        platform::msgBox(" no more than " + common::generalText(MaxSets) + " curves");
        Entcmd->setEnabled(true);
        return;
    }
    state_.CurrentSet = k;
    {
        QSignalBlocker block(List1);
        List1->insertItem(std::min(k - 1, List1->count()), shown(common::generalText(k)));
    }
    Combo2->setCurrentIndex(k - 1);
    StoreSetSettings();
    selectSet(k - 1);
    Entcmd->setEnabled(true);
}

void Form1::SuppresSet()
{
    int c = List1->count();
    int selected = List1->currentRow();
    if (state_.SetCount < 2 || c < 2 || selected < 0) return;
    int k = selected + 1;
    removeSet(state_, k);
    {
        QSignalBlocker block(List1);
        delete List1->takeItem(List1->count() - 1);
    }
    selectSet(k > state_.SetCount ? state_.SetCount - 1 : k - 1);
}

void Form1::SuppresAll()
{
    {
        QSignalBlocker block(List1);
        while (List1->count() > 1) delete List1->takeItem(List1->count() - 1);
    }
    keepFirstSetOnly(state_);
    StoreSetSettings();
    state_.StoreEnabled = 0;
    selectSet(0);
    state_.StoreEnabled = 1;
    if (!state_.GraphClear) ClearGraph();
}

// ---- graph ----

void Form1::ClearGraph() { form2_->clearGraph(); }

void Form1::beginBusy()
{
    if (busy_++ == 0) {
        form2_->setEnabled(false);
        setEnabled(false);
    }
}

void Form1::endBusy()
{
    if (busy_ > 0 && --busy_ == 0) {
        form2_->setEnabled(true);
        setEnabled(true);
    }
}

void Form1::ReplotAll()
{
    // A box that does not hold a number: nothing is written, cleared or drawn.
    if (refuseTypedSlips(state_, *form2_, messages_)) return;
    beginBusy();
    WriteConfig("gandri.par");
    if (!state_.GraphClear) ClearGraph();
    const int keep = state_.CurrentSet;
    const int n = state_.SetCount;
    for (int i = 1; i <= n; ++i) {
        state_.CurrentSet = i;
        PlotThisSet();
    }
    state_.CurrentSet = keep;
    endBusy();
}

// ---- start-up and the window's life ----

void Form1::readConfigTitles()
{
    configTitles_ = gandrix::readConfigTitles(state_.WorkingFolder);
    form5_->setTitles(configTitles_);
}

bool Form1::start(const std::string& commandLine, const std::string& installFolder)
{
    lomvard::FrontEndStart st = lomvard::startFrontEnd("gandrix", 2, installFolder);
    if (!st.proceed) return false;
    state_.WorkingFolder = st.workingFolder;
    // Relative names typed later, and the file chooser, start from the data folder when there is one.
    platform::changeDirectory(platform::nativePath("c:\\data"));
    fillLists();
    readConfigTitles();
    state_.StoreEnabled = 1;
    SuppresAll();
    state_.GraphClear = -1;

    secondInstance_ = firstViewerRunning && firstViewerRunning();
    const int n = secondInstance_ ? 2 : 1;
    defaultConfig_ = secondInstance_ ? "gandra.par" : "gandri.par";
    setWindowTitle(shown(lomvard::frontEndCaption("MIRVAL-" + std::to_string(n), 3, 2)));
    form2_->setWindowTitle(QString("GANDRIX-Courbes-%1").arg(n));

    ReadConfig(defaultConfig_);
    selectSet(0);

    if (!commandLine.empty()) {
        SuppresAll();
        platform::setBoxText(fnomtxt, shown(commandLine));
        StoreSetSettings();
        form2_->setAutoScales(true);
        ReplotAll();
        Timer2->start();
    }
    return true;
}

void Form1::closeEvent(QCloseEvent* e)
{
    e->accept();
    form2_->hide();
    hideChooser();
    if (endProgram) endProgram();
}

void Form1::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    if (isMinimized()) {
        form2_->hide();
        hideChooser();
    } else {
        form2_->show();
        activateWindow();
    }
}

void Form1::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!isMinimized()) {
        form2_->show();
        activateWindow();
    }
}

}  // namespace gandrix
