// The plot viewer's main window: the list of data sets and the settings of the current set
// (file, X and Y transforms, line style, colour, symbol, error bars), the buttons that add,
// suppress, plot and replot sets, and the start-up of the viewer.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <string>

#include "gandrix/core/data_set.h"
#include "gandrix/core/messages.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;

namespace platform {
class UpDown;
}

namespace gandrix {

class Form2;
class Form5;

// Messages of the viewer's core, shown in a modal box with an OK button and the program's title.
class BoxMessages : public Messages {
public:
    void show(const std::string& text) override;
};

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The load handling: the initialisation call, the lists, the graph window, the instance,
    // the default plot configuration and the file of the command line. False when the
    // initialisation call says the program is to end.
    bool start(const std::string& commandLine, const std::string& installFolder = {});

    ViewerState& state() { return state_; }
    Form2* form2() const { return form2_; }
    Form5* form5() const { return form5_; }
    bool secondInstance() const { return secondInstance_; }
    // The configuration file read at start-up: "gandri.par", or "gandra.par" in a second viewer.
    const std::string& defaultConfigName() const { return defaultConfig_; }

    // Writes the controls into the current set's record.
    void StoreSetSettings();
    // The set list: a click on position p shows set p + 1; selectSet does it from the program.
    void showSet(int position);
    void selectSet(int position);
    void AddSet();
    void SuppresSet();
    void SuppresAll();

    // Clears the graph window and raises the flags that make the next plot load limits and
    // draw axes.
    void ClearGraph();
    // "Replot all" of the main window: writes "gandri.par", clears when something is drawn,
    // plots every set.
    void ReplotAll();

    // The plot routines.
    void PlotThisSet();
    void PlotCurrentSet();
    void PlotSetFromGraph();
    // The file chooser's file becomes the current set's file and is plotted.
    void AddFileAndPlot(const std::string& chosenName);
    // True while a set is being loaded and drawn: a second load must wait.
    bool plotting() const { return plotting_; }

    // Plot configuration files in the working folder. False after a message.
    void ReadConfig(const std::string& name);
    bool WriteConfig(const std::string& name);
    std::array<std::string, 5>& configTitles() { return configTitles_; }

    // Keeps both windows disabled while an operation runs (nesting allowed).
    void beginBusy();
    void endBusy();

    // The file chooser window and the configurations window, when the program has them.
    void setChooser(QWidget* chooser) { chooser_ = chooser; }
    QWidget* chooser() const { return chooser_; }
    void hideChooser();
    int CloseChooser = 0;
    // "Find" and "Config files": what they open. Empty: nothing happens.
    std::function<void()> onFind;
    std::function<void()> onConfigFiles;
    // The second-viewer check: true when a first viewer is already running.
    std::function<bool()> firstViewerRunning;
    // Ends the program (both windows close).
    std::function<void()> endProgram;

    // Controls that the plot link and the graph window reach.
    QLineEdit* fileBox() const { return fnomtxt; }
    QLineEdit* linkItem() const { return Plnktxt; }
    QPushButton* sendButton() const { return Command3; }
    QTimer* linkTimer() const { return Timer1; }
    QTimer* focusTimer() const { return Timer2; }

protected:
    void closeEvent(QCloseEvent*) override;
    void changeEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildControls();
    void connectHandlers();
    void settingsEvent();
    void symbolSizeChanged();
    void fillLists();
    void readConfigTitles();
    bool plotBody(bool fillColour);
    void drawCurrentCurve();

    ViewerState state_;
    BoxMessages messages_;
    Form2* form2_ = nullptr;
    Form5* form5_ = nullptr;
    QWidget* chooser_ = nullptr;
    bool secondInstance_ = false;
    bool plotting_ = false;
    int busy_ = 0;
    std::string defaultConfig_ = "gandri.par";
    std::array<std::string, 5> configTitles_{"Config 1", "Config 2", "Config 3", "Config 4", "Config 5"};

    // Controls, named as the window names them.
    QListWidget* List1;
    QLabel* Fnumlab;
    QPushButton *Entcmd, *Command1, *Anncmd;
    QLabel* Label2;
    QLineEdit* fnomtxt;
    QPushButton *Command2, *Command5, *Command6, *Command7, *Command4, *Command3;
    QLineEdit* Plnktxt;
    QGroupBox *FrameX, *FrameY;
    QRadioButton *Axopt, *Akopt;
    QLabel *tetlab, *Label7, *Label5, *Label8, *Label9;
    QLineEdit *tettxt, *fmulxtxt, *decxtxt, *Text3, *Text4;
    QCheckBox* Chklgx;
    QLabel *Label4, *Label6, *Label10, *Label11;
    QLineEdit *fmulytxt, *decytxt, *Text2, *Text5;
    QCheckBox *Chklgy, *Chkyxp;
    QLabel *Drawlab, *Label1, *Symblab, *Label3;
    QComboBox *Drawlbo, *Combo2, *Combo1;
    QLineEdit* Text1;
    platform::UpDown* UpDown1;
    QCheckBox* berchk;
    QTimer *Timer1, *Timer2;
};

}  // namespace gandrix
