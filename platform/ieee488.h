// The IEEE-488 board through which the detector-map program talks to the acquisition
// electronics: the eight driver operations, the four wrappers the program calls them through,
// and the choice of backend (SUITE_IEEE488=simulated selects the simulated electronics; anything
// else the "no board" backend, so that simulated counts never pass for a measurement).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The driver's eight operations. Statuses are those of the board: 0 success, 1 syntax, 2 not a
// talker or listener, 4 quoted text or END in a LISTEN or TALK list, 8 time-out or no device,
// 16 unknown command, 32 transfer ended by the end-or-identify line.
class Ieee488Driver {
public:
    virtual ~Ieee488Driver() = default;

    // False when no board can be reached (the "no board" backend).
    virtual bool boardPresent() const = 0;

    // Set-up operations: nothing is returned.
    virtual void ieee_initialize(std::int16_t busAddress, std::int16_t level) = 0;
    virtual void ieee_settimeout(std::int16_t milliseconds) = 0;
    virtual void ieee_setoutputEOS(std::int16_t code1, std::int16_t code2) = 0;
    virtual void ieee_setinputEOS(std::int16_t code) = 0;

    // Sends `text` (8-bit) to the device at `address`; length -1 sends the whole text.
    virtual void ieee_send(std::int16_t address, const std::string& text, std::int32_t length,
                           std::int32_t& status) = 0;
    // Reads a reply of at most `maxLength` characters from the device at `address` into
    // `buffer` (which holds at least `maxLength` characters); `received` is its length.
    virtual void ieee_enter(std::string& buffer, std::int32_t maxLength, std::int32_t& received,
                            std::int16_t address, std::int32_t& status) = 0;
    // Sends a line of bus command mnemonics ("UNL UNT LISTEN 6 MTA DATA 'X0,16383' END").
    virtual void ieee_transmit(const std::string& commands, std::int32_t length, std::int32_t& status) = 0;
    // Receives up to `byteCount` bytes (at most 65534) into `words` (capacity `wordCapacity`
    // 16-bit words), the first byte of each pair as the low byte of a word.
    virtual void ieee_rarray(std::uint16_t* words, std::size_t wordCapacity, std::int32_t byteCount,
                             std::int32_t& received, std::int32_t& status) = 0;
};

// The backend the environment selects: the simulated electronics when SUITE_IEEE488 is
// "simulated" (their histogram memory holding a peak on a flat background), otherwise no board.
std::unique_ptr<Ieee488Driver> makeIeee488Driver();

// The backend without a board: set-up calls do nothing, every transfer answers 8 at once.
class NoIeee488Board final : public Ieee488Driver {
public:
    bool boardPresent() const override { return false; }
    void ieee_initialize(std::int16_t, std::int16_t) override {}
    void ieee_settimeout(std::int16_t) override {}
    void ieee_setoutputEOS(std::int16_t, std::int16_t) override {}
    void ieee_setinputEOS(std::int16_t) override {}
    void ieee_send(std::int16_t, const std::string&, std::int32_t, std::int32_t& status) override;
    void ieee_enter(std::string&, std::int32_t, std::int32_t& received, std::int16_t,
                    std::int32_t& status) override;
    void ieee_transmit(const std::string&, std::int32_t, std::int32_t& status) override;
    void ieee_rarray(std::uint16_t*, std::size_t, std::int32_t, std::int32_t& received,
                     std::int32_t& status) override;
};

// ----- The wrappers the acquisition dialogue calls -----

// The reply of the device at `address`: `maxLength` blanks handed to the driver, cut to the
// received length.
void IeeeEnter(Ieee488Driver& driver, std::string& reply, std::int16_t maxLength, std::int32_t& receivedLength,
               std::int16_t address, std::int16_t& status);
void IeeeSend(Ieee488Driver& driver, std::int16_t address, const std::string& text, std::int16_t& status);
void IeeeTransmit(Ieee488Driver& driver, const std::string& text, std::int16_t& status);

// Words of the receive buffer a receive can fill (positions 1 to 32767 of 0..32767).
inline constexpr std::size_t kReceiveBufferWords = 32768;

// Receives `byteCount` bytes (0 to 65534) into a cleared 32768-word buffer from its position 1,
// then copies the received words (half the received length, rounded up) into `words` from the
// 1-based position `start` on (words[start + k - 1] = buffer[k], `words` indexed from 0 standing
// for position 1). Nothing is copied beyond the receive buffer nor beyond `words`, whatever
// length the driver reports.
void IeeeReceiveArray(Ieee488Driver& driver, std::vector<std::int16_t>& words, std::int32_t start,
                      std::int32_t byteCount, std::int32_t& receivedLength, std::int16_t& status);

}  // namespace platform
