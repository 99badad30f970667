#include "brinmol/model_additions/model_additions_dialog.h"

#include "brinmol/method_settings/method_settings_dialog.h"

#include "common/file_io.h"
#include "brinmol/files/fit_numbers.h"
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
#include <QComboBox>
#include <QHeaderView>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace brinmol {

namespace {

using platform::bytesOf;
using platform::shown;

constexpr int kRow = 390;           // twips from one row of boxes to the next
constexpr int kVisibleValues = 8;   // rows of the values' table in view; more scroll

// The columns of the components' tables.
enum { kValueName, kValueStart, kValueMin, kValueMax, kValueColumns };
enum { kSolventFraction, kSolventFit, kSolventMin, kSolventMax, kSolventNb, kSolventColumns };
enum { kLeafletLines = ModelAdditionsDialog::kLeafletLipidColumn + 1, kLeafletArea, kLeafletFit, kLeafletMin, kLeafletMax, kLeafletReverse, kLeafletColumns };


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

    // The values' page (the fronting, backgrounds, ranges, priors and ties) and the components'.
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("Tab1");
    auto* page1 = new QWidget;
    page1->setObjectName("Page1");
    int top = 120;
    int labelNumber = 0;
    auto label = [&](QWidget* parent, const QString& text, int left, int at, int width) {
        return makeControl<QLabel>(parent, ("Label" + std::to_string(++labelNumber)).c_str(), text, left, at, width, 270);
    };
    auto heading = [&](const char* text) {
        QLabel* l = label(page1, text, 120, top, 7700);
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
    label(page1, kFrontingBox, 240, top + 30, 2800);
    Text1 = box(page1, "Text1", 3100, top);
    top += kRow;
    label(page1, kFronting2Box, 240, top + 30, 2800);
    Text2 = box(page1, "Text2", 3100, top);
    label(page1, "empty: that of spectrum 1", 4300, top + 30, 3000);
    Text2->setEnabled(twoSpectra);
    top += kRow + 60;

    heading("Background added to the reflectivity of each spectrum");
    const int columns[] = {3100, 4250, 5400, 6550};
    label(page1, "Value", columns[0], top, 1100);
    label(page1, "Fit", columns[1], top, 1100);
    label(page1, "Min", columns[2], top, 1100);
    label(page1, "Max", columns[3], top, 1100);
    top += 300;
    auto backgroundRow = [&](int spectrum, QLineEdit*& value, QCheckBox*& fit, QLineEdit*& min, QLineEdit*& max) {
        label(page1, shown(backgroundBox(spectrum)), 240, top + 30, 2800);
        const QString n = QString::number(spectrum == 1 ? 3 : 6);
        value = box(page1, "Text" + n, columns[0], top);
        fit = makeControl<QCheckBox>(page1, spectrum == 1 ? "Check1" : "Check2", "fit", columns[1], top, 1000, 300);
        min = box(page1, "Text" + QString::number(n.toInt() + 1), columns[2], top);
        max = box(page1, "Text" + QString::number(n.toInt() + 2), columns[3], top);
        for (QWidget* w : std::initializer_list<QWidget*>{value, fit, min, max}) w->setEnabled(spectrum == 1 || twoSpectra);
        top += kRow;
    };
    backgroundRow(1, Text3, Check1, Text4, Text5);
    backgroundRow(2, Text6, Check2, Text7, Text8);
    top += 60;

    heading("Fitted values: a range and a Gaussian prior of each (empty: none)");
    const char* heads[] = {"Min", "Max", "Prior mean", "Prior sd"};
    for (int c = 0; c < 4; ++c) label(page1, heads[c], columns[c], top, 1100);
    top += 300;
    // The rows scroll when they are many; the backgrounds' ranges are the boxes above.
    auto* scroll = makeControl<QScrollArea>(page1, "Scroll1", 120, top, 7860,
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
    List1 = makeControl<QListWidget>(page1, "List1", 240, top, 5900, 1000);
    Command4 = makeControl<QPushButton>(page1, "Command4", "Remove", 6300, top, 1200, 330);
    top += 1080;
    Text13 = makeControl<QLineEdit>(page1, "Text13", 240, top, 5900, 300);
    Text13->setPlaceholderText("thickness_3 = 300 - thickness_2");
    Command3 = makeControl<QPushButton>(page1, "Command3", "Add", 6300, top, 1200, 330);
    top += kRow + 120;
    label(page1, "Read by least squares, differential evolution and posterior sampling.", 120, top, 7700);
    top += 360;
    const int page1Height = top;
    auto* page2 = new QWidget;
    page2->setObjectName("Page2");
    const int page2Height = buildComponentsPage(page2, labelNumber);
    tabs->addTab(page1, "Values and ties");
    tabs->addTab(page2, "Components");
    const int pageHeight = std::max(page1Height, page2Height);
    platform::setTwipsGeometry(tabs, 60, 60, 8100, pageHeight + 480);
    top = pageHeight + 660;
    Command1 = makeControl<QPushButton>(this, "Command1", "OK", 2600, top, 1200, 360);
    Command2 = makeControl<QPushButton>(this, "Command2", "Cancel", 4000, top, 1200, 360);
    resize(8220 / platform::kTwipsPerPixel, (top + 480) / platform::kTwipsPerPixel);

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
    if (!bytes.empty()) readComponentAdditionsText(bytes, readComponents_);
    showComponents(componentsInGridUnits(readComponents_));

    connect(Command1, &QPushButton::clicked, this, [this] {
        if (save()) close();
    });
    connect(Command2, &QPushButton::clicked, this, [this] { close(); });
    connect(Command3, &QPushButton::clicked, this, [this] { addTie(); });
    connect(Command4, &QPushButton::clicked, this, [this] { removeTie(); });
    connect(Text13, &QLineEdit::returnPressed, this, [this] { addTie(); });
    connect(Command5, &QPushButton::clicked, this, [this] { addFreeValue(); });
    connect(Command6, &QPushButton::clicked, this, [this] { removeRow(Grid1); });
    connect(Command7, &QPushButton::clicked, this, [this] { addLeaflet(); });
    connect(Command8, &QPushButton::clicked, this, [this] { removeRow(Grid3); });
    connect(Command9, &QPushButton::clicked, this, [this] { addConstraint(); });
    connect(Text14, &QLineEdit::returnPressed, this, [this] { addConstraint(); });
    connect(Command10, &QPushButton::clicked, this, [this] {
        if (const int row = List2->currentRow(); row >= 0) delete List2->takeItem(row);
    });
    connect(Grid3, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == kLeafletFirstColumn || item->column() == kLeafletReverse) showLeafletLines(item->row());
    });
}

namespace {

QTableWidgetItem* textItem(const std::string& text) { return new QTableWidgetItem(shown(text)); }

QTableWidgetItem* markItem(bool checked, const QString& text = {})
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

std::string cellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? platform::trimBlanksAndTabs(bytesOf(item->text())) : std::string();
}

bool cellChecked(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item && item->checkState() == Qt::Checked;
}

QTableWidget* makeTable(QWidget* parent, const char* name, const QStringList& heads, const std::vector<int>& widths,
                        int left, int top, int width, int height)
{
    auto* grid = platform::makeControl<QTableWidget>(parent, name, left, top, width, height);
    grid->setColumnCount(int(heads.size()));
    grid->setHorizontalHeaderLabels(heads);
    // The headers in the form's font, as the cells: the page has no form yet to take it from.
    platform::setFormFont(grid->horizontalHeader());
    platform::setFormFont(grid->verticalHeader());
    for (size_t c = 0; c < widths.size(); ++c) grid->setColumnWidth(int(c), widths[c] / platform::kTwipsPerPixel);
    grid->verticalHeader()->setDefaultSectionSize(300 / platform::kTwipsPerPixel);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

}  // namespace

int ModelAdditionsDialog::buildComponentsPage(QWidget* page, int& labelNumber)
{
    using platform::makeControl;
    int top = 120;
    auto heading = [&](const char* text) {
        QLabel* l = makeControl<QLabel>(page, ("Label" + std::to_string(++labelNumber)).c_str(), text, 120, top, 7800, 270);
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        top += 300;
    };
    auto button = [&](const char* name, const char* caption, int at) {
        return makeControl<QPushButton>(page, name, caption, 6650, at, 1200, 330);
    };

    heading("Free values: read by ties, priors and constraints; fitted when min < max");
    Grid1 = makeTable(page, "Grid1", {"Name", "Start", "Min", "Max"}, {1800, 1200, 1200, 1200}, 120, top, 6400, 1080);
    Command5 = button("Command5", "Add", top);
    Command6 = button("Command6", "Remove", top + 390);
    top += 1170;

    heading("Solvent in a line: its fraction, the rest the line's own Nb");
    const int lines = int(setup_.layers.size());
    Grid2 = makeTable(page, "Grid2", {"Fraction", "Fit", "Min", "Max", "Solvent Nb(10-6)"}, {1000, 600, 1000, 1000, 1700},
                      120, top, 7740, std::min(lines, 5) * 300 + 360);
    Grid2->setRowCount(lines);
    QStringList rowNames;
    for (int r = 0; r < lines; ++r) {
        rowNames << shown(setup_.layers[size_t(r)][LabelColumn] + " (" + std::to_string(r + 1) + ")");
        for (int c = 0; c < kSolventColumns; ++c) Grid2->setItem(r, c, c == kSolventFit ? markItem(false) : textItem(""));
    }
    Grid2->setVerticalHeaderLabels(rowNames);
    top += std::min(lines, 5) * 300 + 420;
    makeControl<QLabel>(page, ("Label" + std::to_string(++labelNumber)).c_str(),
                        "Empty fraction: no solvent. Empty Nb: the backing medium's, so each contrast its own water.",
                        120, top, 7800, 270);
    top += 360;

    heading("Lipid leaflets: head groups and tails of a lipid over two lines");
    // The table takes the page's width: its buttons sit under it.
    Grid3 = makeTable(page, "Grid3", {"First line", "Lipid", "Lines", "Area(A2)", "Fit", "Min", "Max", "Reverse"},
                      {750, 1150, 1500, 800, 450, 700, 700, 750}, 120, top, 7740, 1000);
    top += 1060;
    Command7 = makeControl<QPushButton>(page, "Command7", "Add", 5200, top, 1200, 330);
    Command8 = makeControl<QPushButton>(page, "Command8", "Remove", 6550, top, 1200, 330);
    top += 400;
    std::string why;
    lipids_ = lipidNames(&why);
    LabelLipids = makeControl<QLabel>(page, ("Label" + std::to_string(++labelNumber)).c_str(),
                                      shown(lipids_.empty() ? "No lipid table: " + why
                                                            : std::string("Lipids of lipids.dat; one area per molecule for both lines.")),
                                      120, top - 370, 5000, 270);

    heading("Constraints: expression >= expression, or <= (names as the ties')");
    List2 = makeControl<QListWidget>(page, "List2", 240, top, 6300, 700);
    Command10 = button("Command10", "Remove", top);
    top += 760;
    Text14 = makeControl<QLineEdit>(page, "Text14", 240, top, 6300, 300);
    Text14->setPlaceholderText("thickness_2 >= 4*roughness_2");
    Command9 = button("Command9", "Add", top);
    top += 420;
    return top;
}

void ModelAdditionsDialog::showLeafletLines(int row)
{
    const std::optional<double> first = typedNumber(cellText(Grid3, row, kLeafletFirstColumn));
    const bool reverse = cellChecked(Grid3, row, kLeafletReverse);
    std::string text;
    if (first && *first >= 1) {
        const int n = int(*first);
        text = reverse ? "tails " + std::to_string(n) + ", heads " + std::to_string(n + 1)
                       : "heads " + std::to_string(n) + ", tails " + std::to_string(n + 1);
    }
    QTableWidgetItem* item = Grid3->item(row, kLeafletLines);
    if (!item) return;
    const QSignalBlocker quiet(Grid3);
    item->setText(shown(text));
}

void ModelAdditionsDialog::addLeafletRow(const LeafletAddition& l)
{
    const int row = Grid3->rowCount();
    const QSignalBlocker quiet(Grid3);
    Grid3->insertRow(row);
    Grid3->setItem(row, kLeafletFirstColumn, textItem(l.line > 0 ? std::to_string(l.line) : std::string()));
    auto* lipid = new QComboBox;
    lipid->setObjectName(shown("Combo1(" + std::to_string(row) + ")"));
    for (const std::string& name : lipids_) lipid->addItem(shown(name));
    // A lipid the table does not hold stays shown; OK names it.
    if (!l.lipid.empty() && lipid->findText(shown(l.lipid)) < 0) lipid->addItem(shown(l.lipid));
    if (!l.lipid.empty()) lipid->setCurrentText(shown(l.lipid));
    Grid3->setCellWidget(row, kLeafletLipidColumn, lipid);
    auto* lines = textItem("");
    lines->setFlags(Qt::ItemIsEnabled);
    Grid3->setItem(row, kLeafletLines, lines);
    Grid3->setItem(row, kLeafletArea, textItem(l.area));
    Grid3->setItem(row, kLeafletFit, markItem(l.fit));
    Grid3->setItem(row, kLeafletMin, textItem(l.min));
    Grid3->setItem(row, kLeafletMax, textItem(l.max));
    Grid3->setItem(row, kLeafletReverse, markItem(l.reverse));
    showLeafletLines(row);
}

void ModelAdditionsDialog::showComponents(const ComponentAdditions& c)
{
    for (const FreeValueAddition& v : c.values) {
        const int row = Grid1->rowCount();
        Grid1->insertRow(row);
        const std::string cells[] = {v.name, v.value, v.min, v.max};
        for (int col = 0; col < kValueColumns; ++col) Grid1->setItem(row, col, textItem(cells[col]));
    }
    for (const SolventAddition& s : c.solvents) {
        if (s.line < 1 || s.line > Grid2->rowCount()) continue;
        const int row = s.line - 1;
        Grid2->item(row, kSolventFraction)->setText(shown(s.fraction));
        Grid2->item(row, kSolventFit)->setCheckState(s.fit ? Qt::Checked : Qt::Unchecked);
        Grid2->item(row, kSolventMin)->setText(shown(s.min));
        Grid2->item(row, kSolventMax)->setText(shown(s.max));
        Grid2->item(row, kSolventNb)->setText(shown(s.nb));
    }
    for (const LeafletAddition& l : c.leaflets) addLeafletRow(l);
    for (const std::string& t : c.constraints) List2->addItem(shown(t));
}

ComponentAdditions ModelAdditionsDialog::shownComponents() const
{
    ComponentAdditions c;
    for (int r = 0; r < Grid1->rowCount(); ++r) {
        FreeValueAddition v{cellText(Grid1, r, kValueName), cellText(Grid1, r, kValueStart), cellText(Grid1, r, kValueMin),
                            cellText(Grid1, r, kValueMax)};
        if (!(v.name.empty() && v.value.empty() && v.min.empty() && v.max.empty())) c.values.push_back(v);
    }
    for (int r = 0; r < Grid2->rowCount(); ++r) {
        SolventAddition s;
        s.line = r + 1;
        s.fraction = cellText(Grid2, r, kSolventFraction);
        s.fit = cellChecked(Grid2, r, kSolventFit);
        s.min = cellText(Grid2, r, kSolventMin);
        s.max = cellText(Grid2, r, kSolventMax);
        s.nb = cellText(Grid2, r, kSolventNb);
        if (!s.fraction.empty() || !s.min.empty() || !s.max.empty() || !s.nb.empty() || s.fit) c.solvents.push_back(s);
    }
    for (int r = 0; r < Grid3->rowCount(); ++r) {
        LeafletAddition l;
        const std::optional<double> first = typedNumber(cellText(Grid3, r, kLeafletFirstColumn));
        l.line = first && *first >= 1 && *first < 1e6 ? int(*first) : 0;
        if (const auto* lipid = qobject_cast<const QComboBox*>(Grid3->cellWidget(r, kLeafletLipidColumn)))
            l.lipid = bytesOf(lipid->currentText());
        l.area = cellText(Grid3, r, kLeafletArea);
        l.fit = cellChecked(Grid3, r, kLeafletFit);
        l.min = cellText(Grid3, r, kLeafletMin);
        l.max = cellText(Grid3, r, kLeafletMax);
        l.reverse = cellChecked(Grid3, r, kLeafletReverse);
        c.leaflets.push_back(l);
    }
    for (int r = 0; r < List2->count(); ++r) c.constraints.push_back(bytesOf(List2->item(r)->text()));
    return c;
}

void ModelAdditionsDialog::addFreeValue()
{
    const int row = Grid1->rowCount();
    Grid1->insertRow(row);
    for (int col = 0; col < kValueColumns; ++col) Grid1->setItem(row, col, textItem(""));
    Grid1->setCurrentCell(row, kValueName);
}

void ModelAdditionsDialog::addLeaflet()
{
    LeafletAddition l;
    l.line = 2;
    addLeafletRow(l);
    Grid3->setCurrentCell(Grid3->rowCount() - 1, kLeafletFirstColumn);
}

void ModelAdditionsDialog::removeRow(QTableWidget* grid)
{
    if (const int row = grid->currentRow(); row >= 0) grid->removeRow(row);
}

void ModelAdditionsDialog::addConstraint()
{
    const std::string text = platform::trimBlanksAndTabs(bytesOf(Text14->text()));
    if (text.empty()) return;
    if (text.find(">=") == std::string::npos && text.find("<=") == std::string::npos) {
        platform::msgBox("\"" + text + "\" in \"Constraints:\" is not expression >= expression, or <=.\r\nNothing added.",
                         platform::Buttons::OK, "Warning");
        return;
    }
    List2->addItem(shown(text));
    Text14->clear();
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
    // The ties alone, or with the components, whose values they may read, as the engine reads them.
    const ComponentAdditions components = shownComponents();
    const ComponentAdditions componentsInFile = componentsInFileUnits(components, readComponents_);
    const bool none = components.values.empty() && components.solvents.empty() && components.leaflets.empty() &&
                      components.constraints.empty();
    if (std::string why = none ? checkTiesAsTheEngine(a, inFile, setup_)
                               : checkComponentsAsTheEngine(components, componentsInFile, inFile, a, setup_);
        !why.empty()) {
        platform::msgBox(why + "\r\nNothing written.", platform::Buttons::OK, "Warning");
        return false;
    }
    if (const std::string question = frontingQuestion(a, setup_);
        !question.empty() && platform::msgBox(question, platform::Buttons::YesNo, "Warning", platform::Icon::None, 2) !=
                                 platform::Answer::Yes)
        return false;
    // Nothing to add makes no file: a fit without one is a fit without additions.
    const bool written = writeSettingsFile(
        workingFolder_, kModelAdditionsFileName, "model additions",
        [&](const std::string& existing) {
            return updatedComponentAdditions(updatedModelAdditions(existing, inFile), componentsInFile);
        },
        true);
    if (written) emit componentsWritten();
    return written;
}

}  // namespace brinmol
