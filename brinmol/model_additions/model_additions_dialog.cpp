#include "brinmol/model_additions/model_additions_dialog.h"

#include "brinmol/method_settings/method_settings_dialog.h"

#include "common/file_io.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/trim.h"
#include "platform/twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <filesystem>

namespace brinmol {

namespace {

using platform::bytesOf;
using platform::shown;

constexpr int kRow = 390;           // twips from one row of boxes to the next
constexpr int kVisibleValues = 8;   // rows of the values' table in view; more scroll

// "thickness_3 = 300 - thickness_2" as a tie; without "=" the whole text is the name.
TieAddition tieOf(const std::string& text)
{
    const size_t equals = text.find('=');
    TieAddition t;
    t.name = platform::trimBlanksAndTabs(text.substr(0, equals));
    if (equals != std::string::npos) t.expression = platform::trimBlanksAndTabs(text.substr(equals + 1));
    return t;
}

}  // namespace

ModelAdditionsDialog::ModelAdditionsDialog(std::string workingFolder, const FitSetup& setup, QWidget* parent)
    : QWidget(parent, Qt::Dialog), workingFolder_(std::move(workingFolder)), setup_(setup), values_(additionValues(setup))
{
    setObjectName("ModelAdditions");
    setWindowTitle("Model additions");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    platform::setFormFont(this);
    using platform::makeControl;

    int top = 120;
    int labelNumber = 0;
    auto label = [&](QWidget* parent, const QString& text, int left, int at, int width) {
        return makeControl<QLabel>(parent, ("Label" + std::to_string(++labelNumber)).c_str(), text, left, at, width, 270);
    };
    auto heading = [&](const char* text) {
        QLabel* l = label(this, text, 120, top, 7700);
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        top += 330;
    };
    auto box = [&](QWidget* parent, const QString& name, int left, int at) {
        return makeControl<QLineEdit>(parent, bytesOf(name).c_str(), left, at, 1100, 300);
    };
    const bool twoSpectra = isDoubleFit(setup);

    heading("Fronting medium: the beam comes through it (empty: vacuum)");
    label(this, kFrontingBox, 240, top + 30, 2800);
    Text1 = box(this, "Text1", 3100, top);
    top += kRow;
    label(this, kFronting2Box, 240, top + 30, 2800);
    Text2 = box(this, "Text2", 3100, top);
    label(this, "empty: that of spectrum 1", 4300, top + 30, 3000);
    Text2->setEnabled(twoSpectra);
    top += kRow + 60;

    heading("Background added to the reflectivity of each spectrum");
    const int columns[] = {3100, 4250, 5400, 6550};
    label(this, "Value", columns[0], top, 1100);
    label(this, "Fit", columns[1], top, 1100);
    label(this, "Min", columns[2], top, 1100);
    label(this, "Max", columns[3], top, 1100);
    top += 300;
    auto backgroundRow = [&](int spectrum, QLineEdit*& value, QCheckBox*& fit, QLineEdit*& min, QLineEdit*& max) {
        label(this, shown(backgroundBox(spectrum)), 240, top + 30, 2800);
        const QString n = QString::number(spectrum == 1 ? 3 : 6);
        value = box(this, "Text" + n, columns[0], top);
        fit = makeControl<QCheckBox>(this, spectrum == 1 ? "Check1" : "Check2", "fit", columns[1], top, 1000, 300);
        min = box(this, "Text" + QString::number(n.toInt() + 1), columns[2], top);
        max = box(this, "Text" + QString::number(n.toInt() + 2), columns[3], top);
        for (QWidget* w : std::initializer_list<QWidget*>{value, fit, min, max}) w->setEnabled(spectrum == 1 || twoSpectra);
        top += kRow;
    };
    backgroundRow(1, Text3, Check1, Text4, Text5);
    backgroundRow(2, Text6, Check2, Text7, Text8);
    top += 60;

    heading("Fitted values: a range and a Gaussian prior of each (empty: none)");
    const char* heads[] = {"Min", "Max", "Prior mean", "Prior sd"};
    for (int c = 0; c < 4; ++c) label(this, heads[c], columns[c], top, 1100);
    top += 300;
    // The rows scroll when they are many; the backgrounds' ranges are the boxes above.
    auto* scroll = makeControl<QScrollArea>(this, "Scroll1", 120, top, 7860,
                                            std::min<int>(int(values_.size()), kVisibleValues) * kRow + 60);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget;
    rows->setObjectName("Frame1");
    platform::setTwipsGeometry(rows, 0, 0, 7560, int(values_.size()) * kRow + 30);
    int at = 30;
    for (size_t i = 0; i < values_.size(); ++i) {
        const AdditionValue& v = values_[i];
        const QString index = "(" + QString::number(i) + ")";
        // An Nb's row names its unit, the grid's, as the fronting medium's box does.
        makeControl<QLabel>(rows, bytesOf("Label20" + index).c_str(),
                            shown(v.caption + (v.nb ? "(10-6)" : "") + " (" + v.name + ")"), 120, at + 30, 2840, 270);
        std::vector<QLineEdit*>* array[] = {&Text9, &Text10, &Text11, &Text12};
        for (int c = 0; c < 4; ++c)
            array[c]->push_back(box(rows, "Text" + QString::number(9 + c) + index, columns[c] - 120, at));
        // A background's range is that of its row above.
        if (v.name.rfind("background", 0) == 0) {
            Text9.back()->setEnabled(false);
            Text10.back()->setEnabled(false);
        }
        at += kRow;
    }
    scroll->setWidget(rows);
    top += std::min<int>(int(values_.size()), kVisibleValues) * kRow + 120;

    heading("Ties: name = expression of other values (names as sepdrin35.ou3 has them, Nb in 10-6 A-2)");
    List1 = makeControl<QListWidget>(this, "List1", 240, top, 5900, 1000);
    Command4 = makeControl<QPushButton>(this, "Command4", "Remove", 6300, top, 1200, 330);
    top += 1080;
    Text13 = makeControl<QLineEdit>(this, "Text13", 240, top, 5900, 300);
    Text13->setPlaceholderText("thickness_3 = 300 - thickness_2");
    Command3 = makeControl<QPushButton>(this, "Command3", "Add", 6300, top, 1200, 330);
    top += kRow + 120;
    label(this, "Read by least squares, differential evolution and posterior sampling.", 120, top, 7700);
    top += 360;
    Command1 = makeControl<QPushButton>(this, "Command1", "OK", 2600, top, 1200, 360);
    Command2 = makeControl<QPushButton>(this, "Command2", "Cancel", 4000, top, 1200, 360);
    resize(8100 / platform::kTwipsPerPixel, (top + 480) / platform::kTwipsPerPixel);

    // What the file holds already fills the boxes.
    std::string bytes;
    const std::string path = platform::joinPath(workingFolder_, kModelAdditionsFileName);
    if (std::filesystem::is_regular_file(path) && common::readWholeFile(path, bytes)) readModelAdditionsText(bytes, read_);
    const ModelAdditions a = inGridUnits(read_);
    Text1->setText(shown(a.fronting));
    Text2->setText(shown(a.fronting2));
    rereadBackgrounds();
    for (size_t i = 0; i < values_.size(); ++i)
        for (const ValueAddition& v : a.values)
            if (v.name == values_[i].name) {
                Text9[i]->setText(shown(v.min));
                Text10[i]->setText(shown(v.max));
                Text11[i]->setText(shown(v.priorMean));
                Text12[i]->setText(shown(v.priorSd));
            }
    for (const TieAddition& t : a.ties) List1->addItem(shown(t.name + " = " + t.expression));

    connect(Command1, &QPushButton::clicked, this, [this] {
        if (save()) close();
    });
    connect(Command2, &QPushButton::clicked, this, [this] { close(); });
    connect(Command3, &QPushButton::clicked, this, [this] { addTie(); });
    connect(Command4, &QPushButton::clicked, this, [this] { removeTie(); });
    connect(Text13, &QLineEdit::returnPressed, this, [this] { addTie(); });
}

void ModelAdditionsDialog::rereadBackgrounds()
{
    std::string bytes;
    const std::string path = platform::joinPath(workingFolder_, kModelAdditionsFileName);
    ModelAdditions now;
    if (std::filesystem::is_regular_file(path) && common::readWholeFile(path, bytes)) readModelAdditionsText(bytes, now);
    QLineEdit* boxes[2][3] = {{Text3, Text4, Text5}, {Text6, Text7, Text8}};
    QCheckBox* marks[2] = {Check1, Check2};
    for (int s = 0; s < 2; ++s) {
        const BackgroundAddition& b = now.background[s];
        read_.background[s] = b;
        boxes[s][0]->setText(shown(b.value));
        boxes[s][1]->setText(shown(b.min));
        boxes[s][2]->setText(shown(b.max));
        marks[s]->setChecked(b.fit);
    }
}

void ModelAdditionsDialog::addTie()
{
    const std::string text = platform::trimBlanksAndTabs(bytesOf(Text13->text()));
    if (text.empty()) return;
    if (text.find('=') == std::string::npos) {
        platform::msgBox("\"" + text + "\" in \"Ties:\" is not name = expression.\r\nNothing added.",
                         platform::Buttons::OK, "Warning");
        return;
    }
    const TieAddition t = tieOf(text);
    List1->addItem(shown(t.name + " = " + t.expression));
    Text13->clear();
}

void ModelAdditionsDialog::removeTie()
{
    const int row = List1->currentRow();
    if (row >= 0) delete List1->takeItem(row);
}

ModelAdditions ModelAdditionsDialog::shownAdditions() const
{
    // Values the table does not show keep what the file gave them.
    ModelAdditions a = inGridUnits(read_);
    a.fronting = bytesOf(Text1->text());
    a.fronting2 = bytesOf(Text2->text());
    QLineEdit* const boxes[2][3] = {{Text3, Text4, Text5}, {Text6, Text7, Text8}};
    QCheckBox* const marks[2] = {Check1, Check2};
    for (int s = 0; s < 2; ++s) {
        BackgroundAddition& b = a.background[s];
        b.value = bytesOf(boxes[s][0]->text());
        b.min = bytesOf(boxes[s][1]->text());
        b.max = bytesOf(boxes[s][2]->text());
        b.fit = marks[s]->isChecked();
    }
    for (size_t i = 0; i < values_.size(); ++i) {
        auto found = std::find_if(a.values.begin(), a.values.end(),
                                  [&](const ValueAddition& v) { return v.name == values_[i].name; });
        ValueAddition& v = found != a.values.end() ? *found : a.values.emplace_back(ValueAddition{values_[i].name, {}, {}, {}, {}});
        v.min = bytesOf(Text9[i]->text());
        v.max = bytesOf(Text10[i]->text());
        v.priorMean = bytesOf(Text11[i]->text());
        v.priorSd = bytesOf(Text12[i]->text());
    }
    a.ties.clear();
    for (int r = 0; r < List1->count(); ++r) a.ties.push_back(tieOf(bytesOf(List1->item(r)->text())));
    return a;
}

bool ModelAdditionsDialog::save()
{
    const ModelAdditions a = shownAdditions();
    if (std::string why = checkModelAdditions(a, values_); !why.empty()) {
        platform::msgBox(why + "\r\nNothing written.", platform::Buttons::OK, "Warning");
        return false;
    }
    const ModelAdditions inFile = inFileUnits(a, read_);
    if (std::string why = checkTiesAsTheEngine(a, inFile, setup_); !why.empty()) {
        platform::msgBox(why + "\r\nNothing written.", platform::Buttons::OK, "Warning");
        return false;
    }
    if (const std::string question = frontingQuestion(a, setup_);
        !question.empty() && platform::msgBox(question, platform::Buttons::YesNo, "Warning", platform::Icon::None, 2) !=
                                 platform::Answer::Yes)
        return false;
    // Nothing to add makes no file: a fit without one is a fit without additions.
    return writeSettingsFile(
        workingFolder_, kModelAdditionsFileName, "model additions",
        [&](const std::string& existing) { return updatedModelAdditions(existing, inFile); }, true);
}

}  // namespace brinmol
