// The plot viewer's graph window: the graph box the sets are drawn in, the legend grid, the
// extents box, the cursor read-out, the axis limit and graduation boxes with "Auto scales",
// the title for the printed page and the Print, Clear graph and Replot all buttons.
#pragma once

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <string>

#include "gandrix/core/drawing.h"
#include "gandrix/core/limit_boxes.h"
#include "gandrix/core/plot_set.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace platform {
class FlexGrid;
class PictureBox;
}  // namespace platform

namespace gandrix {

class Form1;
struct DataSet;
struct SetPoints;
struct AxisLimits;
struct SetExtents;

// The drag format of a file dragged from the viewer's file chooser: the file's full name.
inline const char* const ChooserDragFormat = "application/x-gandrix-chooser-file";

// A button that takes files dropped from the file manager.
class DropButton : public QPushButton {
    Q_OBJECT
public:
    explicit DropButton(QWidget* parent = nullptr);

signals:
    void filesDropped(const QStringList& files);

protected:
    void dragEnterEvent(QDragEnterEvent*) override;
    void dropEvent(QDropEvent*) override;
};

class Form2 : public QWidget, public LimitBoxes {
    Q_OBJECT
public:
    explicit Form2(Form1* main);

    // Clear graph: erases the window's printed labels, the graph box and the extents box,
    // blanks the first lines of the legend and raises LimitsNeeded, GraphClear and AxesNeeded.
    void clearGraph();
    // Replot all of the graph window.
    void replotAll();

    // The plot routines' common body: the current set loaded and what to show of it, computed
    // for this window's graph box; then shown (the legend's colour cell only when fillColour).
    PlotOutcome computePlot(Messages& messages);
    void showPlot(const PlotOutcome& outcome, bool fillColour);
    void paint(const Drawing& drawing);

    // A file dropped from the file manager onto the graph box (0), "Clear graph" (1) or
    // "Replot all" (2).
    void dropFile(const QStringList& files, int target);

    // The limit boxes as the loading of a set sees them.
    bool autoScales() const override;
    void setAutoScales(bool checked) override;
    std::string text(LimitBox box) const override;
    void setText(LimitBox box, const std::string& text) override;

    platform::PictureBox* graphBox() const { return graphe; }
    platform::PictureBox* windowSurface() const { return surface_; }
    platform::FlexGrid* legend() const { return MSFlexGrid1; }
    // The graph box size the resize rule last gave (twips).
    int keptWidth() const { return keptWidth_; }
    int keptHeight() const { return keptHeight_; }
    // Applies the resize rule for a client area of the given size in twips.
    void resizeRule(double clientWidthTwips, double clientHeightTwips);

    // Printing: what "Print" and "Print  a draft" do. Empty: nothing happens.
    std::function<void(bool draft)> onPrint;

signals:
    // Every point reply a click in the graph makes (also written into the link item).
    void pointReplied(const QString& reply);

protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    void buildControls();
    void connectHandlers();
    QLineEdit* box(LimitBox b) const;
    void graphMouseMove(double x, double y);
    void graphMouseDown(double x, double y);
    void stepRule(QLineEdit* minBox, QLineEdit* maxBox, QLineEdit* stepBox);

    Form1* main_;
    int keptWidth_ = 0, keptHeight_ = 0;

    platform::PictureBox* surface_;
    platform::FlexGrid* MSFlexGrid1;
    platform::PictureBox *Curspic, *graphe, *Cmaxpic;
    QPushButton *Timpcmd, *Bricmd;
    DropButton *effcmd, *Ttrcmd;
    QLineEdit* Tittxt;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    QLineEdit *Xmintxt, *Xmaxtxt, *Ymintxt, *Ymaxtxt, *xgr0txt, *xgritxt, *ygr0txt, *ygritxt;
    QCheckBox* Maxchk;
};

}  // namespace gandrix
