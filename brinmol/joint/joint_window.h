// The window "Joint fit" of the fitting program: several data sets of one sample (contrasts)
// fitted as one problem in a joint folder. The members (folder, data file, points, reduced cost
// of the last fit, weight) with Add, Remove and "New member from the current model"; a grid of
// the fitted values by member, each with its link group, and "Link", "Unlink" and "Share across
// members" for the selected cells; the method, its settings, Start and Stop with the progress
// strip; "Final values" of a member in the fitting window, the joint uncertainties and
// posterior; a plot of every member's data and curve a decade apart with the residuals, printable.
#pragma once

#include "brinmol/shared/fit_engine.h"
#include "brinmol/files/fit_setup.h"
#include "brinmol/files/joint_file.h"
#include "brinmol/joint/joint_plot.h"
#include "brinmol/shared/method_strip.h"

#include <QElapsedTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace common {
class FitFolderLock;
}
namespace platform {
class FlexGrid;
}

namespace brinmol {

// What the joint window asks of the fitting window.
struct JointHost {
    std::function<std::string()> workingFolder;  // the model folder of the window
    std::function<FitSetup()> currentSetup;      // the window's model as its boxes and grids hold it
    std::function<bool()> fitRunning;            // a method runs in the fitting window
    // A member's folder made the working folder and its last fit's values shown; false when not.
    std::function<bool(const std::string&)> loadFinalValues;
};

class JointWindow : public QWidget {
    Q_OBJECT
public:
    JointWindow(FitEngine& engine, JointHost host, QWidget* parent = nullptr);
    ~JointWindow() override;

    // The handlers, as the controls call them.
    bool openJointFolder(const std::string& folder);  // the folder's joint file and members shown
    void chooseJointFolder();   // Command1
    void addMember();           // Command2: a sub-folder of the joint folder
    void removeMember();        // Command3: the member of the list's current row
    void newMemberFromModel();  // Command4
    void setWeight();           // Text2, as it is left
    void linkSelected();        // Command5
    void unlinkSelected();      // Command6
    void shareSelected();       // Command7
    void showSettings();        // Command8
    void startFit();            // Command9
    void stopFit();             // Command10
    void finalValues();         // Command11: the member of the list's current row
    void showUncertainties();   // Command12
    void showPosterior();       // Command13
    void printWindow();         // Command14

    bool running() const { return worker_.joinable(); }
    const std::string& jointFolder() const { return jointFolder_; }
    const JointSetup& setup() const { return setup_; }
    const std::vector<JointMember>& members() const { return members_; }
    const JointPlot& plot() const { return plot_; }
    // The value names of the grid's rows, from row 1.
    const std::vector<std::string>& valueNames() const { return valueNames_; }

signals:
    // A joint fit has ended, its thread joined and the members read again.
    void jointFitFinished();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void refuse(const std::string& text, const std::string& title = "Joint fit");
    std::string baseFolder() const;  // where a relative joint folder lies: the fitting window's working folder
    void readMembers();  // the members' folders read again, the list, grid and plot filled
    void fillMemberGrid();
    void fillValueGrid();
    void drawPlot();
    bool writeSetup(const JointSetup& changed);  // the joint file written; the window shows it
    std::vector<JointCell> selectedCells() const;
    int currentMember() const;  // the list's current member, or -1 (the user told)
    void tick();  // Timer1: progress, the end
    void fitEnded();
    bool makeStopFile(std::string* error = nullptr);

    FitEngine& engine_;
    JointHost host_;
    std::string jointFolder_;
    JointSetup setup_;
    std::vector<JointMember> members_;
    std::vector<std::string> valueNames_;
    JointPlot plot_;
    MethodStrip strip_;
    FitMethod runningMethod_ = FitMethod::LeastSquares;
    QElapsedTimer runClock_;
    std::thread worker_;
    std::atomic<bool> workerDone_{false};
    std::atomic<double> workerSeconds_{0.0};
    std::unique_ptr<common::FitFolderLock> lock_;
    bool stopFileMade_ = false;
    bool closeWhenEnded_ = false;

public:
    // Controls, by their own names.
    QLineEdit* Text1;                          // the joint folder
    QPushButton* Command1;                     // its "Choose..."
    platform::FlexGrid* MSFlexGrid1;           // the members
    QPushButton *Command2, *Command3, *Command4;  // Add..., Remove, New member from the current model
    QLineEdit* Text2;                          // the weight of the list's current member
    platform::FlexGrid* MSFlexGrid2;           // the fitted values by member
    QPushButton *Command5, *Command6, *Command7;  // Link, Unlink, Share across members
    QComboBox* Combo1;                         // the method
    QPushButton *Command8, *Command9, *Command10;  // Settings, Start, Stop
    QProgressBar* ProgressBar1;                // a sampling's steps or an evolution's generations
    QLabel* Label1;                            // how the fit goes, then how it ended
    QPushButton *Command11, *Command12, *Command13;  // Final values, Uncertainties, Posterior
    QLabel* Picture1;                          // the plot
    QPushButton *Command14, *Command15;        // Print, Close
    QTimer* Timer1;
};

}  // namespace brinmol
