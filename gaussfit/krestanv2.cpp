#include "gaussfit/krestanv2.h"

#include "common/file_io.h"
#include "common/numtext.h"
#include "gaussfit/fit_run.h"
#include "initialisation/front_end.h"
#include "platform/check_box.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/text_box.h"
#include "platform/twips.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace gaussfit {

namespace {

using platform::bytesOf;
using platform::makeControl;
using platform::shown;

void setText(QLineEdit* box, const std::string& text) { platform::setBoxText(box, shown(text)); }

using platform::checkValue;
using platform::setCheckValue;

// The rows of a list below its header.
std::vector<std::string> rowsBelowHeader(const QListWidget* list)
{
    std::vector<std::string> rows;
    for (int r = 1; r < list->count(); ++r) rows.push_back(bytesOf(list->item(r)->text()));
    return rows;
}

// The rows below the header replaced; a selected row goes with them and leaves no row selected.
void setRowsBelowHeader(QListWidget* list, const std::vector<std::string>& rows)
{
    const bool rowSelected = list->currentRow() > 0;
    while (list->count() > 1) delete list->takeItem(list->count() - 1);
    if (rowSelected) list->setCurrentRow(-1);
    for (const std::string& row : rows) list->addItem(shown(row));
}

}  // namespace

Krestanv2::Krestanv2(std::string workingFolder, std::string libraryPath, QWidget* parent)
    : QWidget(parent), library_("krestanf", std::move(libraryPath))
{
    setObjectName("krestanv2");
    endProgram = [] { QCoreApplication::exit(0); };
    platform::setFormFont(this);
    setWindowTitle(QString::fromStdString(lomvard::frontEndCaption("Fit Gaussien", kProgramVersion, kDataVersion)));
    buildControls();

    state_.repDepart = std::move(workingFolder);
    setText(Texte6, "1");
    Liste1->addItem("Position");
    Liste2->addItem("Hauteur");
    Liste3->addItem("Largeur (1/2H)");
    for (QListWidget* flags : {List1, List2, List3}) flags->addItem("F/L");
    adjustGaussians();
    readRequest(true);
    state_.parInit = initialValuesOf(collectValues());
    shownValues_ = collectValues();
}

Krestanv2::~Krestanv2() = default;

void Krestanv2::buildControls()
{
    resize(9200 / platform::kTwipsPerPixel, 4600 / platform::kTwipsPerPixel);
    auto label = [](QWidget* parent, const char* name, const char* caption, int l, int t, int w) {
        return makeControl<QLabel>(parent, name, QString::fromUtf8(caption), l, t + 30, w, 270);
    };
    auto text = [](QWidget* parent, const char* name, int l, int t, int w) {
        return makeControl<QLineEdit>(parent, name, l, t, w, 300);
    };

    Text2 = makeControl<QLabel>(this, "Text2",
                                QString::fromUtf8("Fit d'un spectre expérimental, ou une partie, par un bruit de fond "
                                                  "linéaire et jusqu'à 5 gaussiennes"),
                                120, 120, 8900, 300);
    Etiquette1 = label(this, "Etiquette1", "Fichier à fitter :", 120, 560, 1500);
    Texte1 = text(this, "Texte1", 1700, 560, 3900);
    Etiquette10 = label(this, "Etiquette10", "Résultat dans:", 120, 960, 1500);
    Texte7 = text(this, "Texte7", 1700, 960, 3900);
    Etiquette6 = label(this, "Etiquette6", "Fit de:", 5900, 560, 900);
    Texte4 = text(this, "Texte4", 6850, 560, 1200);
    Etiquette7 = label(this, "Etiquette7", "jusqu'à :", 5900, 960, 900);
    Texte5 = text(this, "Texte5", 6850, 960, 1200);

    Frame1 = makeControl<QGroupBox>(this, "Frame1", 120, 1400, 5480, 750);
    Frame1->setTitle("Background: a+b*x");
    Etiquette4 = label(Frame1, "Etiquette4", "a=", 150, 320, 300);
    Texte2 = text(Frame1, "Texte2", 450, 320, 1300);
    Check2 = makeControl<QCheckBox>(Frame1, "Check2", "Fixe", 1850, 320, 800, 300);
    Etiquette5 = label(Frame1, "Etiquette5", "b=", 2800, 320, 300);
    Texte3 = text(Frame1, "Texte3", 3100, 320, 1300);
    Check3 = makeControl<QCheckBox>(Frame1, "Check3", "Fixe", 4500, 320, 800, 300);
    platform::plainOnClick(Check2);
    platform::plainOnClick(Check3);

    Etiquette8 = label(this, "Etiquette8", "Nb de gaussiennes:", 5900, 1700, 1700);
    Texte6 = text(this, "Texte6", 7650, 1700, 600);

    const int listTop = 2350, listHeight = 1500;
    Liste1 = makeControl<QListWidget>(this, "Liste1", 120, listTop, 1400, listHeight);
    List1 = makeControl<QListWidget>(this, "List1", 1540, listTop, 450, listHeight);
    Liste2 = makeControl<QListWidget>(this, "Liste2", 2110, listTop, 1400, listHeight);
    List2 = makeControl<QListWidget>(this, "List2", 3530, listTop, 450, listHeight);
    Liste3 = makeControl<QListWidget>(this, "Liste3", 4100, listTop, 1400, listHeight);
    List3 = makeControl<QListWidget>(this, "List3", 5520, listTop, 450, listHeight);

    Cadre1 = makeControl<QGroupBox>(this, "Cadre1", 6250, 2300, 2750, 950);
    Option2 = makeControl<QRadioButton>(Cadre1, "Option2", "Valeurs finales", 150, 170, 2400, 300);
    Option1 = makeControl<QRadioButton>(Cadre1, "Option1", "Valeurs initiales", 150, 550, 2400, 300);
    auto* options = new QButtonGroup(this);
    options->addButton(Option2);
    options->addButton(Option1);
    Option2->setChecked(true);

    Commande2 = makeControl<QPushButton>(this, "Commande2", "Fit", 6250, 3400, 1250, 450);
    Command1 = makeControl<QPushButton>(this, "Command1", "Exit", 7750, 3400, 1250, 450);
    Etiquette2 = makeControl<QLabel>(this, "Etiquette2", "Fit en cours", 6250, 4000, 2750, 350);
    Etiquette2->setAlignment(Qt::AlignCenter);
    QFont busyFont = Etiquette2->font();
    busyFont.setBold(true);
    Etiquette2->setFont(busyFont);
    Etiquette2->hide();
    Label1 = makeControl<QLabel>(this, "Label1", QString::fromUtf8("(Résultats détaillés dans ") + kReportFileName + ")", 120,
                                 4000, 5800, 300);

    setText(Texte1, "c:\\data\\tv4525.03");
    setText(Texte7, "c:\\data\\tv4525.04");
    setText(Texte4, "0.0");
    setText(Texte5, "25.0");
    setText(Texte2, "0.0");
    setText(Texte3, "0.0");
    setText(Texte6, "0");

    connect(Commande2, &QPushButton::clicked, this, [this] { fit(); });
    connect(Command1, &QPushButton::clicked, this, [this] { exitProgram(); });
    connect(Option1, &QRadioButton::clicked, this, [this] { initialValuesClicked(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { finalValuesClicked(); });
    connect(Texte6, &QLineEdit::returnPressed, this, [this] { adjustGaussians(); });
    for (QListWidget* list : {List1, List2, List3})
        connect(list, &QListWidget::itemClicked, this,
                [this, list](QListWidgetItem* item) { flagListClicked(list, list->row(item)); });
    for (QListWidget* list : {Liste1, Liste2, Liste3})
        connect(list, &QListWidget::itemClicked, this,
                [this, list](QListWidgetItem* item) { valueListClicked(list, list->row(item)); });
}

// ---------------------------------------------------------------------------------------------
// Values

RequestValues Krestanv2::collectValues() const
{
    RequestValues v;
    v.dataFile = bytesOf(Texte1->text());
    v.resultFile = bytesOf(Texte7->text());
    v.lower = bytesOf(Texte4->text());
    v.upper = bytesOf(Texte5->text());
    v.a = bytesOf(Texte2->text());
    v.aFixed = checkValue(Check2);
    v.b = bytesOf(Texte3->text());
    v.bFixed = checkValue(Check3);
    v.count = bytesOf(Texte6->text());
    const QListWidget* lists[kListCount] = {Liste1, List1, Liste2, List2, Liste3, List3};
    for (int l = 0; l < kListCount; ++l) v.lists[static_cast<std::size_t>(l)] = rowsBelowHeader(lists[l]);
    return v;
}

void Krestanv2::applyValues(const RequestValues& v)
{
    setText(Texte1, v.dataFile);
    setText(Texte7, v.resultFile);
    setText(Texte4, v.lower);
    setText(Texte5, v.upper);
    setText(Texte2, v.a);
    setCheckValue(Check2, v.aFixed);
    setText(Texte3, v.b);
    setCheckValue(Check3, v.bFixed);
    setText(Texte6, v.count);
    QListWidget* lists[kListCount] = {Liste1, List1, Liste2, List2, Liste3, List3};
    for (int l = 0; l < kListCount; ++l) setRowsBelowHeader(lists[l], v.lists[static_cast<std::size_t>(l)]);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void Krestanv2::readRequest(bool tellFailure)
{
    const std::string path = platform::joinPath(state_.repDepart, kRequestFileName);
    RequestValues values = collectValues();
    std::string bytes;
    const bool present = common::readWholeFile(path, bytes);
    ReadBack read;
    if (present) {
        read = readRequestFile(bytes, Option2->isChecked(), values);
        applyValues(values);
    }
    if (tellFailure && !read.complete)
        platform::msgBox(unreadRequestMessage(path, read, !present), platform::Buttons::OK);
}

void Krestanv2::fit()
{
    FitHooks hooks;
    hooks.showBusy = [this](bool on) {
        Etiquette2->setVisible(on);
        if (on) Etiquette2->repaint();
    };
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    hooks.makeCurrent = [](const std::string& folder) { return platform::changeDirectory(folder); };
    hooks.mayWriteResult = [this](const std::string& result) {
        const std::string& folder = state_.repDepart;
        return resultBox_.mayWrite("Texte7", result, common::pathInFolder(folder, result),
                                   {platform::joinPath(folder, "krestanv.cnf"), platform::joinPath(folder, kRequestFileName),
                                    platform::joinPath(folder, kReportFileName)});
    };
    RequestValues values = collectValues();
    const FitRun run = runFit(values, state_.parInit, Option2->isChecked(), state_.repDepart, library_, hooks);
    applyValues(values);
    // What was written is no longer typed work that a switch of the options could lose.
    if (run.written) shownValues_ = collectValues();
    if (!run.message.empty()) platform::msgBox(run.message, platform::Buttons::OK);
}

bool Krestanv2::mayReplaceTypedValues(const RequestValues& next, bool initial)
{
    const std::vector<std::string> dropped = droppedTypedBoxes(collectValues(), shownValues_, next);
    if (dropped.empty() ||
        platform::msgBox(dropQuestion(dropped, initial), platform::Buttons::YesNo) == platform::Answer::Yes)
        return true;
    // Refused: the option of the values shown stays selected.
    (finalShown_ ? Option2 : Option1)->setChecked(true);
    return false;
}

void Krestanv2::exitProgram()
{
    QCoreApplication::processEvents();
    endProgram();
}

void Krestanv2::initialValuesClicked()
{
    const RequestValues now = collectValues();
    const RequestValues values = withInitialValues(now, state_.parInit);
    if (!mayReplaceTypedValues(values, true)) return;
    applyValues(values);
    finalShown_ = false;
    shownValues_ = shownAfterSwitch(now, shownValues_, values);
}

void Krestanv2::finalValuesClicked()
{
    QCoreApplication::processEvents();
    // LitParametres with "Valeurs finales": what the file gives, as far as it can be read.
    const RequestValues now = collectValues();
    RequestValues values = now;
    std::string bytes;
    if (common::readWholeFile(platform::joinPath(state_.repDepart, kRequestFileName), bytes))
        readRequestFile(bytes, true, values);
    if (!mayReplaceTypedValues(values, false)) return;
    applyValues(values);
    finalShown_ = true;
    shownValues_ = shownAfterSwitch(now, shownValues_, values);
}

void Krestanv2::adjustGaussians()
{
    RequestValues values = collectValues();
    // A count that is not one whole number changes nothing: the Gaussians typed stay.
    if (std::string why = countRefusal(values); !why.empty()) {
        platform::msgBox(why, platform::Buttons::OK);
        return;
    }
    gaussfit::adjustGaussians(values);
    applyValues(values);
}

void Krestanv2::flagListClicked(QListWidget* list, int row)
{
    if (row < 1 || row >= list->count()) return;
    QListWidgetItem* item = list->item(row);
    item->setText(item->text() == "F" ? "L" : "F");
}

void Krestanv2::valueListClicked(QListWidget* list, int row)
{
    if (row < 1 || row >= list->count()) return;
    const char* prompt = list == Liste1 ? "X :" : list == Liste2 ? "H :" : "L :";
    const char* title = list == Liste1   ? "Position de la gaussienne"
                        : list == Liste2 ? "Hauteur de la gaussienne"
                                         : "Largeur de la gaussienne";
    const GaussianList values = list == Liste1 ? Positions : list == Liste2 ? Heights : Widths;
    QListWidgetItem* item = list->item(row);
    std::string answer = bytesOf(item->text());
    for (;;) {
        answer = platform::inputBox(prompt, title, answer, 500, 2000);
        if (answer.empty()) return;
        const std::string why = valueRefusal(values, row, answer);
        if (why.empty()) break;
        // Asked again with what was typed.
        platform::msgBox(why, platform::Buttons::OK);
    }
    item->setText(shown(answer));
}

void Krestanv2::closeEvent(QCloseEvent* e)
{
    e->accept();
    endProgram();
}

}  // namespace gaussfit
