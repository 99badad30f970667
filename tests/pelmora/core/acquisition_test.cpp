// The acquisition dialogue's session over the simulated electronics and the no-board backend.
#include "pelmora/core/acquisition.h"
#include "pelmora/core/parameter_file.h"
#include "platform/ieee488_simulator.h"

#include <gtest/gtest.h>

namespace {

using pelmora::AcquisitionSession;
using pelmora::MainTexts;
using pelmora::MapRecord;
using platform::SimulatedIeee488Board;

// Stands in for the dialogue window. It counts repaints and, once boxes is set, records
// buttonsEnabled at each repaint. Returning false from repaint number closeAtRepaint acts as the
// window closing. fileReadRunning reports the reading flag, and mapAcquired counts finished
// read-outs.
struct RecordingView : pelmora::AcquisitionView {
    int repaints = 0;
    int acquired = 0;
    // repaints is at least 1 when it is compared, so the default of -1 never matches and the
    // window never closes.
    int closeAtRepaint = -1;
    bool reading = false;
    std::vector<bool> buttonsAtRepaint;
    // Stays null until the fixture has loaded the form, so repaints during Form_Load add nothing
    // to buttonsAtRepaint.
    const pelmora::AcquisitionBoxes* boxes = nullptr;
    bool repaint() override
    {
        ++repaints;
        if (boxes)
            buttonsAtRepaint.push_back(boxes->buttonsEnabled);
        return repaints != closeAtRepaint;
    }
    bool fileReadRunning() const override { return reading; }
    void mapAcquired() override { ++acquired; }
};

// A session ready to click. Its settings are given in the order Form_Load shows them: timeout, the
// two command end codes, end of line, points in X and Y, the transfer card, the zero shift and the
// shift choice. Its 4 by 4 map carries a marker that mapUnchanged looks for.
struct Acquisition {
    MapRecord record;
    MainTexts texts;
    SimulatedIeee488Board board;
    RecordingView view;
    // Declared last, because members are built in declaration order and the session takes the four
    // members above it by reference.
    AcquisitionSession session{record, texts, board, view};

    Acquisition()
    {
        record.acquisition = {1000, 13, 0, 13, 128, 128, 6, 0, 2};
        record.resizeMap(4, 4);
        // The marker cell: a read-out that gives up must leave 77 here and the width at 4.
        record.map.at(1, 1) = 77;
        session.Form_Load();
        // Empties the log, so logLines sees only what the test's own clicks add; the first of
        // those lines then comes out empty.
        session.Command_cleartext_Click();
        view.boxes = &session.boxes;
        // Counting restarts here, so closeAtRepaint counts only the repaints of the test's own
        // clicks.
        view.repaints = 0;
    }
    // Splits the log at each CR LF. "a\r\nb" gives {"a", "b"}, a log ending in CR LF gives a last
    // empty line, and an empty log gives one empty line. After the last piece pos becomes size +
    // 2, which ends the loop.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        const std::string& t = session.boxes.Text_suivi;
        std::size_t pos = 0;
        while (pos <= t.size()) {
            std::size_t end = t.find("\r\n", pos);
            if (end == std::string::npos)
                end = t.size();
            lines.push_back(t.substr(pos, end - pos));
            pos = end + 2;
        }
        return lines;
    }
    // All three hold only if no read-out replaced the map and mapAcquired was never called.
    bool mapUnchanged() const { return record.nx() == 4 && record.map.at(1, 1) == 77 && view.acquired == 0; }
};

TEST(AcquisitionDialogue, FormLoadFillsTheBoxesFromTheSettings)
{
    MapRecord record;
    MainTexts texts;
    platform::NoIeee488Board board;
    RecordingView view;
    record.acquisition = {1000, 13, 0, 10, 128, 64, 6, -3, 2};
    AcquisitionSession session(record, texts, board, view);
    // The constructor already fills the log heading and writes "none" in the second end code box;
    // Form_Load then overwrites that box from the settings.
    EXPECT_EQ(session.boxes.Text_suivi, "Affichage\r\n");
    EXPECT_EQ(session.boxes.Text_eoi2, "none");
    session.Form_Load();
    // Most numbers are shown with a leading space; the transfer card and the shift come out
    // without one.
    EXPECT_EQ(session.boxes.Text_timeout, " 1000");
    EXPECT_EQ(session.boxes.Text_eoi1, " 13");
    EXPECT_EQ(session.boxes.Text_eoi2, " 0");
    EXPECT_EQ(session.boxes.Text_eol, " 10");
    EXPECT_EQ(session.boxes.Text_pointx, " 128");
    EXPECT_EQ(session.boxes.Text_pointy, " 64");
    EXPECT_EQ(session.boxes.Text_ncartedma, "6");
    EXPECT_EQ(session.boxes.Text_decalage, "-3");
    EXPECT_EQ(session.boxes.Combo_decalage, 2);
    // The card box gets 5 whatever the settings hold, and no setting names it.
    EXPECT_EQ(session.boxes.Text_ncarte, "5");
    EXPECT_EQ(session.boxes.Text_comande, "Commande \xE0 envoyer");
    // The point count is points in X times points in Y plus the shift: 128 * 64 - 3 = 8189.
    EXPECT_EQ(record.pointCount, 128 * 64 - 3);
    EXPECT_FALSE(session.boxes.Label_pb);
}

TEST(AcquisitionDialogue, ReadOut128By128)
{
    Acquisition a;
    for (std::size_t k = 0; k < 16384; ++k)
        a.board.memory()[k] = static_cast<std::int32_t>(k % 1000);
    a.board.memory()[5] = -70000;                 // cell (1, 6)
    a.board.memory()[127 * 128 + 99] = 5000000;   // cell (128, 100)
    a.board.memory()[16384] = 9999999;            // beyond the frame
    a.session.Command_litplot_Click();

    // After the shift command to card 6 and its reply, 16384 points come in two transfers. The
    // first is 65532 bytes, 16383 points of 4 bytes; the second is 4 bytes, the one point left.
    // Status 32 ends the last transfer.
    EXPECT_EQ(a.board.journal(),
              (std::vector<std::string>{"ieee_send 6 'S=,2' -> 0", "ieee_enter 6 180 -> 4 'S=,2' 0",
                                        "ieee_transmit 'UNL UNT LISTEN 6 MTA DATA 'X0,16383' END' -> 0",
                                        "ieee_transmit 'UNL UNT MLA TALK 6' -> 0", "ieee_rarray 65532 -> 65532 0",
                                        "ieee_rarray 4 -> 4 32"}));
    EXPECT_EQ(a.logLines(),
              (std::vector<std::string>{"", "S=,2  (pour carte 6)", "S=,2",
                                        "UNL UNT LISTEN 6 MTA DATA 'X0,16383' END  (pour carte 6)",
                                        "UNL UNT MLA TALK 6  (pour carte 6)", "Starp rarray de 65532 octets", "fin rar",
                                        " 65532 points lus", "Starp rarray de 4 octets", "fin rar", " 4 points lus",
                                        "Erreur 32 : Successful transfert ended with EOI"}));
    EXPECT_EQ(a.record.nx(), 128);
    EXPECT_EQ(a.record.ny(), 128);
    EXPECT_EQ(a.record.map.at(1, 6), -70000);
    // Cell (2, 1) is index 128, whose value is 128 % 1000.
    EXPECT_EQ(a.record.map.at(2, 1), 128);
    EXPECT_EQ(a.record.map.at(128, 128), 16383 % 1000);
    EXPECT_EQ(a.record.minCount, -70000);
    // Index 0 holds 0, so the smallest positive count is the 1 at index 1.
    EXPECT_EQ(a.record.minPositive, 1);
    EXPECT_EQ(a.record.maxCount, 5000000);
    EXPECT_EQ(a.record.mapLoaded, 1);
    EXPECT_EQ(a.record.pointCount, 16384);
    // One entry more than the 128 values of X.
    EXPECT_EQ(a.record.profileX.size(), 129u);
    // The maximum's position, X= 128 and Y= 100, is the cell written at index 127 * 128 + 99.
    EXPECT_EQ(a.texts.Text2, " Min =-70000   Max = 5000000   en  X= 128  et Y= 100");
    EXPECT_EQ(a.view.acquired, 1);
    EXPECT_TRUE(a.session.boxes.buttonsEnabled);
    EXPECT_FALSE(a.session.boxes.Label_encours);
    EXPECT_FALSE(a.session.boxes.Label_timeout);
    // Buttons disabled at every repaint after the first (which shows "Lecture en Cours").
    ASSERT_GE(a.view.buttonsAtRepaint.size(), 2u);
    for (std::size_t i = 1; i < a.view.buttonsAtRepaint.size(); ++i)
        EXPECT_FALSE(a.view.buttonsAtRepaint[i]);
    EXPECT_EQ(a.board.shift(), 2);
}

TEST(AcquisitionDialogue, PointCountLimitsAndAWholeNumberOfBlocks)
{
    Acquisition big;
    // 512 * 512 = 262144 points: 16 full blocks of 16383 points take 262128, and the 16 left make
    // the 64-byte last transfer.
    big.session.boxes.Text_pointx = "512";
    big.session.boxes.Text_pointy = "512";
    big.session.Command_litplot_Click();
    EXPECT_EQ(big.record.nx(), 512);
    EXPECT_EQ(big.board.journal().back(), "ieee_rarray 64 -> 64 32");   // 16 blocks of 16383 points, then 16

    Acquisition over;
    over.session.boxes.Text_pointx = "512";
    over.session.boxes.Text_pointy = "512";
    // One point over the 512 by 512 that was just read. pointBoxChanged flags it before any click.
    over.session.boxes.Text_decalage = "1";
    over.session.pointBoxChanged();
    EXPECT_TRUE(over.session.boxes.Label_pb);
    over.session.Command_litplot_Click();
    EXPECT_TRUE(over.session.boxes.Label_pb);
    EXPECT_EQ(over.board.journal().size(), 2u);   // the shift command and its reply only
    EXPECT_TRUE(over.mapUnchanged());
    EXPECT_TRUE(over.session.boxes.buttonsEnabled);
    EXPECT_FALSE(over.session.boxes.Label_encours);

    Acquisition exact;
    // 16383 points fill exactly one block.
    exact.session.boxes.Text_pointx = "16383";
    exact.session.boxes.Text_pointy = "1";
    exact.session.Command_litplot_Click();
    EXPECT_EQ(exact.record.nx(), 16383);
    EXPECT_EQ(exact.board.journal().back(), "ieee_rarray 65532 -> 65532 32");   // no empty block after it
}

TEST(AcquisitionDialogue, BoxesOutsideSixteenBitsOrPointsBelowOne)
{
    Acquisition a;
    // 40000 does not fit in 16 signed bits. The box is refused before anything is sent, even the
    // shift command.
    a.session.boxes.Text_pointx = "40000";
    a.session.Command_litplot_Click();
    EXPECT_EQ(a.logLines().back(), " Pb : Nb de points en X \xAB 40000 \xBB hors limites : de -32768 \xE0 32767");
    EXPECT_TRUE(a.board.journal().empty());
    EXPECT_TRUE(a.session.boxes.buttonsEnabled);

    Acquisition zero;
    // 0 points in X is flagged, even though 0 * 128 + 5 is still 5 points. The shift command and
    // its reply go out, and the read-out stops there.
    zero.session.boxes.Text_pointx = "0";
    zero.session.boxes.Text_decalage = "5";
    zero.session.pointBoxChanged();
    EXPECT_TRUE(zero.session.boxes.Label_pb);
    zero.session.Command_litplot_Click();
    EXPECT_TRUE(zero.session.boxes.Label_pb);
    EXPECT_TRUE(zero.mapUnchanged());
    EXPECT_EQ(zero.board.journal().size(), 2u);
}

// One failure to inject into the simulated board.
struct StatusCase {
    // Calls count from 1 in journal order: shift send, its reply, the listen transmit, the talk
    // transmit, then each receive.
    int call;              // transfer call that fails
    std::int16_t status;
    const char* line;
    bool timeoutShown;
};

TEST(AcquisitionDialogue, EachStatusOfEachTable)
{
    // Each call has its own status table, so the same status gives different text depending on the
    // call. Only status 8 lights Label_timeout, and a status missing from a call's table gives "
    // cas inconnu".
    for (const StatusCase& c : {
             StatusCase{1, 8, "Erreur 8 : Timeout", true}, StatusCase{1, 3, "Erreur 3 :  cas inconnu", false},
             StatusCase{2, 8, "Erreur 8 : Timeout", true}, StatusCase{3, 1, "Erreur 1 : Illegal command syntax", false},
             StatusCase{3, 2, "Erreur 2 : Tied to send data when not a talker", false},
             StatusCase{3, 4, "Erreur 4 : quoted string or End command found in Listen or Talk list", false},
             StatusCase{4, 8, "Erreur 8 : Timeout or no device listening", true},
             StatusCase{4, 16, "Erreur 16 : Unknown command", false}, StatusCase{3, 3, "Erreur 3 :  cas inconnu", false},
             StatusCase{5, 2, "Erreur 2 : Tried to receive when PC not a listener", false},
             StatusCase{5, 8, "Erreur 8 : Timeout", true}, StatusCase{6, 16, "Erreur 16 :  cas inconnu", false}}) {
        Acquisition a;
        a.board.failCall(c.call, c.status);
        a.session.Command_litplot_Click();
        EXPECT_EQ(a.logLines().back(), c.line) << c.call << " " << c.status;
        EXPECT_EQ(a.session.boxes.Label_timeout, c.timeoutShown) << c.line;
        EXPECT_TRUE(a.session.boxes.buttonsEnabled) << c.line;
        EXPECT_TRUE(a.mapUnchanged()) << c.line;
        // Label_encours is checked only when the failing call is 1, 2, 5 or 6.
        if (c.call <= 2 || c.call >= 5) {
            EXPECT_FALSE(a.session.boxes.Label_encours) << c.line;
        }
        if (c.call >= 5) {
            // A failed receive still logs its count of points, here 0, just before the error.
            EXPECT_EQ(a.logLines()[a.logLines().size() - 2], " 0 points lus");
        }
    }
}

TEST(AcquisitionDialogue, StatusThirtyTwoMidReadOutGoesOn)
{
    Acquisition a;
    // The first receive ends with status 32 after the full 65532 bytes. The log shows the error
    // line and then the second receive starting, and the map is still acquired.
    a.board.endReceiveEarly(5, 65532);
    a.session.Command_litplot_Click();
    std::vector<std::string> lines = a.logLines();
    EXPECT_EQ(lines[8], "Erreur 32 : Successful transfert ended with EOI");
    EXPECT_EQ(lines[9], "Starp rarray de 4 octets");
    EXPECT_EQ(a.view.acquired, 1);
}

TEST(AcquisitionDialogue, ATimeOutOnBlockThreeOrAShortBlockKeepTheMap)
{
    Acquisition timeout;
    timeout.session.boxes.Text_pointx = "256";   // 32768 points: blocks of 65532, 65532 and 8 bytes
    // Call 7 is the third receive, the 8-byte one.
    timeout.board.failCall(7, 8);
    timeout.session.Command_litplot_Click();
    EXPECT_EQ(timeout.logLines().back(), "Erreur 8 : Timeout");
    EXPECT_TRUE(timeout.mapUnchanged());
    EXPECT_TRUE(timeout.session.boxes.buttonsEnabled);
    EXPECT_TRUE(timeout.session.boxes.Label_timeout);
    EXPECT_FALSE(timeout.session.boxes.Label_encours);

    Acquisition shortBlock;
    // The first receive gives only 100 bytes. Adding the 4 of the second gives 104 of the 65536
    // that 16384 points need, and the map is kept.
    shortBlock.board.shortenReceive(5, 100);
    shortBlock.session.Command_litplot_Click();
    EXPECT_EQ(shortBlock.logLines().back(), " Lecture incompl\xE8te : 104 octets sur 65536");
    EXPECT_TRUE(shortBlock.mapUnchanged());
    EXPECT_TRUE(shortBlock.session.boxes.buttonsEnabled);
    EXPECT_FALSE(shortBlock.session.boxes.Label_encours);
}

TEST(AcquisitionDialogue, InitSendAndRead)
{
    // "none" and an empty box both give 0 as the second end code, as the journal and the saved
    // settings show.
    for (const char* eoi2 : {"none", ""}) {
        Acquisition a;
        a.session.boxes.Text_timeout = "3000";
        a.session.boxes.Text_eoi1 = "10";
        a.session.boxes.Text_eoi2 = eoi2;
        a.session.boxes.Text_eol = "13";
        // Set beforehand, so the test can see that initialising clears it.
        a.session.boxes.Label_timeout = true;
        a.session.Command_inieee_Click();
        EXPECT_EQ(a.board.journal(), (std::vector<std::string>{"ieee_initialize 21 0", "ieee_settimeout 3000",
                                                               "ieee_setoutputEOS 10 0", "ieee_setinputEOS 13"}));
        EXPECT_EQ(a.logLines().back(), " INIT by USER");
        EXPECT_FALSE(a.session.boxes.Label_timeout);
        EXPECT_EQ(a.record.acquisition.timeout, 3000);
        EXPECT_EQ(a.record.acquisition.eoi1, 10);
        EXPECT_EQ(a.record.acquisition.eoi2, 0);
        // The saved parameter text holds timeout, both end codes and end of line, one per CR
        // LF-ended line.
        EXPECT_NE(pelmora::parameterFileText(a.record, a.texts).find(" 3000 \r\n 10 \r\n 0 \r\n 13 \r\n"),
                  std::string::npos);
    }

    Acquisition a;
    a.session.boxes.Text_comande = "STATUS?";
    // The reply is set on card 5, the card box's value.
    a.board.setReply(5, "RUN 42");
    a.session.Command_envoyer_Click();
    // With Option_wr set, sending also reads the reply into the log.
    EXPECT_EQ(a.logLines(), (std::vector<std::string>{"", "STATUS?  (pour carte 5)", "RUN 42"}));
    a.session.boxes.Option_wr = false;
    a.session.Command_envoyer_Click();
    // With Option_wr cleared, only the sent command is logged.
    EXPECT_EQ(a.logLines().back(), "STATUS?  (pour carte 5)");
    a.session.Command_lire_Click();
    EXPECT_EQ(a.logLines().back(), "STATUS?");
    a.session.Command_lire_Click();
    // Two Command_lire_Click calls in a row: the first reads back "STATUS?", the second times out.
    // The timeout lights Label_timeout and leaves the buttons enabled.
    EXPECT_EQ(a.logLines().back(), "Erreur 8 : Timeout");
    EXPECT_TRUE(a.session.boxes.Label_timeout);
    EXPECT_TRUE(a.session.boxes.buttonsEnabled);
    a.session.Combo_decalage_Click(3);
    EXPECT_EQ(a.record.acquisition.shiftChoice, 3);
    a.session.Command_cleartext_Click();
    EXPECT_EQ(a.session.boxes.Text_suivi, "");
}

// A number box holding a number outside what it stands for is refused in the log, naming the box
// and its range; nothing is sent and no setting changes.
TEST(AcquisitionDialogue, EachNumberBoxTakesItsRange)
{
    using pelmora::AcquisitionBoxes;
    using pelmora::AcquisitionSession;
    // Each case holds a pointer to the box to fill, the text typed, a pointer to the button to
    // click and the refusal line expected.
    struct Case {
        std::string AcquisitionBoxes::*box;
        const char* typed;
        void (AcquisitionSession::*button)();
        const char* line;
    };
    const Case cases[] = {
        {&AcquisitionBoxes::Text_timeout, "0", &AcquisitionSession::Command_inieee_Click,
         " Pb : Time out (ms) \xAB 0 \xBB hors limites : de 1 \xE0 32767"},
        {&AcquisitionBoxes::Text_timeout, "-100", &AcquisitionSession::Command_inieee_Click,
         " Pb : Time out (ms) \xAB -100 \xBB hors limites : de 1 \xE0 32767"},
        {&AcquisitionBoxes::Text_eoi1, "256", &AcquisitionSession::Command_inieee_Click,
         " Pb : Fin de commande (code ascii) \xAB 256 \xBB hors limites : de 0 \xE0 255"},
        {&AcquisitionBoxes::Text_eoi2, "-1", &AcquisitionSession::Command_inieee_Click,
         " Pb : Fin de commande 2 (code ascii) \xAB -1 \xBB hors limites : de 0 \xE0 255"},
        {&AcquisitionBoxes::Text_eol, "300", &AcquisitionSession::Command_inieee_Click,
         " Pb : Fin de lecture (code ascii) \xAB 300 \xBB hors limites : de 0 \xE0 255"},
        {&AcquisitionBoxes::Text_ncarte, "31", &AcquisitionSession::Command_envoyer_Click,
         " Pb : N\xB0 carte Ieee \xAB 31 \xBB hors limites : de 0 \xE0 30"},
        {&AcquisitionBoxes::Text_ncarte, "-1", &AcquisitionSession::Command_lire_Click,
         " Pb : N\xB0 carte Ieee \xAB -1 \xBB hors limites : de 0 \xE0 30"},
        {&AcquisitionBoxes::Text_ncartedma, "40", &AcquisitionSession::Command_litplot_Click,
         " Pb : N\xB0 Carte Ieee \xAB 40 \xBB hors limites : de 0 \xE0 30"},
        {&AcquisitionBoxes::Text_decalage, "-5", &AcquisitionSession::Command_litplot_Click,
         " Pb : D\xE9" "calage du z\xE9ro \xAB -5 \xBB hors limites : de 0 \xE0 32767"},
    };
    for (const Case& c : cases) {
        Acquisition a;
        // A snapshot of the settings, to show that a refused box changes none of them.
        const pelmora::AcquisitionSettings before = a.record.acquisition;
        a.session.boxes.*c.box = c.typed;
        (a.session.*c.button)();
        EXPECT_EQ(a.logLines().back(), c.line);
        // An empty journal shows that the check happens before any board call, including the shift
        // command.
        EXPECT_TRUE(a.board.journal().empty()) << c.line;
        EXPECT_TRUE(a.session.boxes.buttonsEnabled);
        EXPECT_EQ(a.record.acquisition.timeout, before.timeout);
        EXPECT_EQ(a.record.acquisition.memoryOffset, before.memoryOffset);
        EXPECT_TRUE(a.mapUnchanged());
    }
}

TEST(AcquisitionDialogue, WithoutABoardEveryTransferTimesOut)
{
    MapRecord record;
    MainTexts texts;
    platform::NoIeee488Board board;
    RecordingView view;
    // The absent board answers every call with a timeout, status 8.
    record.acquisition = {1000, 13, 0, 13, 128, 128, 6, 0, 0};
    AcquisitionSession session(record, texts, board, view);
    session.Form_Load();
    session.Command_inieee_Click();
    EXPECT_EQ(session.boxes.Text_suivi, "Affichage\r\n\r\n INIT by USER\r\n Carte IEEE-488 absente");
    session.Command_litplot_Click();
    // Adding 8 skips " absente"; what follows is the shift command and its timeout, and then
    // nothing more is sent.
    EXPECT_EQ(session.boxes.Text_suivi.substr(session.boxes.Text_suivi.find(" absente") + 8),
              "\r\nS=,0  (pour carte 6)\r\nErreur 8 : Timeout");
    EXPECT_TRUE(session.boxes.Label_timeout);
    EXPECT_TRUE(session.boxes.buttonsEnabled);
    // Nothing was ever acquired, so the map stays unloaded.
    EXPECT_EQ(record.mapLoaded, 0);
}

TEST(AcquisitionDialogue, ClosingMidReadOutOrAFileReadStopsIt)
{
    Acquisition closing;
    // Closing at the third repaint stops the read-out after the first receive, the fifth journal
    // entry.
    closing.view.closeAtRepaint = 3;
    closing.session.Command_litplot_Click();
    EXPECT_TRUE(closing.mapUnchanged());
    EXPECT_EQ(closing.board.journal().size(), 5u);   // the first block was received, nothing after

    Acquisition reading;
    reading.view.reading = true;
    // While a file read is running, clicking the read-out sends nothing at all.
    reading.session.Command_litplot_Click();
    EXPECT_TRUE(reading.board.journal().empty());
}

}  // namespace
