// Every window of the suite shows its texts whole: each label, box, button, check box, option
// and frame caption is measured in the control's own font against the room the control gives
// it, for its design text and for the widest value the program writes into it.
#include "activation/activation2.h"
#include "attenuation/fentorq1.h"
#include "brinmol/brinmol1.h"
#include "gandrix/chooser/form3.h"
#include "gandrix/form1.h"
#include "gandrix/form2.h"
#include "gandrix/form5.h"
#include "gaussfit/krestanv2.h"
#include "joining/darnoch1.h"
#include "pelmora/pelmora1.h"
#include "pelmora/pelmora3.h"
#include "pelmora/pelmora_lecfic.h"
#include "pelmora/pelmora_orc.h"
#include "pelmora/pelmora_sauve.h"
#include "pelmora/pelmora_tdv.h"
#include "quillan/quillan1.h"
#include "quillan/quillan4.h"
#include "quillan/quillan5.h"
#include "reduction/dialogs.h"
#include "reduction/tovrel1.h"
#include "reduction/tovrel4.h"
#include "scattering/hortune1.h"
#include "yestral/calculator_window.h"

#include "platform/msgbox.h"
#include "temp_folder.h"
#include "viewer_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Widest = std::map<std::string, std::vector<std::string>>;

// Widest values of the read-outs, by kind.
// The general text of a double: sign, 15 digits and a two-digit exponent.
const std::vector<std::string> kGeneral = {" 3.80699998459022E-06", "-3.80699998459022E-06", "-8.88888888888888E-88"};

// ---------------------------------------------------------------------------------------------
// Measuring
// ---------------------------------------------------------------------------------------------

struct Cut {
    std::string control;
    std::string text;
    int needed;  // pixels
    int room;    // pixels
};

std::string nameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? std::string("(unnamed ") + w->metaObject()->className() + ")"
                                     : w->objectName().toStdString();
}

// The caption as drawn: "&&" is one ampersand, a single "&" marks the access key and is not drawn.
QString drawnCaption(const QString& caption)
{
    QString out;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

// The width a line edit gives its text before it scrolls: its contents less the frame, the
// text margins and the edit's own margin of two pixels a side, one pixel kept for the cursor.
int lineEditRoom(const QLineEdit* box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QRect r = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins m = box->textMargins();
    return r.width() - m.left() - m.right() - 2 * 2 - 1;
}

int labelRoom(const QLabel* label)
{
    int indent = label->indent();
    if (indent < 0) indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    return label->contentsRect().width() - 2 * label->margin() - indent;
}

int buttonRoom(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    option.text = button->text();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button)) element = QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton*>(button)) element = QStyle::SE_RadioButtonContents;
    if (element == QStyle::SE_PushButtonContents) option.features = QStyleOptionButton::None;
    return button->style()->subElementRect(element, &option, button).width();
}

int groupBoxRoom(const QGroupBox* box)
{
    // The caption stands in the frame's top line, the style's indent from its left end, and
    // keeps that indent from the right end.
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.rect = box->rect();
    option.text = QStringLiteral("x");
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.lineWidth = 1;
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    return box->width() - 2 * label.left();
}

void measure(std::vector<Cut>& cuts, const QWidget* w, const QString& text, int room)
{
    const QFontMetrics fm(w->font());
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const int needed = fm.horizontalAdvance(line);
        if (needed > room) cuts.push_back({nameOf(w), line.toStdString(), needed, room});
    }
}

// A caption that wraps: its words each fit a line, and its lines fit the height.
void measureWrapped(std::vector<Cut>& cuts, const QWidget* w, const QString& text, int room, int height)
{
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        measure(cuts, w, word, room);
    const QFontMetrics fm(w->font());
    const QRect needed = fm.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, text);
    if (needed.height() > height) cuts.push_back({nameOf(w), text.toStdString() + " (lines)", needed.height(), height});
}

// Every text control of `window`, with its present text and the widest values given for it;
// `measured` counts the texts measured.
std::vector<Cut> cutTexts(const QWidget* window, const Widest& widest, int& measured)
{
    std::vector<Cut> cuts;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (w->objectName().startsWith(QLatin1String("qt_"))) continue;  // parts of the toolkit's own controls
        if (w->window() != window) continue;                             // a window of its own, walked by itself
        std::vector<QString> texts;
        if (auto* box = qobject_cast<const QLineEdit*>(w)) {
            if (qobject_cast<const QComboBox*>(box->parentWidget())) continue;
            texts.push_back(box->text());
        } else if (auto* label = qobject_cast<const QLabel*>(w)) {
            if (label->textFormat() == Qt::RichText || !label->pixmap().isNull()) continue;
            texts.push_back(label->text());
        } else if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
            texts.push_back(drawnCaption(button->text()));
        } else if (auto* frame = qobject_cast<const QGroupBox*>(w)) {
            texts.push_back(frame->title());
        } else {
            continue;
        }
        if (auto it = widest.find(w->objectName().toStdString()); it != widest.end())
            for (const std::string& t : it->second) texts.push_back(QString::fromLatin1(t.c_str()));
        for (const QString& text : texts) {
            if (text.isEmpty()) continue;
            ++measured;
            if (auto* box = qobject_cast<const QLineEdit*>(w))
                measure(cuts, w, text, lineEditRoom(box));
            else if (auto* label = qobject_cast<const QLabel*>(w))
                label->wordWrap() ? measureWrapped(cuts, w, text, labelRoom(label), label->contentsRect().height())
                                  : measure(cuts, w, text, labelRoom(label));
            else if (w->property("wordWrap").toBool())  // a button drawing its caption on several lines
                measureWrapped(cuts, w, text, w->width() - 4, w->height() - 4);
            else if (auto* button = qobject_cast<const QAbstractButton*>(w))
                measure(cuts, w, text, buttonRoom(button));
            else if (auto* frame = qobject_cast<const QGroupBox*>(w))
                measure(cuts, w, text, groupBoxRoom(frame));
        }
    }
    return cuts;
}

// ---------------------------------------------------------------------------------------------
// The windows
// ---------------------------------------------------------------------------------------------

// A window (or several) opened over its own folder; what keeps them alive is held in `keep`.
struct Opened {
    std::shared_ptr<void> keep;
    std::vector<std::pair<QWidget*, Widest>> windows;
};

struct WindowCase {
    const char* program;
    std::function<Opened()> open;
};

// Copies a file of the source tree (a program's parameter file or table) into `folder`.
void copySourceFile(const testsupport::TempFolder& folder, const std::string& relative)
{
    const std::string name = std::filesystem::path(relative).filename().string();
    testsupport::writeFile(folder.file(name), testsupport::readFile(std::string(SUITE_SOURCE_DIR) + "/" + relative));
}

// Boxes at start-up (a missing source, an absent library) are answered and not checked here;
// the current folder is restored when the windows are gone.
struct Quiet : platform::BoxScript {
    Quiet() { platform::setBoxScript(this); }
    ~Quiet()
    {
        platform::setBoxScript(nullptr);
        std::filesystem::current_path(folder);
    }
    std::filesystem::path folder = std::filesystem::current_path();
};

// One main window over its own folder, which holds the program's file from the source tree
// when it is given one.
template <class Window>
struct Single {
    Quiet quiet;
    testsupport::TempFolder folder;
    std::unique_ptr<Window> window;
};

template <class Window>
std::shared_ptr<Single<Window>> single(const std::string& sourceFile = {})
{
    auto s = std::make_shared<Single<Window>>();
    if (!sourceFile.empty()) copySourceFile(s->folder, sourceFile);
    return s;
}

struct Gandrix {
    Quiet quiet;
    viewertest::ViewerTest viewer;
    std::unique_ptr<gandrix::Form3> chooser;
};

Opened openGandrix()
{
    auto s = std::make_shared<Gandrix>();
    s->viewer.start();
    s->chooser = std::make_unique<gandrix::Form3>();
    const Widest limits = {{"Xmintxt", {"-8.88E-88"}}, {"Xmaxtxt", {"-8.88E-88"}}, {"Ymintxt", {"-8.88E-88"}},
                           {"Ymaxtxt", {"-8.88E-88"}}, {"xgr0txt", {"-8.88E-88"}}, {"xgritxt", {"-8.88E-88"}},
                           {"ygr0txt", {"-8.88E-88"}}, {"ygritxt", {"-8.88E-88"}}};
    return {s,
            {{s->viewer.form.get(), {}},
             {s->viewer.form->form2(), limits},
             {s->viewer.form->form5(), {}},
             {s->chooser.get(), {}}}};
}

struct IdleEngine : brinmol::FitEngine {
    std::string call(brinmol::EntryPoint) override { return {}; }
};

Opened openBrinmol()
{
    auto s = single<brinmol::Brinmol1>("brinmol/sepdrin35.in");
    s->window = std::make_unique<brinmol::Brinmol1>(s->folder.path(), std::make_unique<IdleEngine>());
    // The spread label follows the spread option; the replace button shows the step it waits for.
    return {s,
            {{s->window.get(),
              {{"Label7", {"Dlamd/lamd :", "Delt lambda:"}}, {"Command7", {"Replace", "Clic / Change"}}}}}};
}

struct Tovrel {
    Quiet quiet;
    testsupport::TempFolder folder;
    std::unique_ptr<reduction::Tovrel1> window;
    std::unique_ptr<reduction::Tovrel5> listing;
    std::unique_ptr<reduction::Tovrel2> chooser;
    std::unique_ptr<reduction::Saturation> saturation;
};

Opened openTovrel()
{
    auto s = std::make_shared<Tovrel>();
    copySourceFile(s->folder, "reduction/tovrel.par");
    s->window = std::make_unique<reduction::Tovrel1>(s->folder.path());
    s->window->endProgram = [] {};
    reduction::ListingContent listing;
    listing.title = "Reflected beam";
    listing.fileName = "c:\\data\\tv6759.dat";
    s->listing = std::make_unique<reduction::Tovrel5>(listing);
    s->chooser = std::make_unique<reduction::Tovrel2>(std::array<std::string, 5>{"TALP 25/8/94", "", "", "", ""});
    s->saturation = std::make_unique<reduction::Saturation>(1.f, 2.f, 3.f);
    // The useful wavelengths: general texts of wavelengths in angstroms.
    const Widest wavelengths = {{"Text22", {" 12.3456789012345", " .123456789012345"}},
                                {"Text23", {" 12.3456789012345", " .123456789012345"}}};
    const Widest cursor = {{"Text9", {"-6.449e-2", "-1.024e+3"}}, {"Text10", {"-6.449e-2", "-1.024e+3"}}};
    return {s,
            {{s->window.get(), wavelengths},
             {s->window->plotWindow(), cursor},
             {s->listing.get(), {}},
             {s->chooser.get(), {}},
             {s->saturation.get(), {}}}};
}

Opened openKrestanv()
{
    auto s = single<gaussfit::Krestanv2>("gaussfit/krestanv.par");
    s->window = std::make_unique<gaussfit::Krestanv2>(s->folder.path(), s->folder.file("no-library.so"));
    // "Initial values" writes the constant and the slope as general texts of singles.
    const std::vector<std::string> single = {" 3.806999E-06", "-8.888889E-08"};
    return {s, {{s->window.get(), {{"Texte2", single}, {"Texte3", single}}}}};
}

Opened openQuillan()
{
    auto s = single<quillan::Quillan1>("quillan/quillan.par");
    s->window = std::make_unique<quillan::Quillan1>(s->folder.path(), s->folder.file("no-library.so"));
    QWidget* insert = nullptr;
    s->window->runInsertWindow = [&insert](quillan::Quillan5& w) { insert = &w; };
    s->window->openInsertWindow();
    s->window->runInsertWindow = [](quillan::Quillan5&) {};
    // The start time, at its widest in "M/d/yy H:mm".
    std::vector<std::pair<QWidget*, Widest>> windows = {{s->window.get(), {{"Etiquette10", {"Date:12/28/26 23:58"}}}},
                                                        {&s->window->stackWindow(), {}}};
    windows.push_back({insert, {}});
    return {s, windows};
}

Opened openYestral()
{
    auto s = single<yestral::CalculatorWindow>();
    s->window = std::make_unique<yestral::CalculatorWindow>();
    // The extremes of the plot and the read-out: general texts of doubles.
    return {s,
            {{s->window.get(),
              {{"Text1", kGeneral}, {"Text2", kGeneral}, {"Text3", kGeneral}, {"Text4", kGeneral}, {"Readout", kGeneral}}}}};
}

Opened openDarnoch()
{
    auto s = single<darnoch::Darnoch1>();
    s->window = std::make_unique<darnoch::Darnoch1>(s->folder.path());
    return {s, {{s->window.get(), {{"Text12", {" 9"}}, {"Frame1", {"Spectre  9"}}}}}};
}

Opened openHortune()
{
    auto s = single<scattering::Hortune1>("scattering/nbdat3.dat");
    s->window = std::make_unique<scattering::Hortune1>(s->folder.path());
    // Outputs in "###.#####": three integer digits and five decimals, with a sign.
    const std::vector<std::string> output = {"-888.88888"};
    Widest widest;
    for (const char* box : {"densata3", "molar", "mass", "densgcm3", "bcre", "contrast", "bcimag", "bire", "biimag",
                            "nbcre", "nbcimag", "kc", "siga", "sigc", "sigs", "sigi"})
        widest[box] = output;
    return {s, {{s->window.get(), widest}}};
}

Opened openFentorq()
{
    auto s = single<attenuation::Fentorq1>();
    s->window = std::make_unique<attenuation::Fentorq1>();
    // Outputs in "#.####E+##", N in "#.########".
    const std::vector<std::string> exponent = {"-8.8888E-88", "8.8888E+88"};
    return {s,
            {{s->window.get(),
              {{"Text3", exponent},
               {"Text6", exponent},
               {"Text8", exponent},
               {"Text9", exponent},
               {"Text10", exponent},
               {"Text11", {"88.88888888"}}}}}};
}

struct Pelmora {
    Quiet quiet;
    testsupport::TempFolder folder;
    std::unique_ptr<pelmora::PELMORA1> window;
    pelmora::MapRecord record;
    pelmora::TofParameters tof;
};

Opened openPelmora()
{
    auto s = std::make_shared<Pelmora>();
    copySourceFile(s->folder, "pelmora/pelmora.par");
    s->window = std::make_unique<pelmora::PELMORA1>(s->folder.path());
    pelmora::PELMORA1& main = *s->window;
    auto* open = new pelmora::PELMORA_lecfic(main);
    auto* tof = new pelmora::pelmora_tdv(s->tof, &main);
    auto* acquisition = new pelmora::PELMORA_orc(s->record, {}, &main);
    // The colour scale's ends are counts of one cell (the read starts from 10000000), the sum
    // one of the whole zone.
    const Widest readOuts = {{"Text12", {" 10000000"}}, {"Text13", {" 10000000"}}, {"Text15", {" 9999999999"}}};
    return {s,
            {{&main, readOuts},
             {&main.ensureCutWindow(), {}},
             {&main.ensureSaveDialog(), {}},
             {open, {}},
             {tof, {}},
             {acquisition, {}}}};
}

Opened openActivation()
{
    auto s = single<activation::Activation2>();
    s->window = std::make_unique<activation::Activation2>(s->folder.path());
    // Deactivation times in "########.###" with their units (a hundred thousand years and more
    // shows six digits before the point), activity levels 0 to 5.
    const std::vector<std::string> time = {"123456.789"};
    const std::vector<std::string> unit = {"second(s)", "minute(s)", "month(s)"};
    return {s,
            {{s->window.get(),
              {{"densgcm3", time}, {"Text7", time}, {"Label2", unit}, {"Label6", unit}, {"Text1", {" 5"}}, {"Text3", {" 5"}}}}}};
}

const WindowCase kWindows[] = {
    {"gandrix", openGandrix},   {"brinmol", openBrinmol},   {"tovrel", openTovrel},
    {"krestanv", openKrestanv}, {"quillan1", openQuillan},  {"yestral", openYestral},
    {"darnoch", openDarnoch},   {"hortune1", openHortune},  {"fentorq1", openFentorq},
    {"pelmora", openPelmora},   {"activation", openActivation},
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.program; }

class FormTexts : public ::testing::TestWithParam<WindowCase> {};

TEST_P(FormTexts, EveryTextShowsWhole)
{
    const Opened opened = GetParam().open();
    for (const auto& [window, widest] : opened.windows) {
        ASSERT_TRUE(window);
        int measured = 0;
        for (const Cut& cut : cutTexts(window, widest, measured))
            ADD_FAILURE() << nameOf(window) << "." << cut.control << " cuts \"" << cut.text << "\": " << cut.needed
                          << " pixels in " << cut.room;
        EXPECT_GT(measured, 0) << nameOf(window);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, FormTexts, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
