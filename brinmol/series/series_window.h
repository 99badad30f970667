// The window "Series" of the fitting program: a measurement series fitted run by run with one
// model. The runs (data files, a first file and a count, or an ORSO file), how each run starts,
// the method; Start and Stop with a strip of the runs done; the series table as runs end, failed
// runs in red; a plot of any value (or the reduced cost) against x; printable. A double click on
// a run opens its folder in the fitting window; "Fit again from here" fits the runs from it on.
#pragma once

#include "brinmol/shared/fit_engine.h"
#include "brinmol/files/series_file.h"
#include "brinmol/series/series_plot.h"
#include "platform/flex_grid.h"

#include <QWidget>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace common {
class FitFolderLock;
}

namespace brinmol {

// The series table's grid, which also tells of a double click on a cell.
class SeriesGrid : public platform::FlexGrid {
    Q_OBJECT
public:
    using platform::FlexGrid::FlexGrid;
signals:
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// What the series window asks of the fitting window.
struct SeriesHost {
    std::function<std::string()> workingFolder;             // the model folder's default
    std::function<bool()> fitRunning;                       // a method runs in the fitting window
    std::function<bool(const std::string&)> openRunFolder;  // the run's folder made the working folder
    // The Series window closes after it opened `runFolder`: the working folder goes back to
    // `userFolder`, the one it opened over, when it is still the run's.
    std::function<void(const std::string& runFolder, const std::string& userFolder)> leaveRunFolder;
};

class SeriesWindow : public QWidget {
    Q_OBJECT
public:
    SeriesWindow(FitEngine& engine, SeriesHost host, QWidget* parent = nullptr);
    ~SeriesWindow() override;

    // The handlers, as the controls call them.
    void startSeries();       // Command5 "Start"
    void stopSeries();        // Command6 "Stop"
    void fitAgainFromHere();  // Command7: from the run of the grid's current row on
    void openRun(int gridRow);  // a double click on a row of the grid
    void showTable();         // the series folder's table read again into the grid and the plot
    void printWindow();       // Command8

    bool running() const { return worker_.joinable(); }
    SeriesSettings collectSettings() const;
    const SeriesTable& table() const { return table_; }
    const SeriesPlot& plot() const { return plot_; }

signals:
    // A series' run has ended and its thread is joined.
    void seriesFinished();
    // The grid shows the series table as the file holds it now.
    void tableShown();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    std::string seriesFolder() const;  // the box's folder as a path; empty when none is typed
    void launch(const std::string& folder, std::unique_ptr<common::FitFolderLock> lock);
    void tick();  // Timer1: progress, the table when the file changed, the end
    void seriesEnded();
    void fillGrid();
    // The run after the table's last, whose row a full disk kept from the table, added to the
    // grid as failed; its number.
    int markUnwrittenRun();
    void drawPlot();
    bool makeStopFile(std::string* error = nullptr);
    void refuse(const std::string& text, const std::string& title = "Series");

    FitEngine& engine_;
    SeriesHost host_;
    SeriesTable table_;
    std::map<int, std::string> causes_;  // why each failed run failed, from the series listing
    SeriesPlot plot_;
    std::string tableFolder_;  // the series folder whose table the grid shows
    std::string baseFolder_;   // the fitting window's working folder as this window opened
    std::string openedRun_;    // the run folder a double click made the working folder
    std::string runningEntry_;
    std::thread worker_;
    std::atomic<bool> workerDone_{false};
    std::unique_ptr<common::FitFolderLock> lock_;
    bool stopFileMade_ = false;
    bool closeWhenEnded_ = false;
    // The table file as last shown (its time and size), so a changed file is read again.
    std::filesystem::file_time_type tableTime_{};
    std::uintmax_t tableSize_ = 0;
    bool tableSeen_ = false;

public:
    // Controls, by their own names.
    QLineEdit *Text1, *Text2;             // series folder, model folder
    QPushButton *Command1, *Command2;     // their "Choose..."
    QGroupBox* Frame1;                    // the runs
    QRadioButton *Option1, *Option2, *Option3;  // data files; first file and count; ORSO file
    QPlainTextEdit* Text3;                // the data files, one a line: "<file> [<x>]"
    QPushButton* Command3;                // "Choose files..."
    QLineEdit *Text4, *Text5, *Text6, *Text7;  // first file, count, ORSO file, x
    QPushButton* Command4;                // "Choose..." the ORSO file
    QComboBox *Combo1, *Combo2;           // start, method
    QCheckBox* Check1;                    // recentre
    QPushButton *Command5, *Command6;     // Start, Stop
    QProgressBar* ProgressBar1;           // runs done of all
    QLabel* Label1;                       // how the series goes, then how it ended
    SeriesGrid* MSFlexGrid1;              // the series table
    QComboBox* Combo3;                    // the value plotted
    QLabel* Picture1;                     // the plot
    QPushButton *Command7, *Command8, *Command9;  // Fit again from here, Print, Close
    QTimer* Timer1;
};

}  // namespace brinmol
