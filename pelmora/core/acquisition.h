// The acquisition dialogue "Dialogue Orchane" without its window: its boxes, labels and
// buttons as data, its log, and its operations over the IEEE-488 board (Init, Envoyer, Lire,
// Effacer and the read-out of the histogram memory into the count map, "Lit / Plot").
#pragma once

#include "pelmora/core/map_record.h"
#include "platform/ieee488.h"

#include <string>

namespace pelmora {

// What the dialogue's window shows and the user types, with the design texts.
struct AcquisitionBoxes {
    std::string Text_timeout = "1000";
    std::string Text_eoi1 = "13";
    std::string Text_eoi2 = "none";
    std::string Text_eol = "13";
    std::string Text_suivi = "Affichage\r\n";   // the log
    std::string Text_ncarte = "5";
    std::string Text_comande = "Commande \xE0 envoyer";
    bool Option_wr = true;                        // false: "W Only" (Option_wonly)
    std::string Text_ncartedma = "6";
    std::string Text_pointx = "128";
    std::string Text_pointy = "128";
    std::string Text_decalage = "0";
    int Combo_decalage = -1;                      // selected item, -1 when none
    bool Label_timeout = false;                   // "Time Out" visible
    bool Label_pb = false;                        // too many or too few points
    bool Label_encours = false;                   // "Lecture en Cours" visible
    bool buttonsEnabled = true;                   // Lit / Plot, Lire, Init, Envoyer
};

// Items of Combo_decalage.
inline constexpr const char* kShiftItems[4] = {"0 bit", "1 bit", "2 bits", "3 bits"};

// Captions of the labels beside the number boxes, named when a box holds a text that is not one
// number (" Pb : <caption less its colon> « <text> » n'est pas un nombre") or a number that
// rounds outside the box's range (" Pb : <caption less its colon> « <text> » hors limites : de
// <low> à <high>"); either is logged and the operation does nothing more. The ranges: time-out
// 1 to 32767 ms; end-of-command and end-of-read codes 0 to 255 (a character code); device and
// DMA board addresses 0 to 30 (the bus's addresses); memory offset 0 to 32767; points in X and
// in Y 16 bits (below 1, or a point count beyond 262144, shows Label_pb).
inline constexpr const char* kTimeoutCaption = "Time out (ms) :";
inline constexpr const char* kEoiCaption = "Fin de commande (code ascii) :";
inline constexpr const char* kEoi2Caption = "Fin de commande 2 (code ascii) :";
inline constexpr const char* kEolCaption = "Fin de lecture (code ascii) :";
inline constexpr const char* kCardCaption = "N\xB0 carte Ieee :";
inline constexpr const char* kDmaCaption = "N\xB0 Carte Ieee";
inline constexpr const char* kPointsXCaption = "Nb de points en X :";
inline constexpr const char* kPointsYCaption = "Nb de points en Y :";
inline constexpr const char* kOffsetCaption = "D\xE9" "calage du z\xE9ro :";

// What the session asks of the windows around it.
class AcquisitionView {
public:
    virtual ~AcquisitionView() = default;
    // The window system's chance to repaint: the dialogue shows the boxes as they stand. False
    // when the program is closing meanwhile: the operation then stops at once, touching neither
    // the record nor the windows (they may be gone).
    virtual bool repaint() { return true; }
    // True while a map file is being read: no read-out starts then.
    virtual bool fileReadRunning() const { return false; }
    // A read-out has filled the count map: the main window's picture and the cut window's two
    // pictures are cleared, then the main window's linear plot runs.
    virtual void mapAcquired() {}
};

class AcquisitionSession {
public:
    AcquisitionSession(MapRecord& record, MainTexts& mainTexts, platform::Ieee488Driver& driver,
                       AcquisitionView& view);

    AcquisitionBoxes boxes;

    // Creation of the window: the settings into their boxes, the shift choice selected.
    void Form_Load();
    void Command_inieee_Click();      // "Init"
    void Command_envoyer_Click();     // "Envoyer"
    void Command_lire_Click();        // "Lire"
    void Command_cleartext_Click();   // "Effacer l'affichage"
    void Combo_decalage_Click(int index);
    // Change of Text_pointx, Text_pointy or Text_decalage.
    void pointBoxChanged();
    void Command_litplot_Click();     // "Lit / Plot"

    // Appends CR LF and `line` to the log.
    void log(const std::string& line);

private:
    enum class Table { Send, Transmit, Receive };

    bool repaint();
    bool number(const std::string& box, const char* caption, std::int16_t& value, int lowest = -32768,
                int highest = 32767);
    bool statusReport(std::int16_t status, Table table);
    std::int16_t SendAndLog(std::int16_t address, const std::string& text);
    std::int16_t EnterAndLog(std::int16_t address);
    std::int16_t SendFramedCommand(const std::string& command, std::int16_t address);
    std::int16_t ReportTransmitStatus(const std::string& text, std::int16_t address, std::int16_t status);
    void ReportReceiveStatus(std::int16_t status, std::int32_t receivedLength);
    void read();
    void readOut();
    void stop();

    MapRecord& record_;
    MainTexts& main_;
    platform::Ieee488Driver& driver_;
    AcquisitionView& view_;
    bool closing_ = false;
};

}  // namespace pelmora
