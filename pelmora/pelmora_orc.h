// The acquisition dialogue PELMORA_orc ("Dialogue Orchane"), shown modeless beside the main
// window: a thin window over AcquisitionSession, which holds its texts, log, labels and buttons.
// Closing it unloads it (it deletes itself once the event loop is back); the main window keeps a
// QPointer and makes a new one, loaded from the settings, at the next showing.
#pragma once

#include "pelmora/core/acquisition.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace pelmora {

// What the dialogue needs of the main window.
struct AcquisitionHost {
    // After a read-out: the main window's Text2 takes `endOfRead`, its picture and the cut
    // window's pictures are cleared and the linear plot runs.
    std::function<void(const std::string& endOfRead)> mapAcquired;
    // True while a map file is being read.
    std::function<bool()> fileReadRunning;
    // True once the main window is closing: an operation under way stops at once.
    std::function<bool()> closing;
};

class PELMORA_orc : public QWidget {
    Q_OBJECT
public:
    // `driver` null: the backend SUITE_IEEE488 selects.
    PELMORA_orc(MapRecord& record, AcquisitionHost host, QWidget* main,
                std::unique_ptr<platform::Ieee488Driver> driver = nullptr);
    ~PELMORA_orc() override;

    AcquisitionSession& session();
    // Loads the window (the settings into its boxes) and shows it modeless. Closing the window
    // (itself, or the main window closing every window) stops an operation under way at its
    // next repaint, the map left as it was.
    void showModeless();

    QLabel *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr;
    QLineEdit *Text_timeout = nullptr, *Text_eoi1 = nullptr, *Text_eoi2 = nullptr, *Text_eol = nullptr;
    QPushButton *Command_inieee = nullptr, *Command_cleartext = nullptr;
    QPlainTextEdit* Text_suivi = nullptr;
    QLabel* Label_timeout = nullptr;
    QGroupBox *Frame1 = nullptr, *Frame2 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit *Text_ncarte = nullptr, *Text_comande = nullptr;
    QPushButton *Command_envoyer = nullptr, *Command_lire = nullptr;
    QRadioButton *Option_wonly = nullptr, *Option_wr = nullptr;
    QLabel *Label5 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label1 = nullptr, *Label4 = nullptr;
    QLineEdit *Text_ncartedma = nullptr, *Text_pointx = nullptr, *Text_pointy = nullptr, *Text_decalage = nullptr;
    QComboBox* Combo_decalage = nullptr;
    QPushButton* Command_litplot = nullptr;
    QLabel *Label_pb = nullptr, *Label_encours = nullptr;

    // The window shows what the session holds (the repaint of an operation).
    void showBoxes();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    struct Shared;
    void buildControls();
    void takeBoxes();
    void run(void (AcquisitionSession::*operation)());

    std::shared_ptr<Shared> shared_;
    bool showing_ = false;
};

}  // namespace pelmora
