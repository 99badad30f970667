// The periodic stack window Quillan4 ("Monochromator"): k different layers in its own table,
// repeated N times into the main window's layer table.
#pragma once

#include "quillan/periodic_stack.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class FlexGrid;
}

namespace quillan {

class Quillan1;

class Quillan4 : public QWidget, public StackHost {
    Q_OBJECT
public:
    explicit Quillan4(Quillan1& main);
    ~Quillan4() override;

    // The table's column widths, headings and alignment, as the main window sets them at start.
    void layOutTable();

    // AdjustStackRows, also run by the main window's "Monochromator" option.
    void adjustStackRows();
    void valid();  // Command1

    PeriodicStack& stack() { return *stack_; }

    // StackHost
    std::string stackCountText() const override;
    void setStackCountText(const std::string& text) override;
    std::string repetitionsText() const override;
    void processEvents() override;

    QLabel *Etiquette7, *Label1;
    QLineEdit *Texte8, *Text1;
    QPushButton* Command1;
    platform::FlexGrid* MSFlexGrid1;

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    Quillan1& main_;
    std::unique_ptr<platform::GridView> view_;
    std::unique_ptr<PeriodicStack> stack_;
};

}  // namespace quillan
