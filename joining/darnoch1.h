// The joining window Darnoch1: the slot boxes of the spectrum shown, the ring of spectra, the
// output settings, "Save result" (the join) and the three "from plot" buttons.
#pragma once

#include "joining/join.h"
#include "joining/spectrum_slots.h"
#include "platform/replace_check.h"

#include <QWidget>

#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plotlink {
class PlotLinkClient;
}

namespace darnoch {

// The program's versions: the caption reads "Collage PV2 DV2".
inline constexpr int kDataVersion = 2;
inline constexpr int kProgramVersion = 2;

// The colours of a limit box: waiting for a point from the viewer, and otherwise.
inline constexpr unsigned long kWaitingColour = 0xC0C0FF;
inline constexpr unsigned long kWhite = 0xFFFFFF;

class Darnoch1 : public QWidget {
    Q_OBJECT
public:
    // The window as it loads: darnoch.par of the working folder fills it.
    explicit Darnoch1(std::string workingFolder, QWidget* parent = nullptr);
    ~Darnoch1() override;

    const std::string& workingFolder() const { return workingFolder_; }
    SlotBook& slotBook() { return book_; }
    Joiner& joiner() { return joiner_; }
    plotlink::PlotLinkClient& plotLink() { return *plotLink_; }

    // The handlers, as the controls' events call them.
    void showNextSpectrum();   // Command9
    void appendSpectrum();     // Command1
    void deleteSpectrum();     // Command10
    void saveResult();         // Command2
    void fromPlot(int button); // Command8 (8), Command3 (3), Command4 (4)

private:
    void buildControls();
    void showCount();
    void setWaiting(QLineEdit* box, bool waiting);
    SpectrumSlot boxes() const;
    // The settings to join: the slots, with the output settings as the window shows them.
    JoinSettings currentSettings() const;

    std::string workingFolder_;
    SlotBook book_;
    Joiner joiner_;
    platform::OutputBoxGuard saveBox_{platform::frenchReplaceTexts()};  // "Save result"
    bool slotWriteBack_ = false;
    plotlink::PlotLinkClient* plotLink_ = nullptr;

public:
    QLabel* Label12;
    QLineEdit* Text12;
    QPushButton* Command1;
    QPushButton* Command9;
    QPushButton* Command10;
    QGroupBox* Frame1;
    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command8;
    QCheckBox* Check1;
    QLabel* Label2;
    QLineEdit* text2;
    QLabel* Label3;
    QLineEdit* Text3;
    QPushButton* Command3;
    QLabel* Label4;
    QLineEdit* Text4;
    QPushButton* Command4;
    QLabel* Label13;
    QLineEdit* Text13;
    QLabel* Label5;
    QLineEdit* Text5;
    QLineEdit* Text14;
    QPushButton* Command2;
    QCheckBox* Check3;
    QLabel* Label14;
    QLineEdit* Text15;
};

}  // namespace darnoch
