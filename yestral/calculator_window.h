// The calculator window: read-out, keypad, file chooser (drive, folder and file lists and the
// file box), the plot of the accumulator with its extremes, the title box and the save button.
#pragma once

#include "platform/drive_list.h"
#include "platform/replace_check.h"
#include "yestral/calculator.h"

#include <QWidget>

#include <array>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace platform {
class PictureBox;
}

namespace yestral {

class CalculatorWindow : public QWidget {
    Q_OBJECT
public:
    explicit CalculatorWindow(QWidget* parent = nullptr);

    Calculator& calculator() { return calc_; }

    // The folder the folder list shows; setting it makes the file list follow.
    const std::string& folder() const { return folder_; }
    void setFolder(const std::string& folder);

    // The handlers, as the controls' events call them.
    void numberClicked(int index);
    void decimalClicked();
    void operatorClicked(int index);
    void cancelClicked();
    void cancelEntryClicked();
    void takeFile();                 // Enter in Fnamtxt
    void driveChanged(int index);
    void fileClicked(const std::string& name);
    void fileDoubleClicked(const std::string& name);
    void plotResult();
    void linPlotClicked();           // Option1
    void logPlotClicked();           // Option2
    void saveClicked();              // savcmd

private:
    // The read-out and the title box show the calculator's state.
    void showState();

    Calculator calc_;
    platform::DriveWalk walk_;
    std::string folder_;
    bool settingDrive_ = false;
    platform::OutputBoxGuard saveBox_{platform::frenchReplaceTexts()};  // "Sauvegarde"

    QLabel* readout_;
    std::array<QPushButton*, 10> number_{};
    std::array<QPushButton*, 6> operator_{};
    QPushButton* decimal_;
    QPushButton* cancel_;
    QPushButton* cancelEntry_;
    QLineEdit* fnamtxt_;
    QComboBox* drivebox_;
    QListWidget* dirbox_;
    QListWidget* filelistbox_;
    platform::PictureBox* picture1_;
    QRadioButton* option1_;
    QRadioButton* option2_;
    QLineEdit* text1_;
    QLineEdit* text2_;
    QLineEdit* text3_;
    QLineEdit* text4_;
    QLabel* label1_;
    QLineEdit* titre_;
    QPushButton* savcmd_;
};

}  // namespace yestral
