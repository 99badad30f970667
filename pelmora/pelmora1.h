// The main window PELMORA1 of the detector-map program: the map picture with its legend, the
// zone boxes and lines, the cursor read-out, the zone tools and the buttons that open the other
// windows. It owns the count map record that every window of the program shares.
#pragma once

#include "pelmora/core/map_record.h"
#include "pelmora/core/plot_plan.h"
#include "pelmora/pelmora3.h"
#include "pelmora/pelmora_lecfic.h"
#include "pelmora/pelmora_sauve.h"
#include "pelmora/pelmora_tdv.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace platform {
class PictureBox;
}

namespace pelmora {

class PELMORA_lecfic;
class PELMORA3;
class PELMORA_sauve;
class pelmora_tdv;
class PELMORA_orc;

// The program's versions: the caption reads "Dravik PV2 DV2".
inline constexpr std::int16_t kDataVersion = 2;
inline constexpr int kProgramVersion = 2;

// The forms' own font, as their designer left it (8.25-point MS Sans Serif or its substitute).
void useFormFont(QWidget* form);

// Where the resize puts the picture and the two boxes that follow its edges, from the window's
// outer width and height in twips.
struct MainLayout {
    int pictureWidth = 3840, pictureHeight = 3840;
    int text6Top = 5040, text5Left = 6600;
};
MainLayout mainLayout(int outerWidthTwips, int outerHeightTwips);

// Messages of the windows: boxes through platform::msgBox, repaint chances through the event
// loop, the hourglass as the application's cursor.
class WindowMessages : public MessageSink {
public:
    void message(const std::string& text, const std::string& title, platform::Icon icon) override;
    void repaintChance() override;
    void busyPointer(bool busy) override;
    ~WindowMessages() override;

private:
    bool busy_ = false;
};

class PELMORA1 : public QWidget {
    Q_OBJECT
public:
    // Load: the initialisation call has been made (working folder = the folder it left);
    // pelmora.par is read from the working folder. When that fails, its message is shown and
    // started() is false: the program must end without writing the file.
    explicit PELMORA1(const std::string& workingFolder, QWidget* parent = nullptr);
    ~PELMORA1() override;
    bool started() const { return started_; }

    MapRecord& record() { return record_; }
    MessageSink& messages() { return sink_; }

    // The boxes' texts as the computing takes them, and written back (only those that changed).
    MainTexts texts() const;
    void setTexts(const MainTexts& texts);

    // "RePlot Lin" and "RePlot Log10".
    void Command2_Click();
    void Command11_Click();
    // The zone-line routines and the notice.
    void DrawCursorXmin();
    void DrawCursorXmax();
    void DrawCursorYmin();
    void DrawCursorYmax();
    void UpdateHiddenZoneNotice();

    // "Lit/Plot" of the open dialog; false when a read or a plot was already running.
    bool readAndPlot(PELMORA_lecfic& dialog);
    bool busy() const { return busy_ > 0; }

    // The windows this one opens (created on first use; nullptr until then).
    PELMORA_lecfic* openDialog() const { return lecfic_; }
    pelmora_tdv* tofDialog() const { return tdv_; }
    PELMORA_orc* acquisitionDialog() const;
    PELMORA3* cutWindow() const { return cut_; }
    // The cut window, created when it does not exist.
    PELMORA3& ensureCutWindow();
    // The save dialog of the cut profiles, created when it does not exist.
    PELMORA_sauve& ensureSaveDialog();
    PELMORA_sauve* saveDialog() const { return sauve_; }
    // Clears both pictures of the cut window; nothing when it does not exist.
    void clearCutPictures();

    platform::PictureBox* picture() const { return Picture1; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Busy;
    void buildControls();
    void plot(PlotKind kind);
    void drawCursor(int which);
    void zoneBoxEnter(int which);
    void mouseDown(int button, double x, double y);
    void mouseMove(int button, double x, double y);
    void mouseUp(int button, double x, double y);
    void leftCorner(double x, double y);
    void rightCorner(double x, double y);
    void readOut(double x, double y);
    void applyLayout();
    void finishPendingClose();
    void showCut(bool fromDrag, int pressX, int pressY, int releaseX, int releaseY);

    void Command6_Click();   // Valid-Sum
    void Command3_Click();   // XY-Min-Max
    void Command4_Click();   // Z-Min-Max
    void Command7_Click();   // Copy
    void Command5_Click();   // Print
    void Command8_Click();   // Loupe
    void Command10_Click();  // Coupe
    void Command13_Click();  // Lire Fichier
    void Command_edittdv_Click();
    void Command12_Click();  // Commandes Orc + lire Orc

    MapRecord record_;
    WindowMessages sink_;
    bool started_ = false;
    bool saved_ = false;
    bool closePending_ = false;
    int busy_ = 0;
    int cutStartX_ = 0, cutStartY_ = 0;

    // The windows this one opened; each becomes null when it is unloaded.
    QPointer<PELMORA_lecfic> lecfic_;
    QPointer<pelmora_tdv> tdv_;
    QPointer<PELMORA_orc> orc_;
    QPointer<PELMORA3> cut_;
    QPointer<PELMORA_sauve> sauve_;

public:
    QPushButton *Command13 = nullptr, *Command12 = nullptr, *Command2 = nullptr, *Command11 = nullptr;
    std::array<QLineEdit*, 9> Text14{};
    std::array<QLabel*, 8> Label8{};
    QLabel *Label5 = nullptr, *Label9 = nullptr, *Label4 = nullptr, *Label7 = nullptr;
    QPlainTextEdit* Text3 = nullptr;
    QCheckBox *Check_xtdv = nullptr, *Check_ytdv = nullptr;
    QPushButton* Command_edittdv = nullptr;
    QPushButton* Command10 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel *Label1 = nullptr, *Label3 = nullptr, *Label6 = nullptr, *Label10 = nullptr;
    QLineEdit *Text8 = nullptr, *Text9 = nullptr, *Text10 = nullptr, *Text11 = nullptr;
    QLineEdit *Text12 = nullptr, *Text13 = nullptr, *Text15 = nullptr;
    QPushButton *Command6 = nullptr, *Command3 = nullptr, *Command4 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QLineEdit *Text4 = nullptr, *Text5 = nullptr, *Text6 = nullptr, *Text7 = nullptr;
    QLineEdit *Text16 = nullptr, *Text17 = nullptr;
    QPushButton *Command8 = nullptr, *Command5 = nullptr, *Command7 = nullptr;
    platform::PictureBox* Picture1 = nullptr;
};

}  // namespace pelmora
