// The reduction window "Bin->ASCII PV2 DV6": every input of a reduction in its controls, the
// beam boxes with their View and Edit buttons, the repeat controls and the log; start-up from
// the reduction parameter file and exit writing it back.
#pragma once

#include "reduction/curve_output.h"
#include "reduction/parameter_file.h"
#include "reduction/reduction_context.h"
#include "reduction/tovrel4.h"

#include "platform/close_request.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QMimeData;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace reduction {

class Tovrel5;
class Tovrel2;
class Saturation;

constexpr std::int16_t kDataVersion = 6;

// A beam box: several lines, entries separated by CR LF; dropped files are appended, each path
// followed by CR LF; other dropped data is ignored.
class BeamBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit BeamBox(QWidget* parent = nullptr);
    // The text with CR LF line ends, as bytes.
    std::string text() const;
    void setText(const std::string& bytes);
    // What a drop of these files does.
    void dropFiles(const QStringList& paths);
    // A drop of any data: the local files of a file list appended; anything else ignored.
    // False when nothing was taken.
    bool drop(const QMimeData* data);
    std::function<bool()> refuseDrops;

signals:
    // The text changed (typed, dropped or set), only when it differs from before.
    void changed();

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    std::string last_;
};

// A tab label: a label that acts on a click.
class TabLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class Tovrel1 : public QWidget,
                public ReductionView,
                public OutputNameDialog,
                public SlotChooser {
    Q_OBJECT
public:
    explicit Tovrel1(const std::string& workingFolder, QWidget* parent = nullptr);
    ~Tovrel1() override;

    // Controls, named as the window names them.
    QLineEdit* Text8;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command10;
    TabLabel *titre1, *titre2, *titre3;
    QFrame *cadre1, *cadre2, *cadre3;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7, *Text9, *Text10, *Text11, *Text12, *Text13,
        *Text18, *Text19, *Text21, *Text22, *Text23, *DiscChopDist, *RefRep, *RefStep, *RefStepDeg;
    QRadioButton *Option1, *Option2;
    QGroupBox* Frame4;   // "Gravity correction on :"
    QCheckBox *Check1, *Check2, *Check3, *Check4, *Check5, *Check6, *Check7, *Check8, *Check9, *AllInOne,
        *SumIntFiles;
    QPushButton* Command13;
    QLabel *Label14, *Label23;
    BeamBox *Text14, *Text15, *Text16, *Text17, *Text20;
    QPushButton *Command6, *Command7, *Command8, *Command9, *Command11, *Command12, *Command14, *Command15,
        *Command16, *Command17, *CalcInt, *CalcRef;
    QPlainTextEdit* Text24;

    WorkingRecord record;
    // The plot window, created hidden when it does not exist.
    Tovrel4* plotWindow();
    Tovrel4* existingPlotWindow() const { return plot_; }

    // Ends the program after the exit sequence (tests replace it).
    std::function<void()> endProgram;
    // Tests see the modal windows instead of their event loop: the listing (then closed), the
    // chooser (the slot chosen, 0 for "Cancel") and the count-rate window (then closed).
    std::function<void(Tovrel5&)> listingHook;
    std::function<int(Tovrel2&)> chooserHook;
    std::function<void(Saturation&)> saturationHook;

    bool busy() const { return busy_ > 0; }
    // The values the reduction reads, from the controls.
    ReductionControls controls() const;
    // The lines printed on the window (the footprint factors).
    const std::vector<std::string>& printedLines() const { return printed_; }

    // ReductionView
    void showBox(const ReductionBox& box) override;
    bool askYesNo(const ReductionBox& box) override;
    void appendLog(const std::string& line) override;
    void setChannelWidth(const std::string& text) override;
    void showChannelWidthMismatch() override;
    void setRunning(bool visible) override;
    void setMaxUsefulWave(const std::string& text) override;
    void setMinUsefulWave(const std::string& text) override;
    void setReadOut(const std::string& text) override;
    void processEvents() override;
    void setWaitCursor(bool wait) override;
    void printFactor(const std::string& text) override;
    // OutputNameDialog
    std::optional<std::string> chooseOutputName(const std::string& proposal, const std::string& folder) override;
    // SlotChooser
    std::optional<int> chooseSlot(const std::array<std::string, 5>& firstLines) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void connectHandlers();
    void startUp();
    void closeRequested();
    void plotCloseRequested();
    void clickTab(int n);
    void onCheck1();
    void onCheck2();
    void onCheck3();
    void onBeamBoxChanged(int code);
    void calc();
    void view(BeamBox* box, const char* caption, const char* title, int code);
    void editBeam(BeamBox* box, const char* caption, const char* title);
    void editReflectivity();
    void showListing(const std::string& title, const std::string& readOut);
    void save(CurveMode mode, bool reduceFirst);
    void repeat(RepeatKind kind);
    void readConfig();
    void saveConfig();
    void changeSaturation();
    void readParameters();
    void writeParameters();
    bool applyParameter(ParamItem item, const ParamValue& value);
    ParameterSet parameters() const;
    // Runs `work` unless an operation already runs; nothing else starts meanwhile.
    void guarded(const std::function<void()>& work);

    QPointer<Tovrel4> plot_;
    ReductionControls controls_;
    ReductionContext ctx_{record, controls_, *this};
    RepeatControls repeatControls_;
    RepeatState repeatState_;
    std::string listingReadOut_;
    std::vector<std::string> printed_;
    int busy_ = 0;
    bool ending_ = false;
    // A close that came while an operation ran: the window closes once it has ended.
    bool closeAfterWork_ = false;
    // The same for the plot window alone.
    bool closePlotAfterWork_ = false;
    // The window manager's close, heard also while a box of an operation blocks the window.
    platform::CloseRequestWatch closeWatch_{*this, [this] { closeRequested(); }};
};

}  // namespace reduction
