// The plot window "Plot ref": the current curve of the working record drawn alone in its
// picture, with linear or log y, wavelength or Q abscissa, automatic or typed limits, error
// bars, a cursor read-out, printing of the window and saving of the curve.
#pragma once

#include "platform/close_request.h"
#include "reduction/controls.h"
#include "reduction/plot_curve.h"
#include "reduction/working_record.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class PictureBox;
}

namespace reduction {

class Tovrel4 : public QWidget {
    Q_OBJECT
public:
    // `controls` gives the reduction window's values (angle, unit, "Norm."); `save` runs W.save
    // (Q false) or Q.save (Q true); `busy` tells that an operation of the reduction window runs.
    Tovrel4(WorkingRecord& record, std::function<ReductionControls()> controls, std::function<void(bool q)> save,
            std::function<bool()> busy);
    ~Tovrel4() override;

    QLabel* Label1;
    platform::PictureBox* Picture1;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text9, *Text10;
    QCheckBox *Check1, *Check2;
    QRadioButton *Option1, *Option2, *Option3, *Option4;
    QGroupBox* Frame1;
    QPushButton *Command1, *Command2, *Command3, *Command4;
    QLabel *Label3, *Label5, *Label8, *Label9;

    // The options as the controls hold them, and pushed into them.
    PlotWindowOptions options() const;
    SavedPlotOptions savedOptions() const;
    void applySavedOptions(const SavedPlotOptions& saved);
    // A producer's limits written into the boxes (pattern "0.000e+00") under auto scale.
    void writeProducerLimits();
    // A box the drawing reads ("Norm.", the angle under Q, typed limits) that is not one
    // number: its message is shown and true returned; nothing is then written or drawn.
    bool refusesTypedNumbers();

    void PlotCurve();
    void Replot();

    // Called when the window unloads (closes), after its options were copied.
    std::function<void(const SavedPlotOptions&)> unloaded;
    // Called when the window is asked to close while an operation of the reduction window runs
    // (its close box, the window manager also over a box of the operation, Qt's close of every
    // window); the close itself is refused then.
    std::function<void()> closeDuringOperation;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void onAutoScale();
    void onErrorBars();
    void onScale();
    void onAbscissa();
    void onLimitChanged();
    void onPrint();
    void onMouseMove(double x, double y);

    WorkingRecord& record_;
    std::function<ReductionControls()> controls_;
    std::function<void(bool)> save_;
    std::function<bool()> busy_;
    bool writingLimits_ = false;
    // Drawings under way (one may start from the events another lets run), and a close that
    // came meanwhile: the window closes once they end.
    int drawing_ = 0;
    bool closeAfterDrawing_ = false;
    // The window manager's close, heard also while a box of an operation blocks the window.
    platform::CloseRequestWatch closeWatch_{*this, [this] {
        if (busy_() && closeDuringOperation)
            closeDuringOperation();
    }};
};

}  // namespace reduction
