// Simulated acquisition electronics on the IEEE-488 bus: the board at bus address 21, a command
// device at 5 and the histogram memory at 6 (262144 counts, framed by "X<first>,<last>" and
// streamed four bytes a point, least significant first). Every call is kept in a journal, and
// faults can be injected, so the acquisition dialogue is tested without hardware.
#pragma once

#include "platform/ieee488.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class SimulatedIeee488Board final : public Ieee488Driver {
public:
    static constexpr std::int16_t kBoardAddress = 21;
    static constexpr std::int16_t kCommandDevice = 5;
    static constexpr std::int16_t kHistogramDevice = 6;
    static constexpr std::size_t kMemoryPoints = 262144;

    SimulatedIeee488Board();

    bool boardPresent() const override { return true; }
    void ieee_initialize(std::int16_t busAddress, std::int16_t level) override;
    void ieee_settimeout(std::int16_t milliseconds) override;
    void ieee_setoutputEOS(std::int16_t code1, std::int16_t code2) override;
    void ieee_setinputEOS(std::int16_t code) override;
    void ieee_send(std::int16_t address, const std::string& text, std::int32_t length,
                   std::int32_t& status) override;
    void ieee_enter(std::string& buffer, std::int32_t maxLength, std::int32_t& received, std::int16_t address,
                    std::int32_t& status) override;
    void ieee_transmit(const std::string& commands, std::int32_t length, std::int32_t& status) override;
    void ieee_rarray(std::uint16_t* words, std::size_t wordCapacity, std::int32_t byteCount,
                     std::int32_t& received, std::int32_t& status) override;

    // ----- What the tests set and look at -----

    // The histogram memory (262144 counts), sent as stored whatever shift was asked for.
    std::vector<std::int32_t>& memory() { return memory_; }
    // Fills the memory with a peak on a flat background (the picture the program shows when the
    // simulator is selected by the environment).
    void fillWithPeak();

    // The reply the next enter from `address` returns instead of the echo of the last command.
    void setReply(std::int16_t address, const std::string& reply);
    // The shift last asked for with "S=,k" (nullopt before any).
    std::optional<int> shift() const { return shift_; }

    // Every call, one line each: "ieee_send 6 'S=,2' -> 0", "ieee_rarray 65532 -> 65532 0", ...
    const std::vector<std::string>& journal() const { return journal_; }
    // Transfer calls only (send, enter, transmit, rarray), numbered from 1 in the order made.
    int transferCalls() const { return transferCalls_; }

    // Faults: the nth transfer call (counted from 1) returns `status` and transfers nothing.
    void failCall(int n, std::int32_t status) { failures_[n] = status; }
    // The nth transfer call, when it is a receive, delivers at most `bytes` bytes (status 0).
    void shortenReceive(int n, std::int32_t bytes) { shortReceives_[n] = bytes; }
    // The nth transfer call, when it is a receive, delivers at most `bytes` bytes and ends with
    // the end-or-identify line (status 32).
    void endReceiveEarly(int n, std::int32_t bytes) { earlyEnds_[n] = bytes; }

    // Settings last made by the set-up calls.
    std::int16_t busAddress() const { return busAddress_; }
    std::int16_t timeout() const { return timeout_; }
    std::int16_t outputEos1() const { return outputEos1_; }
    std::int16_t outputEos2() const { return outputEos2_; }
    std::int16_t inputEos() const { return inputEos_; }
    // The last frame asked for, first and last point (nullopt when none or malformed).
    std::optional<std::pair<std::int32_t, std::int32_t>> frame() const { return frame_; }

private:
    bool deviceAt(int address) const { return address == kCommandDevice || address == kHistogramDevice; }
    std::optional<std::int32_t> injectedFailure();
    void record(std::string line) { journal_.push_back(std::move(line)); }
    std::int32_t runCommands(const std::string& commands);
    void deviceReceives(int address, const std::string& text);

    std::vector<std::int32_t> memory_;
    std::map<int, std::string> pending_;   // reply each device holds for the next enter
    std::map<int, std::string> setReplies_;
    std::optional<int> shift_;
    std::vector<std::string> journal_;
    int transferCalls_ = 0;
    std::map<int, std::int32_t> failures_, shortReceives_, earlyEnds_;

    std::int16_t busAddress_ = 0, timeout_ = 0, outputEos1_ = 0, outputEos2_ = 0, inputEos_ = 0;

    // Bus state.
    bool boardTalker_ = false;
    bool boardListener_ = false;
    std::vector<int> listeners_;
    int talker_ = 0;   // device address, 0 = none (the board's own talking is boardTalker_)
    std::optional<std::pair<std::int32_t, std::int32_t>> frame_;
    std::int64_t streamByte_ = 0;   // next byte of the framed points to send
};

}  // namespace platform
