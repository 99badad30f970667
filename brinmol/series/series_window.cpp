#include "brinmol/series/series_window.h"

#include "brinmol/shared/start_fit.h"
#include "common/file_io.h"
#include "common/fit_folder_lock.h"
#include "platform/calculator_window.h"
#include "platform/folder_dialog.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/trim.h"
#include "platform/twips.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace brinmol {

namespace {

using platform::bytesOf;
using platform::makeControl;
using platform::shown;

const QColor kFailed(200, 0, 0);

// The plot's picture, in pixels.
constexpr int kPlotWidth = 466, kPlotHeight = 373;

}  // namespace

void SeriesGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    platform::FlexGrid::mouseDoubleClickEvent(e);
    emit DblClick();
}

SeriesWindow::SeriesWindow(FitEngine& engine, SeriesHost host, QWidget* parent)
    : QWidget(parent, Qt::Window), engine_(engine), host_(std::move(host))
{
    setObjectName("Series");
    setWindowTitle("Series");
    platform::setFormFont(this);
    auto label = [this](QWidget* in, const char* name, const char* caption, int l, int t, int w) {
        return makeControl<QLabel>(in, name, QString::fromUtf8(caption), l, t + 30, w, 270);
    };
    auto text = [](QWidget* in, const char* name, int l, int t, int w) {
        return makeControl<QLineEdit>(in, name, QString(), l, t, w, 300);
    };

    label(this, "Label3", "Series folder :", 120, 120, 1400);
    Text1 = text(this, "Text1", 1550, 120, 3600);
    Command1 = makeControl<QPushButton>(this, "Command1", "Choose...", 5250, 105, 1000, 330);
    label(this, "Label4", "Model folder :", 120, 480, 1400);
    Text2 = text(this, "Text2", 1550, 480, 3600);
    baseFolder_ = host_.workingFolder ? host_.workingFolder() : platform::currentDirectory();
    Text2->setText(shown(baseFolder_));
    Command2 = makeControl<QPushButton>(this, "Command2", "Choose...", 5250, 465, 1000, 330);

    Frame1 = makeControl<QGroupBox>(this, "Frame1", 120, 870, 6130, 3000);
    Frame1->setTitle("Runs");
    Option1 = makeControl<QRadioButton>(Frame1, "Option1", "Data files", 120, 300, 1700, 300);
    Command3 = makeControl<QPushButton>(Frame1, "Command3", "Choose files...", 1900, 285, 1500, 330);
    Text3 = makeControl<QPlainTextEdit>(Frame1, "Text3", 120, 660, 5880, 1080);
    Text3->setPlaceholderText("One run a line: data file, then its x when not the run's number");
    Option2 = makeControl<QRadioButton>(Frame1, "Option2", "First file :", 120, 1830, 1400, 300);
    Text4 = text(Frame1, "Text4", 1550, 1830, 2700);
    label(Frame1, "Label5", "Count :", 4350, 1830, 700);
    Text5 = text(Frame1, "Text5", 5100, 1830, 900);
    Option3 = makeControl<QRadioButton>(Frame1, "Option3", "ORSO file :", 120, 2220, 1400, 300);
    Text6 = text(Frame1, "Text6", 1550, 2220, 3300);
    Command4 = makeControl<QPushButton>(Frame1, "Command4", "Choose...", 4950, 2205, 1050, 330);
    label(Frame1, "Label6", "x :", 120, 2610, 1400);
    Text7 = text(Frame1, "Text7", 1550, 2610, 1500);
    Text7->setText("run");
    label(Frame1, "Label7", "run, or an ORSO header entry", 3150, 2610, 2850);
    auto* runs = new QButtonGroup(this);
    for (QRadioButton* o : {Option1, Option2, Option3}) runs->addButton(o);
    Option1->setChecked(true);

    label(this, "Label8", "Start :", 120, 3990, 700);
    Combo1 = makeControl<QComboBox>(this, "Combo1", 850, 3975, 2000, 330);
    Combo1->addItems({"previous run", "model"});
    Check1 = makeControl<QCheckBox>(this, "Check1", "Recentre bounds", 3000, 3990, 2000, 300);
    label(this, "Label9", "Method :", 120, 4380, 800);
    Combo2 = makeControl<QComboBox>(this, "Combo2", 950, 4365, 2600, 330);
    for (size_t m = 1; m < methodCaptions().size(); ++m) Combo2->addItem(shown(methodCaptions()[m]));
    Command5 = makeControl<QPushButton>(this, "Command5", "Start", 120, 4780, 1200, 400);
    Command6 = makeControl<QPushButton>(this, "Command6", "Stop", 1400, 4780, 1200, 400);
    Command6->setEnabled(false);
    ProgressBar1 = makeControl<QProgressBar>(this, "ProgressBar1", 2700, 4815, 3550, 330);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setFormat("%v of %m runs");
    ProgressBar1->setTextVisible(false);  // until a series runs
    Label1 = makeControl<QLabel>(this, "Label1", QString(), 120, 5280, 6130, 300);

    // Under both: the table, its runs' buttons under the plot.
    Command7 = makeControl<QPushButton>(this, "Command7", "Fit again from here", 120, 6250, 2200, 400);
    label(this, "Label2", "A double click on a run opens its folder in the fitting window.", 2450, 6280, 7000);
    MSFlexGrid1 = makeControl<SeriesGrid>(this, "MSFlexGrid1", 120, 6750, 13260, 3000);
    MSFlexGrid1->setFixedCols(0);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setFixedRows(1);

    label(this, "Label10", "Plot :", 6400, 120, 700);
    Combo3 = makeControl<QComboBox>(this, "Combo3", 7100, 105, 2800, 330);
    Picture1 = makeControl<QLabel>(this, "Picture1", 6400, 520, kPlotWidth * platform::kTwipsPerPixel,
                                   kPlotHeight * platform::kTwipsPerPixel);
    Command8 = makeControl<QPushButton>(this, "Command8", "Print", 10880, 9870, 1200, 400);
    Command9 = makeControl<QPushButton>(this, "Command9", "Close", 12180, 9870, 1200, 400);
    resize(13500 / platform::kTwipsPerPixel, 10400 / platform::kTwipsPerPixel);
    drawPlot();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(200);

    connect(Command1, &QPushButton::clicked, this, [this] {
        const std::optional<std::string> folder = platform::folderDialog(this, {"Series folder", seriesFolder()});
        if (!folder) return;
        Text1->setText(shown(*folder));
        showTable();
    });
    connect(Text1, &QLineEdit::editingFinished, this, [this] {
        if (!running() && seriesFolder() != tableFolder_) showTable();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        const std::optional<std::string> folder = platform::folderDialog(this, {"Model folder", bytesOf(Text2->text())});
        if (folder) Text2->setText(shown(*folder));
    });
    connect(Command3, &QPushButton::clicked, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(this, "Data files of the series");
        if (files.isEmpty()) return;
        QStringList names;
        for (const QString& file : files) names << shown(seriesDataName(bytesOf(file), seriesFolder()));
        Text3->setPlainText(names.join("\n"));
        Option1->setChecked(true);
    });
    connect(Command4, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "ORSO file of the series", QString(),
                                                          "ORSO files (*.ort);;All files (*)");
        if (file.isEmpty()) return;
        Text6->setText(shown(seriesDataName(bytesOf(file), seriesFolder())));
        Option3->setChecked(true);
    });
    connect(Command5, &QPushButton::clicked, this, [this] { startSeries(); });
    connect(Command6, &QPushButton::clicked, this, [this] { stopSeries(); });
    connect(Command7, &QPushButton::clicked, this, [this] { fitAgainFromHere(); });
    connect(Command8, &QPushButton::clicked, this, [this] { printWindow(); });
    connect(Command9, &QPushButton::clicked, this, [this] { close(); });
    connect(Combo3, &QComboBox::currentIndexChanged, this, [this] { drawPlot(); });
    connect(MSFlexGrid1, &SeriesGrid::DblClick, this, [this] { openRun(MSFlexGrid1->row()); });
    connect(Timer1, &QTimer::timeout, this, [this] { tick(); });
}

SeriesWindow::~SeriesWindow()
{
    // The controls go after this window's part of the object: a box losing its focus as they go
    // calls no handler of it.
    for (QObject* control : findChildren<QObject*>()) control->disconnect(this);
    if (!running()) return;
    // The series ends after the runs under way; the window waits for it.
    makeStopFile();
    worker_.join();
}

void SeriesWindow::closeEvent(QCloseEvent* e)
{
    if (running()) {
        makeStopFile();
        closeWhenEnded_ = true;
        Command6->setEnabled(false);
        Label1->setText("Stopping after the runs under way; the window closes at the end");
        e->ignore();
        return;
    }
    // A run's folder opened from here is left with the window: the next step works in the
    // user's folder again, not in the run's.
    if (!openedRun_.empty() && host_.leaveRunFolder) host_.leaveRunFolder(openedRun_, baseFolder_);
    openedRun_.clear();
    QWidget::closeEvent(e);
}

std::string SeriesWindow::seriesFolder() const
{
    // A relative name lies in the fitting window's working folder as the window opened, whatever
    // folder is current or a run's folder opened since.
    const std::string typed = platform::trimBlanksAndTabs(bytesOf(Text1->text()));
    if (typed.empty()) return {};
    return std::filesystem::path(common::pathInFolder(baseFolder_, typed)).lexically_normal().string();
}

SeriesSettings SeriesWindow::collectSettings() const
{
    SeriesSettings s;
    s.modelFolder = bytesOf(Text2->text());
    s.runs = Option2->isChecked() ? SeriesRuns::FirstAndCount : Option3->isChecked() ? SeriesRuns::Orso : SeriesRuns::Files;
    s.files = runsOfLines(bytesOf(Text3->toPlainText()));
    s.firstFile = bytesOf(Text4->text());
    s.count = bytesOf(Text5->text());
    s.orsoFile = bytesOf(Text6->text());
    s.x = bytesOf(Text7->text());
    s.startFromModel = Combo1->currentIndex() == 1;
    s.recentre = Check1->isChecked();
    s.method = static_cast<FitMethod>(Combo2->currentIndex() + 1);
    return s;
}

void SeriesWindow::refuse(const std::string& text, const std::string& title)
{
    platform::msgBox(text, platform::Buttons::OK, title);
}

void SeriesWindow::startSeries()
{
    if (running()) return;
    if (host_.fitRunning && host_.fitRunning()) {
        refuse("A fit runs in the fitting window or the Joint fit window: the series starts when it has ended.", "Warning");
        return;
    }
    const SeriesSettings settings = collectSettings();
    const std::string absolute = seriesFolder();
    if (std::string why = checkSeriesSettings(settings); !why.empty()) return refuse(why, "Warning");
    if (std::string why = checkSeriesFolders(absolute, settings.modelFolder); !why.empty()) return refuse(why, "Warning");
    std::error_code error;
    std::filesystem::create_directories(absolute, error);
    if (error) return refuse("The series folder cannot be made:\r\n" + absolute + "\r\n" + error.message(), "Warning");
    const std::string entry = methodEntryPoint(settings.method);
    if (std::string why = engine_.findMethod(entry); !why.empty())
        return refuse("The series cannot run: the engine library has no entry point " + entry +
                          ".\r\nThe library is older than this program, or missing:\r\n" + why,
                      "Warning");
    auto lock = std::make_unique<common::FitFolderLock>(absolute);
    if (!lock->held()) return refuse("A fit is running in " + absolute + " from another window.\r\nSeries not started.", "Warning");
    // A table of an earlier series goes only when the user says so.
    SeriesTable earlier;
    if (readSeriesTable(absolute, earlier).empty() && !earlier.rows.empty() &&
        platform::msgBox("The series folder holds the table of a series fitted before (" +
                             std::to_string(earlier.rows.size()) + " runs):\r\n" +
                             platform::joinPath(absolute, kSeriesTableFileName) +
                             "\r\nStart fits every run again and replaces it. Go on?",
                         platform::Buttons::YesNo, "Series") != platform::Answer::Yes)
        return;
    const std::string path = platform::joinPath(absolute, kSeriesFileName);
    std::string why;
    if (!common::replaceFile(path, formatSeriesFile(settings), &why))
        return refuse("The series file cannot be written:\r\n" + path + "\r\n" + why, "Warning");
    // A new series: the grid waits for the table the engine writes for it.
    table_ = SeriesTable{};
    tableFolder_ = absolute;
    fillGrid();
    std::error_code statError;
    const std::string tablePath = platform::joinPath(absolute, kSeriesTableFileName);
    tableSeen_ = std::filesystem::exists(tablePath, statError);
    if (tableSeen_) {
        tableTime_ = std::filesystem::last_write_time(tablePath, statError);
        tableSize_ = std::filesystem::file_size(tablePath, statError);
    }
    runningEntry_ = entry;
    launch(absolute, std::move(lock));
}

void SeriesWindow::fitAgainFromHere()
{
    if (running()) return;
    const int gridRow = MSFlexGrid1->row();
    if (gridRow < 1 || size_t(gridRow) > table_.rows.size())
        return refuse("Choose the run to fit again from: a row of the table.");
    if (host_.fitRunning && host_.fitRunning()) {
        refuse("A fit runs in the fitting window or the Joint fit window: the series starts when it has ended.", "Warning");
        return;
    }
    const int run = table_.rows[size_t(gridRow - 1)].run;
    const std::string path = platform::joinPath(tableFolder_, kSeriesFileName);
    std::string existing, why;
    if (!common::readWholeFile(path, existing, &why))
        return refuse("The series file cannot be read:\r\n" + path + "\r\n" + why, "Warning");
    // The method the file names, when it names one; the window's otherwise.
    const std::string entry = methodEntryPoint(seriesFileMethod(existing).value_or(collectSettings().method));
    if (std::string missing = engine_.findMethod(entry); !missing.empty())
        return refuse("The series cannot run: the engine library has no entry point " + entry +
                          ".\r\nThe library is older than this program, or missing:\r\n" + missing,
                      "Warning");
    auto lock = std::make_unique<common::FitFolderLock>(tableFolder_);
    if (!lock->held())
        return refuse("A fit is running in " + tableFolder_ + " from another window.\r\nSeries not started.", "Warning");
    if (!common::replaceFile(path, seriesFileFrom(existing, run), &why))
        return refuse("The series file cannot be written:\r\n" + path + "\r\n" + why, "Warning");
    runningEntry_ = entry;
    launch(tableFolder_, std::move(lock));
}

void SeriesWindow::launch(const std::string& folder, std::unique_ptr<common::FitFolderLock> lock)
{
    // A stop file left from an earlier series would end this one at its start.
    const std::string stopPath = platform::joinPath(folder, kStopFileName);
    std::error_code error;
    if (std::filesystem::is_regular_file(stopPath, error)) std::filesystem::remove(stopPath, error);
    if (!platform::changeDirectory(folder)) return refuse("The series folder cannot be made current:\r\n" + folder, "Warning");
    lock_ = std::move(lock);
    stopFileMade_ = false;
    closeWhenEnded_ = false;
    Command5->setEnabled(false);
    Command7->setEnabled(false);
    Command6->setEnabled(true);
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setTextVisible(true);
    Label1->setText("Series running");
    workerDone_ = false;
    worker_ = std::thread([this, entry = runningEntry_] {
        engine_.runMethod(entry);
        workerDone_ = true;
    });
    Timer1->start();
}

void SeriesWindow::tick()
{
    MethodProgress p;
    if (engine_.progress(p) && p.stepsTotal > 0) {
        ProgressBar1->setRange(0, int(std::min<long long>(p.stepsTotal, 1000000)));
        ProgressBar1->setValue(int(std::min(p.stepsDone, p.stepsTotal)));
    }
    const std::string tablePath = platform::joinPath(tableFolder_, kSeriesTableFileName);
    std::error_code error;
    const auto time = std::filesystem::last_write_time(tablePath, error);
    const auto size = error ? 0 : std::filesystem::file_size(tablePath, error);
    if (!error && (!tableSeen_ || time != tableTime_ || size != tableSize_)) showTable();
    if (workerDone_) seriesEnded();
}

void SeriesWindow::seriesEnded()
{
    if (!worker_.joinable()) return;
    Timer1->stop();
    worker_.join();
    lock_.reset();
    showTable();
    Command5->setEnabled(true);
    Command7->setEnabled(true);
    Command6->setEnabled(false);
    const std::string stopPath = platform::joinPath(tableFolder_, kStopFileName);
    std::error_code error;
    if (stopFileMade_ && std::filesystem::is_regular_file(stopPath, error)) std::filesystem::remove(stopPath, error);
    size_t failed = 0;
    for (const SeriesRow& row : table_.rows) failed += row.status == RunStatus::Failed ? 1 : 0;
    std::string end = "Series " + std::string(stopFileMade_ ? "stopped" : "ended") + ": " +
                      std::to_string(table_.rows.size()) + " runs in the table";
    if (failed) end += ", " + std::to_string(failed) + " failed (why: " + std::string(kSeriesListingFileName) + ")";
    // The runs done are the table's rows at the end (the last query may come before the last run).
    const int rows = int(table_.rows.size());
    if (ProgressBar1->maximum() < rows) ProgressBar1->setRange(0, std::max(rows, 1));
    ProgressBar1->setValue(rows);
    Label1->setText(shown(end));
    emit seriesFinished();
    if (closeWhenEnded_) {
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    const std::string last = lastListingLine(tableFolder_);
    // A listing that does not end as a series ends, or none, on a full disk: the disk's doing.
    // The run after the table's last is marked: its row could not be written.
    const bool unwritten = last.rfind("Series ended: cannot write ", 0) == 0;
    const long long free = freeSpaceQuery() ? freeSpaceQuery()(tableFolder_) : -1;
    if ((!seriesEndLine(last) || unwritten) && free >= 0 && free < kFullDiskBytes) {
        const int run = markUnwrittenRun();
        Label1->setText(shown("Series ended on a full disk at run " + std::to_string(run) + ": " +
                              std::to_string(table_.rows.size() - 1) + " runs in the table"));
        refuse("The disk holding " + tableFolder_ + " is full: the series could not write its files whole, and run " +
                   std::to_string(run) + " has no row. What it wrote is kept.\r\nThe series listing:\r\n" +
                   platform::joinPath(tableFolder_, kSeriesListingFileName),
               "Warning");
        return;
    }
    // The table kept, the series refused (a model changed since its rows, a fit in its model
    // folder) or ended on a file it could not write: the listing's last line says why.
    if (!table_.rows.empty() && !stopFileMade_ && !last.empty() && (!seriesEndLine(last) || unwritten)) {
        refuse(std::string(unwritten ? "The series ended before its last run." : "The series was not fitted.") +
                   "\r\nThe engine's last line:\r\n" + last + "\r\nThe series listing:\r\n" +
                   platform::joinPath(tableFolder_, kSeriesListingFileName),
               "Warning");
        return;
    }
    // Nothing fitted, nothing stopped: the engine refused the series; its listing says why.
    if (table_.rows.empty() && !stopFileMade_) {
        const std::string listing = platform::joinPath(tableFolder_, kSeriesListingFileName);
        refuse("The series ended without a run in its table." +
                   (last.empty() ? std::string() : "\r\nThe engine's last line:\r\n" + last) +
                   "\r\nThe series listing:\r\n" + listing,
               "Warning");
    }
}

bool SeriesWindow::makeStopFile(std::string* error)
{
    if (stopFileMade_) return true;
    if (!common::replaceFile(platform::joinPath(tableFolder_, kStopFileName), "stop\r\n", error)) return false;
    stopFileMade_ = true;
    return true;
}

void SeriesWindow::stopSeries()
{
    if (!running()) return;
    std::string error;
    if (!makeStopFile(&error))
        return refuse("The stop file cannot be written:\r\n" + platform::joinPath(tableFolder_, kStopFileName) + "\r\n" + error,
                      "Warning");
    Command6->setEnabled(false);
    Label1->setText("Series stopping after the runs under way");
}

void SeriesWindow::showTable()
{
    if (!running()) tableFolder_ = seriesFolder();
    if (tableFolder_.empty()) {
        table_ = SeriesTable{};
        fillGrid();
        emit tableShown();
        return;
    }
    const std::string path = platform::joinPath(tableFolder_, kSeriesTableFileName);
    std::error_code error;
    tableSeen_ = std::filesystem::exists(path, error);
    tableTime_ = std::filesystem::last_write_time(path, error);
    tableSize_ = error ? 0 : std::filesystem::file_size(path, error);
    std::string why;
    if (tableSeen_) why = readSeriesTable(tableFolder_, table_);
    else table_ = SeriesTable{};
    std::string listing;
    causes_.clear();
    if (common::readWholeFile(platform::joinPath(tableFolder_, kSeriesListingFileName), listing))
        causes_ = failedRunCauses(listing);
    fillGrid();
    emit tableShown();
    // A damaged table is said once, when the series is not running (the engine rewrites it whole).
    if (!why.empty() && !running()) refuse(why, "Warning");
}

int SeriesWindow::markUnwrittenRun()
{
    int run = 1;
    for (const SeriesRow& row : table_.rows) run = std::max(run, row.run + 1);
    SeriesRow marked;
    marked.run = run;
    marked.status = RunStatus::Failed;
    marked.cells.assign(std::max<size_t>(table_.header.size(), 4), std::string());
    marked.cells[0] = std::to_string(run);
    marked.cells[3] = "failed";
    marked.values.assign(table_.valueNames.size(), std::nullopt);
    marked.sigmas.assign(table_.valueNames.size(), std::nullopt);
    table_.rows.push_back(marked);
    causes_[run] = "the disk is full: its row could not be written";
    fillGrid();
    return run;
}

void SeriesWindow::fillGrid()
{
    platform::FlexGrid& g = *MSFlexGrid1;
    const int cols = std::max<int>(int(table_.header.size()), 1);
    g.setFixedRows(0);
    g.setRows(0);
    g.setCols(cols);
    g.setRows(int(table_.rows.size()) + 1);
    g.setFixedRows(1);
    for (int c = 0; c < cols; ++c) {
        const std::string header = c < int(table_.header.size()) ? table_.header[size_t(c)] : std::string();
        g.setTextMatrix(0, c, header);
        const int widths[] = {500, 900, 1500, 800, 900};  // run, x, data, status, iterations; then 1400
        // Wide enough for its header ("sigma_background_1"), which a narrower column cuts off.
        const int headerTwips = (g.horizontalHeader()->fontMetrics().horizontalAdvance(shown(header)) + 16) * platform::kTwipsPerPixel;
        g.setColWidth(c, std::max(c < 5 ? widths[c] : 1400, headerTwips));
    }
    for (size_t r = 0; r < table_.rows.size(); ++r)
        for (size_t c = 0; c < table_.rows[r].cells.size(); ++c) g.setTextMatrix(int(r) + 1, int(c), table_.rows[r].cells[c]);
    // Failed runs in red, every cell of the row, which tells why as its tooltip.
    for (size_t r = 0; r < table_.rows.size(); ++r) {
        if (table_.rows[r].status != RunStatus::Failed) continue;
        const auto cause = causes_.find(table_.rows[r].run);
        const QString why = shown("Run " + std::to_string(table_.rows[r].run) + " failed" +
                                  (cause == causes_.end() ? std::string(" (why: the series listing)") : ": " + cause->second));
        for (int c = 0; c < g.columnCount(); ++c)
            if (QTableWidgetItem* cell = g.item(int(r), c)) {
                cell->setForeground(kFailed);
                cell->setToolTip(why);
            }
    }
    // The plot's choices: the values, then the reduced cost; the value chosen stays chosen.
    const QString chosen = Combo3->currentText();
    QStringList names;
    for (const std::string& name : table_.valueNames) names << shown(name);
    names << "reduced cost";
    QStringList present;
    for (int i = 0; i < Combo3->count(); ++i) present << Combo3->itemText(i);
    if (present != names) {
        const QSignalBlocker quiet(Combo3);
        Combo3->clear();
        Combo3->addItems(names);
        // A table that had no value yet chose the reduced cost only for want of one.
        Combo3->setCurrentIndex(present.size() <= 1 ? 0 : std::max(int(names.indexOf(chosen)), 0));
    }
    drawPlot();
}

void SeriesWindow::drawPlot()
{
    const int index = Combo3->currentIndex();
    const int value = index < 0 || index >= int(table_.valueNames.size()) ? -1 : index;
    const std::string x = platform::trimBlanksAndTabs(bytesOf(Text7->text()));
    plot_ = seriesPlot(table_, value, x.empty() ? "run" : x);
    Picture1->setPixmap(QPixmap::fromImage(seriesPlotImage(plot_, kPlotWidth, kPlotHeight)));
}

void SeriesWindow::openRun(int gridRow)
{
    if (gridRow < 1 || size_t(gridRow) > table_.rows.size()) return;
    const std::string folder = runFolder(tableFolder_, table_.rows[size_t(gridRow - 1)].run);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return refuse("The folder of run " + std::to_string(table_.rows[size_t(gridRow - 1)].run) + " is not there:\r\n" + folder);
    if (host_.openRunFolder && host_.openRunFolder(folder)) openedRun_ = folder;
}

void SeriesWindow::printWindow() { platform::printWindow(*this); }

}  // namespace brinmol
