#include "brinmol/joint/joint_window.h"

#include "brinmol/method_settings/method_settings_dialog.h"
#include "brinmol/posterior/posterior_window.h"
#include "brinmol/uncertainties/uncertainty_window.h"
#include "common/file_io.h"
#include "common/fit_folder_lock.h"
#include "platform/flex_grid.h"
#include "platform/folder_dialog.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/printer.h"
#include "platform/system.h"
#include "platform/trim.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>

namespace brinmol {

namespace {

using platform::bytesOf;
using platform::makeControl;
using platform::shown;

// The plot's picture, in pixels.
constexpr int kPlotWidth = 466, kPlotHeight = 573;

}  // namespace

JointWindow::JointWindow(FitEngine& engine, JointHost host, QWidget* parent)
    : QWidget(parent, Qt::Window), engine_(engine), host_(std::move(host))
{
    setObjectName("JointFit");
    setWindowTitle("Joint fit");
    platform::setFormFont(this);
    auto label = [this](const char* name, const char* caption, int l, int t, int w) {
        return makeControl<QLabel>(this, name, QString::fromUtf8(caption), l, t + 30, w, 270);
    };
    auto button = [this](const char* name, const char* caption, int l, int t, int w) {
        return makeControl<QPushButton>(this, name, caption, l, t, w, 360);
    };

    label("Label2", "Joint folder :", 120, 120, 1300);
    Text1 = makeControl<QLineEdit>(this, "Text1", 1450, 120, 3900, 300);
    Command1 = button("Command1", "Choose...", 5450, 100, 1050);
    label("Label3", "Members :", 120, 500, 2000);
    MSFlexGrid1 = makeControl<platform::FlexGrid>(this, "MSFlexGrid1", 120, 820, 6380, 1700);
    MSFlexGrid1->setFixedCols(0);
    Command2 = button("Command2", "Add...", 120, 2600, 1000);
    Command3 = button("Command3", "Remove", 1200, 2600, 1000);
    Command4 = button("Command4", "New member from the current model", 2300, 2600, 3400);
    label("Label4", "Weight of the chosen member :", 120, 3050, 2600);
    Text2 = makeControl<QLineEdit>(this, "Text2", 2750, 3050, 900, 300);
    label("Label5", "Fitted values by member, each with its link group :", 120, 3460, 6380);
    MSFlexGrid2 = makeControl<platform::FlexGrid>(this, "MSFlexGrid2", 120, 3780, 6380, 2900);
    Command5 = button("Command5", "Link", 120, 6760, 1000);
    Command6 = button("Command6", "Unlink", 1200, 6760, 1000);
    Command7 = button("Command7", "Share across members", 2300, 6760, 2400);

    label("Label6", "Method :", 120, 7270, 800);
    Combo1 = makeControl<QComboBox>(this, "Combo1", 950, 7250, 2600, 330);
    for (size_t m = 1; m < methodCaptions().size(); ++m) Combo1->addItem(shown(methodCaptions()[m]));
    Command8 = button("Command8", "Settings", 3650, 7240, 1100);
    Command9 = makeControl<QPushButton>(this, "Command9", "Start", 120, 7700, 1200, 400);
    Command10 = makeControl<QPushButton>(this, "Command10", "Stop", 1400, 7700, 1200, 400);
    Command10->setEnabled(false);
    ProgressBar1 = makeControl<QProgressBar>(this, "ProgressBar1", 2700, 7735, 3800, 330);
    ProgressBar1->hide();
    Label1 = makeControl<QLabel>(this, "Label1", QString(), 120, 8180, 6380, 300);
    Command11 = button("Command11", "Final values", 120, 8600, 1500);
    Command12 = button("Command12", "Uncertainties", 1700, 8600, 1500);
    Command13 = button("Command13", "Posterior", 3280, 8600, 1300);

    Picture1 = makeControl<QLabel>(this, "Picture1", 6700, 120, kPlotWidth * platform::kTwipsPerPixel,
                                   kPlotHeight * platform::kTwipsPerPixel);
    Command14 = makeControl<QPushButton>(this, "Command14", "Print", 11100, 8800, 1200, 400);
    Command15 = makeControl<QPushButton>(this, "Command15", "Close", 12400, 8800, 1200, 400);
    resize(13750 / platform::kTwipsPerPixel, 9350 / platform::kTwipsPerPixel);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(200);

    fillMemberGrid();
    fillValueGrid();
    drawPlot();

    connect(Command1, &QPushButton::clicked, this, [this] { chooseJointFolder(); });
    connect(Text1, &QLineEdit::editingFinished, this, [this] {
        const std::string typed = platform::trimBlanksAndTabs(bytesOf(Text1->text()));
        if (!running() && !typed.empty() && common::pathInFolder(baseFolder(), typed) != jointFolder_)
            openJointFolder(typed);
    });
    connect(Command2, &QPushButton::clicked, this, [this] { addMember(); });
    connect(Command3, &QPushButton::clicked, this, [this] { removeMember(); });
    connect(Command4, &QPushButton::clicked, this, [this] { newMemberFromModel(); });
    connect(Text2, &QLineEdit::editingFinished, this, [this] { setWeight(); });
    connect(MSFlexGrid1, &platform::FlexGrid::SelChange, this, [this] {
        const int row = MSFlexGrid1->row();
        Text2->setText(row >= 1 && size_t(row) <= setup_.members.size()
                           ? shown(memberWeight(setup_, setup_.members[size_t(row - 1)]))
                           : QString());
    });
    connect(Command5, &QPushButton::clicked, this, [this] { linkSelected(); });
    connect(Command6, &QPushButton::clicked, this, [this] { unlinkSelected(); });
    connect(Command7, &QPushButton::clicked, this, [this] { shareSelected(); });
    connect(Command8, &QPushButton::clicked, this, [this] { showSettings(); });
    connect(Command9, &QPushButton::clicked, this, [this] { startFit(); });
    connect(Command10, &QPushButton::clicked, this, [this] { stopFit(); });
    connect(Command11, &QPushButton::clicked, this, [this] { finalValues(); });
    connect(Command12, &QPushButton::clicked, this, [this] { showUncertainties(); });
    connect(Command13, &QPushButton::clicked, this, [this] { showPosterior(); });
    connect(Command14, &QPushButton::clicked, this, [this] { printWindow(); });
    connect(Command15, &QPushButton::clicked, this, [this] { close(); });
    connect(Timer1, &QTimer::timeout, this, [this] { tick(); });
}

JointWindow::~JointWindow()
{
    // The controls go after this window's part of the object: a box losing its focus as they go
    // calls no handler of it.
    for (QObject* control : findChildren<QObject*>()) control->disconnect(this);
    if (!running()) return;
    // The method ends at its next look at the stop file, with its best values; the window waits.
    makeStopFile();
    worker_.join();
}

void JointWindow::closeEvent(QCloseEvent* e)
{
    if (running()) {
        makeStopFile();
        closeWhenEnded_ = true;
        Command10->setEnabled(false);
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void JointWindow::refuse(const std::string& text, const std::string& title)
{
    platform::msgBox(text, platform::Buttons::OK, title);
}

// ---------------------------------------------------------------------------------------------
// The joint folder and its members

std::string JointWindow::baseFolder() const
{
    // Not the current directory, which the last fit made its own folder.
    return host_.workingFolder ? host_.workingFolder() : platform::currentDirectory();
}

bool JointWindow::openJointFolder(const std::string& folder)
{
    const std::string absolute = common::pathInFolder(baseFolder(), folder);
    std::error_code error;
    if (!std::filesystem::is_directory(absolute, error)) {
        refuse("The joint folder is not there:\r\n" + absolute, "Warning");
        return false;
    }
    if (std::filesystem::exists(platform::joinPath(absolute, kFitParameterFileName), error)) {
        refuse("The folder " + absolute + " holds a fit parameter file " + kFitParameterFileName +
                   ": it is a model folder, not a joint folder.\r\nChoose an empty folder, or one that holds " +
                   kJointFileName + ".",
               "Warning");
        return false;
    }
    JointSetup read;
    const std::string why = readJointFolder(absolute, read);
    jointFolder_ = absolute;
    setup_ = read;
    Text1->setText(shown(absolute));
    readMembers();
    if (!why.empty()) refuse(why + "\r\nThe lines read so far are shown.", "Warning");
    return true;
}

void JointWindow::chooseJointFolder()
{
    if (running()) return;
    const std::optional<std::string> folder =
        platform::folderDialog(this, {"Joint folder", jointFolder_.empty() ? host_.workingFolder ? host_.workingFolder() : std::string() : jointFolder_});
    if (folder) openJointFolder(*folder);
}

void JointWindow::readMembers()
{
    members_.clear();
    for (const std::string& m : setup_.members) members_.push_back(readJointMember(jointFolder_, m));
    valueNames_ = jointValueNames(members_);
    fillMemberGrid();
    fillValueGrid();
    drawPlot();
}

void JointWindow::fillMemberGrid()
{
    platform::FlexGrid& g = *MSFlexGrid1;
    const int row = g.row();
    g.setFixedRows(0);
    g.setRows(0);
    g.setCols(5);
    g.setRows(int(members_.size()) + 1);
    g.setFixedRows(1);
    const char* heads[] = {"Member", "Data file", "Points", "Reduced cost", "Weight"};
    const int widths[] = {1100, 2500, 700, 1200, 700};
    for (int c = 0; c < 5; ++c) {
        g.setTextMatrix(0, c, heads[c]);
        g.setColWidth(c, widths[c]);
    }
    for (size_t i = 0; i < members_.size(); ++i) {
        const JointMember& m = members_[i];
        const int r = int(i) + 1;
        g.setTextMatrix(r, 0, m.name);
        g.setTextMatrix(r, 1, m.problem.empty() ? m.setup.dataFile1 : "(" + m.problem + ")");
        g.setTextMatrix(r, 2, m.points);
        g.setTextMatrix(r, 3, m.reducedCost);
        g.setTextMatrix(r, 4, memberWeight(setup_, m.name));
    }
    if (row >= 1 && row <= int(members_.size())) g.setRow(row);
}

void JointWindow::fillValueGrid()
{
    platform::FlexGrid& g = *MSFlexGrid2;
    g.setFixedRows(0);
    g.setFixedCols(0);
    g.setRows(0);
    g.setCols(int(members_.size()) + 1);
    g.setRows(int(valueNames_.size()) + 1);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setTextMatrix(0, 0, "Value");
    g.setColWidth(0, 1400);
    for (size_t c = 0; c < members_.size(); ++c) {
        g.setTextMatrix(0, int(c) + 1, members_[c].name);
        g.setColWidth(int(c) + 1, 1500);
    }
    for (size_t r = 0; r < valueNames_.size(); ++r) {
        g.setTextMatrix(int(r) + 1, 0, valueNames_[r]);
        for (size_t c = 0; c < members_.size(); ++c) {
            const JointMember& m = members_[c];
            const auto at = std::find(m.valueNames.begin(), m.valueNames.end(), valueNames_[r]);
            if (at == m.valueNames.end()) continue;
            const std::string value = platform::trimBlanks(m.valueTexts[size_t(at - m.valueNames.begin())]);
            const std::string group = groupLabel(setup_, {m.name, valueNames_[r]});
            g.setTextMatrix(int(r) + 1, int(c) + 1, group.empty() ? value : value + "  [" + group + "]");
        }
    }
}

void JointWindow::drawPlot()
{
    plot_ = jointPlot(members_);
    Picture1->setPixmap(QPixmap::fromImage(jointPlotImage(plot_, kPlotWidth, kPlotHeight)));
}

bool JointWindow::writeSetup(const JointSetup& changed)
{
    if (jointFolder_.empty()) {
        refuse("Choose the joint folder first.");
        return false;
    }
    if (std::string why = writeJointFolder(jointFolder_, changed); !why.empty()) {
        refuse(why, "Warning");
        return false;
    }
    setup_ = changed;
    return true;
}

int JointWindow::currentMember() const
{
    const int row = MSFlexGrid1->row();
    if (row >= 1 && size_t(row) <= setup_.members.size()) return row - 1;
    platform::msgBox("Choose a member: a row of the list.", platform::Buttons::OK, "Joint fit");
    return -1;
}

void JointWindow::addMember()
{
    if (running()) return;
    if (jointFolder_.empty()) return refuse("Choose the joint folder first.");
    const std::optional<std::string> chosen = platform::folderDialog(this, {"Member folder", jointFolder_});
    if (!chosen) return;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(common::pathInFolder(jointFolder_, *chosen), error);
    if (folder.parent_path() != fs::weakly_canonical(jointFolder_, error))
        return refuse("A member is a folder in the joint folder " + jointFolder_ + ":\r\n" + folder.string() +
                          " is not.",
                      "Warning");
    if (!fs::exists(folder / kFitParameterFileName, error))
        return refuse("The folder " + folder.string() + " holds no fit parameter file " + kFitParameterFileName +
                          ": a member is a model folder.",
                      "Warning");
    JointSetup changed = setup_;
    if (std::string why = brinmol::addMember(changed, folder.filename().string()); !why.empty()) return refuse(why, "Warning");
    if (!writeSetup(changed)) return;
    readMembers();
}

void JointWindow::removeMember()
{
    if (running()) return;
    const int index = currentMember();
    if (index < 0) return;
    JointSetup changed = setup_;
    brinmol::removeMember(changed, setup_.members[size_t(index)]);
    if (!writeSetup(changed)) return;
    readMembers();
}

void JointWindow::newMemberFromModel()
{
    if (running()) return;
    if (jointFolder_.empty()) return refuse("Choose the joint folder first.");
    const std::string name = platform::trimBlanksAndTabs(
        platform::inputBox("Name of the new member (its folder in the joint folder):", "Joint fit"));
    if (name.empty()) return;
    JointSetup changed = setup_;
    if (std::string why = brinmol::addMember(changed, name); !why.empty()) return refuse(why, "Warning");
    const FitSetup model = host_.currentSetup ? host_.currentSetup() : FitSetup{};
    const std::string modelFolder = host_.workingFolder ? host_.workingFolder() : std::string();
    if (std::string why = makeMemberFolder(jointFolder_, name, model, modelFolder); !why.empty()) return refuse(why, "Warning");
    if (!writeSetup(changed)) return;
    readMembers();
}

void JointWindow::setWeight()
{
    if (running() || !Text2->isModified()) return;
    Text2->setModified(false);
    const int row = MSFlexGrid1->row();
    if (row < 1 || size_t(row) > setup_.members.size()) return;
    const std::string member = setup_.members[size_t(row - 1)];
    JointSetup changed = setup_;
    const std::string typed = platform::trimBlanksAndTabs(bytesOf(Text2->text()));
    if (std::string why = setMemberWeight(changed, member, typed); !why.empty()) {
        Text2->setText(shown(memberWeight(setup_, member)));
        return refuse(why, "Warning");
    }
    if (!writeSetup(changed)) return;
    fillMemberGrid();
}

// ---------------------------------------------------------------------------------------------
// Links

std::vector<JointCell> JointWindow::selectedCells() const
{
    const platform::FlexGrid& g = *MSFlexGrid2;
    std::vector<JointCell> cells;
    const int r1 = std::min(g.row(), g.rowSel()), r2 = std::max(g.row(), g.rowSel());
    const int c1 = std::min(g.col(), g.colSel()), c2 = std::max(g.col(), g.colSel());
    for (int c = std::max(c1, 1); c <= c2 && size_t(c) <= members_.size(); ++c)
        for (int r = std::max(r1, 1); r <= r2 && size_t(r) <= valueNames_.size(); ++r) {
            const JointMember& m = members_[size_t(c - 1)];
            const std::string& name = valueNames_[size_t(r - 1)];
            if (std::find(m.valueNames.begin(), m.valueNames.end(), name) != m.valueNames.end())
                cells.push_back({m.name, name});
        }
    return cells;
}

void JointWindow::linkSelected()
{
    if (running()) return;
    JointSetup changed = setup_;
    if (std::string why = linkCells(changed, selectedCells()); !why.empty()) return refuse(why);
    if (writeSetup(changed)) fillValueGrid();
}

void JointWindow::unlinkSelected()
{
    if (running()) return;
    JointSetup changed = setup_;
    unlinkCells(changed, selectedCells());
    if (writeSetup(changed)) fillValueGrid();
}

void JointWindow::shareSelected()
{
    if (running()) return;
    JointSetup changed = setup_;
    if (std::string why = shareCells(changed, selectedCells()); !why.empty()) return refuse(why);
    if (writeSetup(changed)) fillValueGrid();
}

// ---------------------------------------------------------------------------------------------
// The fit

void JointWindow::showSettings()
{
    if (jointFolder_.empty()) return refuse("Choose the joint folder first.");
    if (auto* earlier = findChild<MethodSettingsDialog*>("MethodSettings", Qt::FindDirectChildrenOnly)) delete earlier;
    auto* dialog = new MethodSettingsDialog(jointFolder_, this);
    dialog->show();
}

void JointWindow::startFit()
{
    if (running()) return;
    if (host_.fitRunning && host_.fitRunning())
        return refuse("A fit runs in the fitting window: the joint fit starts when it has ended.", "Warning");
    if (jointFolder_.empty()) return refuse("Choose the joint folder first.");
    if (setup_.members.empty()) return refuse("A joint fit needs its members: add them first.");
    for (const JointMember& m : members_)
        if (!m.problem.empty()) return refuse("The member " + m.name + " cannot be fitted: " + m.problem, "Warning");
    const FitMethod method = static_cast<FitMethod>(Combo1->currentIndex() + 1);
    const std::string entry = methodEntryPoint(method);
    const std::string caption = methodCaptions()[size_t(method)];
    if (std::string why = engine_.findMethod(entry); !why.empty())
        return refuse("\"" + caption + "\" cannot run: the engine library has no entry point " + entry +
                          ".\r\nThe library is older than this program, or missing:\r\n" + why,
                      "Warning");
    auto lock = std::make_unique<common::FitFolderLock>(jointFolder_);
    if (!lock->held()) return refuse("A fit is running in " + jointFolder_ + " from another window.\r\nFit not started.", "Warning");
    // The joint file as the window shows it, and the status "0" the engine's end replaces.
    if (!writeSetup(setup_)) return;
    const std::string statusPath = platform::joinPath(jointFolder_, kFitStatusFileName);
    std::string why;
    if (!common::replaceFile(statusPath, "0\r\n", &why))
        return refuse("The fit status file cannot be written:\r\n" + statusPath + "\r\n" + why, "Warning");
    // A stop file left from an earlier run would end this one at its start.
    const std::string stopPath = platform::joinPath(jointFolder_, kStopFileName);
    std::error_code error;
    if (std::filesystem::is_regular_file(stopPath, error)) std::filesystem::remove(stopPath, error);
    if (!platform::changeDirectory(jointFolder_)) return refuse("The joint folder cannot be made current:\r\n" + jointFolder_, "Warning");

    lock_ = std::move(lock);
    runningMethod_ = method;
    strip_.start(method);
    stopFileMade_ = false;
    closeWhenEnded_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{Command1, Command2, Command3, Command4, Command5, Command6,
                                                      Command7, Command8, Command9, Combo1, Text1, Text2})
        w->setEnabled(false);
    Command10->setEnabled(true);
    ProgressBar1->setVisible(strip_.hasBar());
    ProgressBar1->setRange(0, 0);
    Label1->setText(shown(caption) + " running");
    runClock_.start();
    workerDone_ = false;
    worker_ = std::thread([this, entry] {
        engine_.runMethod(entry);
        workerSeconds_ = double(runClock_.nsecsElapsed()) * 1e-9;
        workerDone_ = true;
    });
    Timer1->start();
}

void JointWindow::tick()
{
    MethodProgress p;
    if (engine_.progress(p)) strip_.take(p);
    if (workerDone_) return fitEnded();
    const MethodStrip::View v = strip_.view(runClock_.elapsed() / 1000.0, stopFileMade_, closeWhenEnded_);
    if (v.bar) {
        ProgressBar1->setRange(0, v.barMaximum);
        ProgressBar1->setValue(v.barValue);
        ProgressBar1->setFormat(shown(v.barFormat));
    }
    Label1->setText(shown(v.text));
}

void JointWindow::fitEnded()
{
    if (!worker_.joinable()) return;
    Timer1->stop();
    worker_.join();
    lock_.reset();
    ProgressBar1->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{Command1, Command2, Command3, Command4, Command5, Command6,
                                                      Command7, Command8, Command9, Combo1, Text1, Text2})
        w->setEnabled(true);
    Command10->setEnabled(false);
    // The engine removes the stop file when it ends on it; one made as the run ended anyway goes.
    const std::string stopPath = platform::joinPath(jointFolder_, kStopFileName);
    std::error_code error;
    if (stopFileMade_ && std::filesystem::is_regular_file(stopPath, error)) std::filesystem::remove(stopPath, error);
    const StartFitOutcome outcome = fitOutcome(jointFolder_);
    Label1->setText(shown(methodEndText(methodCaptions()[size_t(runningMethod_)], workerSeconds_, stopFileMade_, outcome)));
    readMembers();
    emit jointFitFinished();
    if (closeWhenEnded_) {
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    if (!outcome.message.empty()) refuse(outcome.message, outcome.title);
}

bool JointWindow::makeStopFile(std::string* error)
{
    if (stopFileMade_) return true;
    if (!common::replaceFile(platform::joinPath(jointFolder_, kStopFileName), "stop\r\n", error)) return false;
    stopFileMade_ = true;
    return true;
}

void JointWindow::stopFit()
{
    if (!running()) return;
    std::string error;
    if (!makeStopFile(&error))
        return refuse("The stop file cannot be written:\r\n" + platform::joinPath(jointFolder_, kStopFileName) + "\r\n" + error,
                      "Warning");
    Command10->setEnabled(false);
    tick();
}

// ---------------------------------------------------------------------------------------------
// The results

void JointWindow::finalValues()
{
    if (running())
        return refuse("The joint fit is running: a member's final values can be read when it has ended.", "Final values");
    const int index = currentMember();
    if (index < 0) return;
    if (host_.loadFinalValues) host_.loadFinalValues(members_[size_t(index)].folder);
}

void JointWindow::showUncertainties()
{
    if (jointFolder_.empty()) return refuse("Choose the joint folder first.");
    UncertaintyFile file;
    if (std::string why = readCurrentUncertainties(jointFolder_, file); !why.empty()) return refuse(why, "Uncertainties");
    if (auto* earlier = findChild<UncertaintyWindow*>("Uncertainties", Qt::FindDirectChildrenOnly)) delete earlier;
    auto* window = new UncertaintyWindow(file, {}, this);
    window->show();
}

void JointWindow::showPosterior()
{
    if (jointFolder_.empty()) return refuse("Choose the joint folder first.");
    try {
        PosteriorChain chain;
        PosteriorSummary summary;
        const bool underWay = running() && runningMethod_ == FitMethod::PosteriorSampling;
        if (std::string why = readCurrentPosterior(jointFolder_, chain, summary, underWay); !why.empty())
            return refuse(why, "Posterior");
        if (auto* earlier = findChild<PosteriorWindow*>("Posterior", Qt::FindDirectChildrenOnly)) delete earlier;
        auto* window = new PosteriorWindow(chain, summary, {}, this);
        window->show();
    } catch (const std::bad_alloc&) {
        refuse("The posterior cannot be shown: the chain " + platform::joinPath(jointFolder_, kChainFileName) +
                   " needs more memory than there is.",
               "Posterior");
    }
}

void JointWindow::printWindow()
{
    try {
        std::unique_ptr<platform::PageCanvas> page = platform::openPrinter(this);
        if (!page) return;
        page->printLine("Joint fit: " + jointFolder_);
        for (const JointMember& m : members_)
            page->printLine("  " + m.name + "  " + m.setup.dataFile1 + "  weight " + memberWeight(setup_, m.name) +
                            (m.reducedCost.empty() ? std::string() : "  points " + m.points + "  reduced cost " + m.reducedCost));
        page->printImage(jointPlotImage(plot_, kPlotWidth * 2, kPlotHeight * 2), "Joint fit");
        page->endDoc();
    } catch (const std::exception& e) {
        platform::msgBox(e.what(), platform::Buttons::OK);
    }
}

}  // namespace brinmol
