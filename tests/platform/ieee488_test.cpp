// The IEEE-488 wrappers, the simulated electronics and the "no board" backend.
#include "platform/ieee488.h"
#include "platform/ieee488_simulator.h"

#include "case_name.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace {

using platform::SimulatedIeee488Board;

// A driver whose every answer the test sets: what ieee_enter and ieee_rarray deliver.
class ScriptedDriver final : public platform::Ieee488Driver {
public:
    // Text that ieee_enter writes over the start of the caller's buffer.
    std::string reply;
    // Length that ieee_enter and ieee_rarray report as received. It is set apart from the bytes,
    // so a test can report more than was delivered.
    std::int32_t reportedLength = 0;
    // Bytes that ieee_rarray packs into words, two to a word.
    std::vector<std::uint8_t> bytes;
    // Status every transfer call hands back.
    std::int32_t status = 0;
    // Byte count the last ieee_rarray was asked for. It stays -1 until the call, so a test can see
    // that the wrapper passed its count on unchanged.
    std::int32_t requested = -1;

    bool boardPresent() const override { return true; }
    void ieee_initialize(std::int16_t, std::int16_t) override {}
    void ieee_settimeout(std::int16_t) override {}
    void ieee_setoutputEOS(std::int16_t, std::int16_t) override {}
    void ieee_setinputEOS(std::int16_t) override {}
    void ieee_send(std::int16_t, const std::string&, std::int32_t, std::int32_t& s) override { s = status; }
    void ieee_enter(std::string& buffer, std::int32_t, std::int32_t& received, std::int16_t,
                    std::int32_t& s) override
    {
        // Overwrites at most buffer.size() characters and never changes the buffer's length. The
        // wrapper's buffer size and the reported length, not this copy, decide how long the reply
        // ends up.
        buffer.replace(0, std::min(reply.size(), buffer.size()), reply.substr(0, buffer.size()));
        received = reportedLength;
        s = status;
    }
    void ieee_transmit(const std::string&, std::int32_t, std::int32_t& s) override { s = status; }
    void ieee_rarray(std::uint16_t* words, std::size_t capacity, std::int32_t byteCount, std::int32_t& received,
                     std::int32_t& s) override
    {
        requested = byteCount;
        // Even bytes go into the low half of a word and odd ones into the high half, so 0x01, 0x02
        // make 0x0201; bytes past capacity words are dropped. It ORs into the words it is given,
        // yet the IeeeReceive cases expect 0x0201 where the caller's word held 7. So the wrapper
        // does not hand the caller's vector to the driver.
        for (std::size_t j = 0; j < bytes.size() && j / 2 < capacity; ++j)
            words[j / 2] |= static_cast<std::uint16_t>(bytes[j] << (j % 2 ? 8 : 0));
        received = reportedLength;
        s = status;
    }
};

TEST(IeeeWrappers, EnterCutsTheBlankBufferToTheReceivedLength)
{
    ScriptedDriver driver;
    driver.reply = "ORCHANE V2.1";
    driver.reportedLength = 12;
    std::string reply = "old";
    std::int32_t length = -1;
    std::int16_t status = -1;
    // 180 is the buffer size and 5 the device address, the order the simulator's journal shows
    // them in. The earlier contents "old" do not survive.
    platform::IeeeEnter(driver, reply, 180, length, 5, status);
    EXPECT_EQ(reply, "ORCHANE V2.1");
    EXPECT_EQ(length, 12);
    EXPECT_EQ(status, 0);

    // A driver reporting more than the buffer holds: the reply is the whole blank-filled buffer.
    driver.reportedLength = 500;
    // The reply is 20 characters: the 12 of the reply and 8 blanks, since the reported 500 is
    // clipped to the buffer.
    platform::IeeeEnter(driver, reply, 20, length, 5, status);
    EXPECT_EQ(reply, "ORCHANE V2.1        ");
}

struct ReceiveCase {
    std::vector<std::uint8_t> bytes;
    // Length the driver reports, which the wrapper returns even when it exceeds the bytes given.
    std::int32_t reported;
    // Word position to fill from, counted from 1, so start 2 fills words[1].
    std::int32_t start;
    std::vector<std::int16_t> expected;   // word buffer of 6 words after the call, from 7 each
};

// Test names show the case, not the bytes of the structure.
void PrintTo(const ReceiveCase& c, std::ostream* out)
{
    *out << c.bytes.size() << " bytes, " << c.reported << " reported, from word " << c.start;
}

class IeeeReceive : public ::testing::TestWithParam<ReceiveCase> {};

// The byte count 4 reaches the driver unchanged, and the reported length comes back as it is. Only
// the copy into words is limited: the reported length in bytes, halved and rounded up.
TEST_P(IeeeReceive, CopiesHalfTheReceivedLengthRoundedUp)
{
    const ReceiveCase& c = GetParam();
    ScriptedDriver driver;
    driver.bytes = c.bytes;
    driver.reportedLength = c.reported;
    std::vector<std::int16_t> words(6, 7);
    std::int32_t received = -1;
    std::int16_t status = -1;
    platform::IeeeReceiveArray(driver, words, c.start, 4, received, status);
    EXPECT_EQ(words, c.expected);
    EXPECT_EQ(received, c.reported);
    EXPECT_EQ(driver.requested, 4);
}

// The last case reports 65534 bytes, that is 32767 words. From position 5 only words[4] and
// words[5] remain, so the copy stops at the end of the vector.
INSTANTIATE_TEST_SUITE_P(
    Cases, IeeeReceive,
    ::testing::Values(
        // Four bytes from position 2: two words, low byte first.
        ReceiveCase{{0x01, 0x02, 0x03, 0x04}, 4, 2, {7, 0x0201, 0x0403, 7, 7, 7}},
        // Odd length: one word more than half, its second byte 0.
        ReceiveCase{{0x01, 0x02, 0x03}, 3, 1, {0x0201, 0x0003, 7, 7, 7, 7}},
        // Nothing received: the buffer as it was.
        ReceiveCase{{}, 0, 1, {7, 7, 7, 7, 7, 7}},
        // A length beyond the word buffer copies only up to its end.
        ReceiveCase{{0x01, 0x00, 0x02, 0x00}, 65534, 5, {7, 7, 7, 7, 1, 2}}),
    [](const auto& info) { return testsupport::caseName(info.index, ::testing::PrintToString(info.param)); });

TEST(IeeeWrappers, ALargeReceiveFillsWordsFromTheStartPosition)
{
    // The frame of 16384 points is 65536 bytes, each point two words with the low word first. One
    // call for 65532 bytes takes points 0 to 16382 into words[0] to words[32765] and leaves
    // words[32766] at -1. A second call of 4 bytes from position 32767 gets the last point, with
    // status 32.
    SimulatedIeee488Board board;
    for (std::size_t k = 0; k < 16384; ++k)
        board.memory()[k] = static_cast<std::int32_t>(k);
    std::int16_t status = -1;
    // Frames points 0 to 16383 of the memory for device 6. A command that does not end cleanly
    // gets a nonzero status, as SimulatedTransmit shows.
    platform::IeeeTransmit(board, "UNL UNT LISTEN 6 MTA DATA 'X0,16383' END", status);
    ASSERT_EQ(status, 0);
    // Makes the board the listener and device 6 the talker, which a receive needs.
    platform::IeeeTransmit(board, "UNL UNT MLA TALK 6", status);
    ASSERT_EQ(status, 0);
    std::vector<std::int16_t> words(32768, -1);
    std::int32_t received = 0;
    platform::IeeeReceiveArray(board, words, 1, 65532, received, status);
    EXPECT_EQ(received, 65532);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[2], 1);
    EXPECT_EQ(words[32764], 16382);
    EXPECT_EQ(words[32765], 0);
    EXPECT_EQ(words[32766], -1);
    platform::IeeeReceiveArray(board, words, 32767, 4, received, status);
    EXPECT_EQ(received, 4);
    EXPECT_EQ(status, 32);
    EXPECT_EQ(words[32766], 16383);
}

TEST(SimulatedBoard, EnterEchoesTheLastCommandOrWhatTheTestSet)
{
    SimulatedIeee488Board board;
    std::string reply;
    std::int32_t length = 0;
    std::int16_t status = -1;
    // Address 5 with nothing sent yet gives status 8; this call is also the first journal entry
    // checked below.
    platform::IeeeEnter(board, reply, 180, length, 5, status);
    EXPECT_EQ(status, 8);   // nothing pending
    // A send to device 6 is parsed: "S=,2" sets the board's shift to 2, and the next enter from 6
    // echoes the command.
    platform::IeeeSend(board, 6, "S=,2", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(board.shift(), 2);
    platform::IeeeEnter(board, reply, 180, length, 6, status);
    EXPECT_EQ(reply, "S=,2");
    EXPECT_EQ(status, 0);
    // A reply set for an address replaces the echo for enters from that address.
    board.setReply(5, "OK");
    platform::IeeeEnter(board, reply, 180, length, 5, status);
    EXPECT_EQ(reply, "OK");
    // A send to address 7 fails with status 8.
    platform::IeeeSend(board, 7, "x", status);
    EXPECT_EQ(status, 8);
    // Each call is logged with its address and size or text, then after the arrow the received
    // length, reply and status.
    EXPECT_EQ(board.journal().front(), "ieee_enter 5 180 -> 0 '' 8");
    EXPECT_EQ(board.journal()[1], "ieee_send 6 'S=,2' -> 0");
}

struct TransmitCase {
    const char* commands;
    std::int16_t status;
};

void PrintTo(const TransmitCase& c, std::ostream* out)
{
    *out << '"' << c.commands << "\" -> " << c.status;
}

class SimulatedTransmit : public ::testing::TestWithParam<TransmitCase> {};

TEST_P(SimulatedTransmit, Status)
{
    SimulatedIeee488Board board;
    std::int16_t status = -1;
    platform::IeeeTransmit(board, GetParam().commands, status);
    EXPECT_EQ(status, GetParam().status) << GetParam().commands;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimulatedTransmit,
    ::testing::Values(TransmitCase{"UNL UNT LISTEN 6 MTA DATA 'X0,16383' END", 0},
                      TransmitCase{"UNL UNT MLA TALK 6", 0},
                      TransmitCase{"UNL UNT LISTEN 6 MTA DATA 'X0,16383", 1},
                      TransmitCase{"UNL LISTEN", 1},
                      TransmitCase{"UNL UNT LISTEN 6 DATA 'X0,1' END", 2},
                      TransmitCase{"UNL UNT LISTEN 6 'X0,1'", 4},
                      TransmitCase{"UNL UNT TALK 6 END", 4},
                      TransmitCase{"UNL UNT LISTEN 9 MTA", 8},
                      TransmitCase{"UNL UNT LISTEN 6 MTA SEND 'X0,1'", 16}),
    [](const auto& info) { return testsupport::caseName(info.index, ::testing::PrintToString(info.param)); });

// Frames and reads `points` points of the memory with blocks of `block` bytes.
TEST(SimulatedBoard, StreamsFramedPointsAcrossCalls)
{
    // Point 10 holds -2, which splits into words -2 and -1, and point 11 into 0x0304 and 0x0102: 8
    // bytes in all. The first call takes 6 bytes into words[0] to words[2]. The second asks 6 from
    // position 4 but only 2 remain, so it returns 2 with status 32. A third finds the frame used
    // up and gets 8.
    SimulatedIeee488Board board;
    board.memory()[10] = -2;   // 0xFFFFFFFE
    board.memory()[11] = 0x01020304;
    std::int16_t status = -1;
    platform::IeeeTransmit(board, "UNL UNT LISTEN 6 MTA DATA 'X10,11' END", status);
    platform::IeeeTransmit(board, "UNL UNT MLA TALK 6", status);
    std::vector<std::int16_t> words(4, 0);
    std::int32_t received = 0;
    platform::IeeeReceiveArray(board, words, 1, 6, received, status);
    EXPECT_EQ(received, 6);
    EXPECT_EQ(status, 0);
    platform::IeeeReceiveArray(board, words, 4, 6, received, status);
    EXPECT_EQ(received, 2);
    EXPECT_EQ(status, 32);
    EXPECT_EQ(words, (std::vector<std::int16_t>{-2, -1, 0x0304, 0x0102}));
    platform::IeeeReceiveArray(board, words, 1, 6, received, status);
    EXPECT_EQ(status, 8);   // nothing left to send
}

TEST(SimulatedBoard, ReceiveNeedsTheBoardAsListenerAndATalker)
{
    SimulatedIeee488Board board;
    std::vector<std::int16_t> words(4, 0);
    std::int32_t received = 0;
    std::int16_t status = -1;
    // With no transmit yet, the receive gets status 2; with the board listening but no talker
    // named, it gets 8.
    platform::IeeeReceiveArray(board, words, 1, 4, received, status);
    EXPECT_EQ(status, 2);
    platform::IeeeTransmit(board, "UNL UNT MLA", status);
    platform::IeeeReceiveArray(board, words, 1, 4, received, status);
    EXPECT_EQ(status, 8);
    // A malformed frame leaves the memory without a talker.
    platform::IeeeTransmit(board, "UNL UNT LISTEN 6 MTA DATA 'X5' END", status);
    platform::IeeeTransmit(board, "UNL UNT MLA TALK 6", status);
    platform::IeeeReceiveArray(board, words, 1, 4, received, status);
    EXPECT_EQ(status, 8);
    EXPECT_FALSE(board.frame());
}

TEST(SimulatedBoard, InjectedFaults)
{
    SimulatedIeee488Board board;
    // Faults are keyed to the transfer call number, and transmits count too. The two transmits are
    // calls 1 and 2, so the three receives are calls 3, 4 and 5. Call 3 fails with status 8 and
    // receives nothing. Call 4 delivers 3 of the 8 bytes asked, with status 0. Call 5 ends after 2
    // bytes with status 32.
    board.failCall(3, 8);
    board.shortenReceive(4, 3);
    board.endReceiveEarly(5, 2);
    std::int16_t status = -1;
    platform::IeeeTransmit(board, "UNL UNT LISTEN 6 MTA DATA 'X0,9' END", status);
    platform::IeeeTransmit(board, "UNL UNT MLA TALK 6", status);
    std::vector<std::int16_t> words(20, 0);
    std::int32_t received = 0;
    platform::IeeeReceiveArray(board, words, 1, 8, received, status);
    EXPECT_EQ(status, 8);
    EXPECT_EQ(received, 0);
    platform::IeeeReceiveArray(board, words, 1, 8, received, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(received, 3);
    platform::IeeeReceiveArray(board, words, 1, 8, received, status);
    EXPECT_EQ(status, 32);
    EXPECT_EQ(received, 2);
    EXPECT_EQ(board.transferCalls(), 5);
}

TEST(NoBoard, SetUpDoesNothingAndTransfersTimeOut)
{
    // Without a board every transfer returns status 8, leaves the reply empty and leaves the words
    // untouched.
    platform::NoIeee488Board board;
    EXPECT_FALSE(board.boardPresent());
    board.ieee_initialize(21, 0);
    std::int16_t status = -1;
    platform::IeeeSend(board, 6, "S=,0", status);
    EXPECT_EQ(status, 8);
    platform::IeeeTransmit(board, "UNL", status);
    EXPECT_EQ(status, 8);
    std::string reply;
    std::int32_t length = -1;
    platform::IeeeEnter(board, reply, 180, length, 6, status);
    EXPECT_EQ(status, 8);
    EXPECT_EQ(reply, "");
    std::vector<std::int16_t> words(2, 5);
    platform::IeeeReceiveArray(board, words, 1, 4, length, status);
    EXPECT_EQ(status, 8);
    EXPECT_EQ(words, (std::vector<std::int16_t>{5, 5}));
}

TEST(Ieee488Backend, TheEnvironmentSelectsTheSimulatorOnlyByName)
{
    {
        // Only the exact value "simulated" selects the simulator. An empty value, another case,
        // another word and an unset variable all give the board-less driver.
        testsupport::ScopedEnv env("SUITE_IEEE488", "simulated");
        auto driver = platform::makeIeee488Driver();
        ASSERT_TRUE(driver->boardPresent());
        auto* board = dynamic_cast<SimulatedIeee488Board*>(driver.get());
        ASSERT_NE(board, nullptr);
        // The simulator's memory is filled when it is made, in rows of 128 counted from 1. Row 60,
        // column 70 is index 59 * 128 + 69.
        EXPECT_GT(board->memory()[59 * 128 + 69], 900);   // the peak at (60, 70)
        EXPECT_EQ(board->memory()[0], 10);
    }
    for (const char* value : {"", "Simulated", "yes"}) {
        testsupport::ScopedEnv env("SUITE_IEEE488", value);
        EXPECT_FALSE(platform::makeIeee488Driver()->boardPresent()) << value;
    }
    testsupport::ScopedEnv unset("SUITE_IEEE488", nullptr);
    EXPECT_FALSE(platform::makeIeee488Driver()->boardPresent());
}

}  // namespace
