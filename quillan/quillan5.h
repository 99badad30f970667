// The insert window quillan5 ("Insert layers"): one default layer, the layer memory, or a
// parabolic or exponential graded interface, inserted above the selected row of the layer table.
#pragma once

#include "platform/grid_view.h"
#include "quillan/layer_table.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quillan {

class LayerTableEditor;

class Quillan5 : public QDialog {
    Q_OBJECT
public:
    // The window inserts into `layerTable` and raises `layerCount`; `editor` holds the memory.
    Quillan5(platform::GridView& layerTable, LayerCountBox& layerCount, const LayerTableEditor& editor,
             QWidget* parent = nullptr);

    void validate();  // Command1
    void cancel();    // Command2

    // Called when the window's close box discards it.
    std::function<void()> onDiscard;

    QRadioButton *Option1, *Option2, *Option3, *Option4;
    QGroupBox* Frame1;
    QLabel *Label1, *Label2, *Label3;
    QLineEdit *Text1, *Text2, *Text3;
    QCheckBox* Check1;
    QPushButton *Command1, *Command2;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    platform::GridView& table_;
    LayerCountBox& count_;
    const LayerTableEditor& editor_;
};

}  // namespace quillan
