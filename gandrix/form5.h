// The configurations window: five numbered plot configurations ("gandri1.par" .. "gandri5.par")
// with their titles, read or overwritten from the main window's sets.
#pragma once

#include <QDialog>

#include <array>
#include <string>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace gandrix {

class Form1;

class Form5 : public QDialog {
    Q_OBJECT
public:
    explicit Form5(Form1* main);

    // The slot chosen by the options, 0..4.
    int selectedSlot() const;
    // The titles as the boxes hold them.
    std::array<std::string, 5> titles() const;
    void setTitles(const std::array<std::string, 5>& titles);

    // "Read  the selected configuration file", "OverWrite the selected configuration file".
    void readSelected();
    void overwriteSelected();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Form1* main_;
    std::array<QRadioButton*, 5> Option1;
    std::array<QLineEdit*, 5> ConfigTitle;
    QPushButton *Command1, *Command2, *Command3;
};

}  // namespace gandrix
