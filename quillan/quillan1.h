// The simulation window Quillan1: beam settings, the curve file to write, the title, the layer
// count and the layer table, the depth profile, "CalcRef" and "Print parameters".
#pragma once

#include "platform/grid_view.h"
#include "platform/library_loader.h"
#include "platform/replace_check.h"
#include "quillan/layer_table.h"
#include "quillan/layer_table_editing.h"
#include "quillan/simulation_file.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class FlexGrid;
class PageCanvas;
class PictureBox;
}  // namespace platform

namespace quillan {

class Quillan4;
class Quillan5;

// The caption reads "Simulate reflectivity curves PV2 DV2".
inline constexpr int16_t kDataVersion = 2;
inline constexpr int kProgramVersion = 2;

class Quillan1 : public QWidget, public LayerTableHost {
    Q_OBJECT
public:
    // The window as it loads over the working folder the initialisation call left current:
    // the simulation parameter file there fills it. `libraryPath`: the calculation library to
    // load instead of libvostane.so beside the program (tests).
    explicit Quillan1(std::string workingFolder, std::string libraryPath = {}, QWidget* parent = nullptr);
    ~Quillan1() override;

    const std::string& workingFolder() const { return workingFolder_; }

    // The boxes and the layer table as one state, and a state put into them.
    SimulationState collectState() const;
    void applyState(const SimulationState& state);

    // Handlers, as the controls' events call them.
    void calcRef();                                 // Command1
    void printParameters();                         // Command2
    void printParameters(platform::PageCanvas& page);
    // Start, Click of Picture1; false, with the message shown, when the count box or a cell the
    // profile uses holds no number (the previous drawing then stays).
    bool drawProfile();
    void adjustLayerRows();                         // Enter in Texte8
    void option1Clicked();
    void option2Clicked();

    platform::GridView& layerTable() { return *tableView_; }
    LayerTableEditor& tableEditor() { return *editor_; }
    Quillan4& stackWindow() { return *stackWindow_; }
    // The insert window while it is loaded (nullptr before its first use and after its close box).
    Quillan5* insertWindow() { return insertWindow_; }

    // Runs the insert window modally; tests replace it.
    std::function<void(Quillan5&)> runInsertWindow;

    // Ends the program at once (closing the window); tests replace it.
    std::function<void()> endProgram;

    // LayerTableHost
    std::string layerCountText() const override;
    void setLayerCountText(const std::string& text) override;
    void setReplaceButton(bool enabled, const std::string& caption) override;
    void showReplaceButton(bool visible) override;
    void showMemoryButton(bool visible) override;
    void processEvents() override;
    int windowLeftTwips() const override;
    int windowTopTwips() const override;
    void openInsertWindow() override;
    void enableMemoryInsertion() override;

protected:
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // Resize of the window: the stack window hidden with it minimised, shown again otherwise
    // while "Monochromator" is selected.
    void resized();
    void buildControls();
    void layOutLayerTable();
    void connectTable();
    Quillan5& loadInsertWindow();

    std::string workingFolder_;
    platform::OutputBoxGuard outputBox_;  // "Save result in :"
    platform::SuiteLibrary library_;
    std::unique_ptr<platform::GridView> tableView_;
    std::unique_ptr<platform::TextClipboard> clipboard_;
    std::unique_ptr<LayerTableEditor> editor_;
    Quillan4* stackWindow_ = nullptr;
    Quillan5* insertWindow_ = nullptr;

public:
    // Controls, by their own names.
    QLabel *Etiquette1, *Etiquette2, *Etiquette3, *Etiquette4, *Etiquette5, *Etiquette6, *Etiquette7, *Etiquette8,
        *Etiquette9, *Etiquette10, *Etiquette11;
    QLineEdit *Texte1, *Texte2, *Texte3, *Texte4, *Texte5, *Texte6, *Texte7, *Texte8, *Texte9;
    QGroupBox *Cadre1, *OptionFrame;
    QRadioButton *Option1, *Option2;
    QPushButton *Command1, *Command2, *Command5, *Command6;
    platform::FlexGrid* MSFlexGrid1;
    platform::PictureBox* Picture1;
};

}  // namespace quillan
