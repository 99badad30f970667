// The fitting window brinmol1: the fit set-up in boxes and two grids, "Start Fit", the reading
// of initial or final values, the grid editing, the profile sketches, the plot link requests
// and printing.
#pragma once

#include "brinmol/shared/fit_engine.h"
#include "brinmol/files/fit_setup.h"
#include "brinmol/layer_grid_editing.h"
#include "brinmol/files/method_settings_file.h"
#include "brinmol/shared/method_strip.h"
#include "platform/replace_check.h"

#include <QElapsedTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QProgressBar;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace platform {
class FlexGrid;
class PageCanvas;
class PictureBox;
}
namespace plotlink {
class PlotLinkClient;
}
namespace common {
class FitFolderLock;
}

namespace brinmol {

struct StartFitHooks;

// Lines of a text file sent to the printer one printer line each, the font made smaller when
// the widest line would run past the page's right edge.
void printFileLines(platform::PageCanvas& page, const std::vector<std::string>& lines);

// The program's versions: the caption reads "Fit Ref PV4 DV4".
inline constexpr int16_t kDataVersion = 4;
inline constexpr int kProgramVersion = 4;

class Brinmol1 : public QWidget, public LayerGridHost {
    Q_OBJECT
public:
    // The window as it loads: the working folder is the current directory the initialisation
    // call left; the fit parameter file there fills the window.
    Brinmol1(std::string workingFolder, std::unique_ptr<FitEngine> engine, QWidget* parent = nullptr);
    ~Brinmol1() override;

    const std::string& workingFolder() const { return workingFolder_; }

    // The window's boxes and grids as a set-up, and a set-up put into them.
    // Rebuilding the layer rows makes row 1, column 1 current; otherwise the cells of the rows
    // already there change in place and the current cell stays.
    FitSetup collectSetup() const;
    void applySetup(const FitSetup& setup, bool rebuildLayerRows = true);

    // The handlers, as the controls' events call them.
    void startFit();                 // Command1
    void readInitialValues();        // Option1
    void readFinalValues();          // Option2
    void reread();                   // Command2 "Relire"
    void printWindow();              // Command3
    void showInfo();                 // Command10
    void drawProfileSketch(int index);
    void drawProfileSketches();      // sketch 0 then sketch 1
    void applyLayerCount();          // Enter in Text16
    void fromPlot(int request);      // Command4 (1 curve), Command5 (2 lower k), Command6 (3 upper k)
    void showUncertainties();        // Command11: the uncertainties of the last fit, or why not
    void showMethodSettings();       // Command12: the settings of the methods past the step search
    void showPosterior();            // Command13: the posterior of the last sampling, or why not
    void stopMethod();               // Command14: the stop file that ends the running method
    void showModelAdditions();       // Command15: fronting, backgrounds, ranges, priors and ties
    // The Nb cells of the lines a leaflet of the model additions takes are greyed, their tip
    // naming the lipid's part and the Nb it gives; a line with solvent names it in its tip.
    void showComponentsInLayerGrid();
    void showSeries();               // Command16: the window of a measurement series
    void showJointFit();             // Command17: the window of a joint fit, on a folder chosen
    // A run's folder of a series made the working folder, its fit parameter file read into the
    // window (after the question when typed work would go); false when it was not.
    // `operation` names what asked for it in the question before typed values are replaced.
    bool openRunFolder(const std::string& folder, const std::string& operation);

    // The method "Method" chooses, and whether one runs on its worker thread now.
    FitMethod chosenMethod() const;
    bool methodRunning() const { return worker_.joinable(); }

    plotlink::PlotLinkClient& plotLink() { return *plotLink_; }

    LayerGridEditor& layerGridEditor() { return *editor_; }

signals:
    // A method's run has ended and its thread is joined.
    void methodFinished();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // LayerGridHost
    std::string layerCountText() const override;
    void setLayerCountText(const std::string& text) override;
    void setReplaceButton(bool enabled, const std::string& caption) override;
    void showReplaceButton(bool visible) override;
    void showCopyButton(bool visible) override;
    void showViewClipboardButton(bool visible) override;
    void processEvents() override;
    int windowLeftTwips() const override;
    int windowTopTwips() const override;

    void buildControls();
    void setUpRangeGrid();
    void setUpLayerGrid();
    void fixedAngleChosen();   // Option3 click
    void fixedWaveChosen();    // Option4 click
    void check1Changed();      // Check1 click
    // False: the user kept the typed work; `operation` names what replaces it in the question.
    bool readParameterFileIntoWindow(bool atLoad, const std::string& operation = "Initial values");
    // Before "Initial values" or "Final values" drops typed work no file holds: the question,
    // and the option shown before kept when the answer is No.
    bool replacingTypedWorkAgreed(const FitSetup& replacement, const std::string& operation, const std::string& path);
    void showValuesOption(bool finalValues);
    // "Start Fit" with a method past the step search: the call runs on a worker thread, the
    // window shows its progress until it ends.
    void startMethod(FitMethod method);
    // The working folder's mark for a fit about to start, or the refusal box (another program's
    // fit runs there) and nothing.
    std::unique_ptr<common::FitFolderLock> markFolderForFit();
    // The calculated curves and profiles the boxes name may be written (the output boxes' check).
    bool resultBoxesMayBeWritten();
    // What a fit start asks of the window: the busy label, events while it waits, the output boxes' check.
    StartFitHooks fitHooks();
    void showMethodProgress();       // Timer2 tick while a method runs
    void methodEnded();
    // Before the window goes: the running method is stopped and waited for, the window's events
    // still handled meanwhile.
    void waitForMethod();
    bool makeStopFile(std::string* error = nullptr);

    std::string workingFolder_;
    platform::OutputBoxGuard outputBoxes_;  // the files the engine writes, named by boxes
    std::unique_ptr<FitEngine> engine_;
    std::unique_ptr<GridView> layerView_;
    std::unique_ptr<GridView> rangeView_;
    std::unique_ptr<TextClipboard> clipboard_;
    std::unique_ptr<LayerGridEditor> editor_;
    plotlink::PlotLinkClient* plotLink_ = nullptr;
    bool sketchesDrawnOnce_ = false;
    FitSetup filed_;               // the set-up as last read from a file or written to one
    bool finalValuesShown_ = false;
    std::thread worker_;                 // the method running past the step search
    std::atomic<bool> workerDone_{false};
    std::atomic<double> workerSeconds_{0.0};  // the call's time, set by the worker as it ends
    FitMethod runningMethod_ = FitMethod::StepSearch;
    QElapsedTimer runClock_;
    bool stopFileMade_ = false;
    bool closeWhenEnded_ = false;   // a close came while a method ran: the window closes at its end
    bool destroying_ = false;
    std::unique_ptr<common::FitFolderLock> fitLock_;  // the working folder's mark while a method runs
    MethodStrip strip_;  // how far the running method has come

public:
    // Controls, by their own names.
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7, *Text8, *Text9, *Text10, *Text11,
        *Text12, *Text13, *Text14, *Text15, *Text16, *Text17, *Text18, *Text19, *Text20, *Text21;
    QLabel *Label5, *Label7, *Label8, *Label14;
    QLabel* Label22;  // a method's progress, then how it ended
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command7, *Command8,
        *Command9, *Command10, *Command11;
    QPushButton *Command12, *Command13, *Command14;  // Settings, Posterior, Stop
    QPushButton* Command15;                          // Model additions
    QPushButton* Command16;                          // Series
    QPushButton* Command17;                          // Joint fit
    QComboBox* Combo3;                               // Method
    QProgressBar* ProgressBar1;                      // a sampling's steps or an evolution's generations
    QTimer* Timer2;                                  // asks a running method's progress
    QCheckBox *Check1, *Check2, *Check3, *Check4, *Check5, *Check6, *Check7;
    QRadioButton *Option1, *Option2, *Option3, *Option4;
    QComboBox* Combo1;
    QGroupBox* Frame1;
    platform::FlexGrid *MSFlexGrid1, *MSFlexGrid2;
    platform::PictureBox* Picture1[2];
    QTimer* Timer1;
};

}  // namespace brinmol
