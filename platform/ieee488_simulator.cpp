// The simulated acquisition electronics: bus command parsing, the command device's echo, the
// histogram memory's frame and stream, the journal and the injected faults.
#include "platform/ieee488_simulator.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace platform {

namespace {

constexpr std::int32_t kSyntax = 1;
constexpr std::int32_t kNotTalker = 2;
constexpr std::int32_t kQuotedInList = 4;
constexpr std::int32_t kTimeout = 8;
constexpr std::int32_t kUnknown = 16;
constexpr std::int32_t kEndOrIdentify = 32;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::optional<std::int32_t> wholeNumber(std::string_view text)
{
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// One word of a bus command line: a mnemonic or number, or a quoted text.
struct Word {
    std::string text;
    bool quotedText = false;
};

// Splits a command line into words; false when a quoted text has no closing quote.
bool splitWords(const std::string& line, std::vector<Word>& words)
{
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        if (line[i] == '\'') {
            std::size_t close = line.find('\'', i + 1);
            if (close == std::string::npos)
                return false;
            words.push_back({line.substr(i + 1, close - i - 1), true});
            i = close + 1;
            continue;
        }
        std::size_t end = line.find_first_of(" '", i);
        if (end == std::string::npos)
            end = line.size();
        words.push_back({line.substr(i, end - i), false});
        i = end;
    }
    return true;
}

}  // namespace

SimulatedIeee488Board::SimulatedIeee488Board() : memory_(kMemoryPoints, 0) {}

void SimulatedIeee488Board::fillWithPeak()
{
    // Points laid out as a 128 x 128 map (x outer): a Gaussian peak on a background of 10.
    for (std::size_t k = 0; k < memory_.size(); ++k) {
        double x = static_cast<double>(k / 128 + 1);
        double y = static_cast<double>(k % 128 + 1);
        double r2 = (x - 60.0) * (x - 60.0) + (y - 70.0) * (y - 70.0);
        memory_[k] = 10 + static_cast<std::int32_t>(std::lround(900.0 * std::exp(-r2 / (2.0 * 64.0))));
    }
}

void SimulatedIeee488Board::setReply(std::int16_t address, const std::string& reply) { setReplies_[address] = reply; }

std::optional<std::int32_t> SimulatedIeee488Board::injectedFailure()
{
    ++transferCalls_;
    auto it = failures_.find(transferCalls_);
    if (it == failures_.end())
        return std::nullopt;
    return it->second;
}

void SimulatedIeee488Board::ieee_initialize(std::int16_t busAddress, std::int16_t level)
{
    busAddress_ = busAddress;
    listeners_.clear();
    talker_ = 0;
    boardTalker_ = boardListener_ = false;
    record("ieee_initialize " + std::to_string(busAddress) + " " + std::to_string(level));
}

void SimulatedIeee488Board::ieee_settimeout(std::int16_t milliseconds)
{
    timeout_ = milliseconds;
    record("ieee_settimeout " + std::to_string(milliseconds));
}

void SimulatedIeee488Board::ieee_setoutputEOS(std::int16_t code1, std::int16_t code2)
{
    outputEos1_ = code1;
    outputEos2_ = code2;
    record("ieee_setoutputEOS " + std::to_string(code1) + " " + std::to_string(code2));
}

void SimulatedIeee488Board::ieee_setinputEOS(std::int16_t code)
{
    inputEos_ = code;
    record("ieee_setinputEOS " + std::to_string(code));
}

void SimulatedIeee488Board::deviceReceives(int address, const std::string& text)
{
    pending_[address] = text;
    if (address != kHistogramDevice)
        return;
    if (text.rfind("S=,", 0) == 0) {
        if (auto k = wholeNumber(std::string_view(text).substr(3)))
            shift_ = *k;
        return;
    }
    if (text.rfind("X", 0) == 0) {
        frame_.reset();
        streamByte_ = 0;
        std::string_view rest = std::string_view(text).substr(1);
        std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos)
            return;
        auto first = wholeNumber(rest.substr(0, comma));
        auto last = wholeNumber(rest.substr(comma + 1));
        if (first && last && *first >= 0 && *first <= *last && *last < static_cast<std::int32_t>(kMemoryPoints))
            frame_ = std::make_pair(*first, *last);
    }
}

void SimulatedIeee488Board::ieee_send(std::int16_t address, const std::string& text, std::int32_t length,
                                      std::int32_t& status)
{
    std::string sent = length < 0 ? text : text.substr(0, static_cast<std::size_t>(length));
    if (auto failure = injectedFailure())
        status = *failure;
    else if (!deviceAt(address))
        status = kTimeout;
    else {
        deviceReceives(address, sent);
        status = 0;
    }
    record("ieee_send " + std::to_string(address) + " " + quoted(sent) + " -> " + std::to_string(status));
}

void SimulatedIeee488Board::ieee_enter(std::string& buffer, std::int32_t maxLength, std::int32_t& received,
                                       std::int16_t address, std::int32_t& status)
{
    received = 0;
    std::string reply;
    if (auto failure = injectedFailure())
        status = *failure;
    else if (!deviceAt(address))
        status = kTimeout;
    else if (auto set = setReplies_.find(address); set != setReplies_.end()) {
        reply = set->second;
        setReplies_.erase(set);
        status = 0;
    } else if (auto pending = pending_.find(address); pending != pending_.end()) {
        reply = pending->second;
        pending_.erase(pending);
        status = 0;
    } else
        status = kTimeout;
    if (status == 0) {
        std::size_t n = std::min({reply.size(), static_cast<std::size_t>(std::max(maxLength, 0)), buffer.size()});
        buffer.replace(0, n, reply, 0, n);
        received = static_cast<std::int32_t>(n);
    }
    record("ieee_enter " + std::to_string(address) + " " + std::to_string(maxLength) + " -> " +
           std::to_string(received) + " " + quoted(buffer.substr(0, static_cast<std::size_t>(received))) + " " +
           std::to_string(status));
}

std::int32_t SimulatedIeee488Board::runCommands(const std::string& commands)
{
    std::vector<Word> words;
    if (!splitWords(commands, words))
        return kSyntax;
    std::size_t i = 0;
    while (i < words.size()) {
        const Word& word = words[i];
        if (word.quotedText)
            return kSyntax;
        const std::string& w = word.text;
        ++i;
        if (w == "UNL") {
            listeners_.clear();
            boardListener_ = false;
        } else if (w == "UNT") {
            talker_ = 0;
            boardTalker_ = false;
        } else if (w == "MTA") {
            boardTalker_ = true;
            talker_ = 0;
        } else if (w == "MLA") {
            boardListener_ = true;
        } else if (w == "END") {
        } else if (w == "LISTEN" || w == "TALK") {
            int taken = 0;
            while (i < words.size() && !words[i].quotedText) {
                auto n = wholeNumber(words[i].text);
                if (!n)
                    break;
                if (!deviceAt(*n))
                    return kTimeout;
                if (w == "LISTEN") {
                    listeners_.push_back(*n);
                } else {
                    boardTalker_ = false;
                    // The histogram memory talks only with a well-formed frame.
                    talker_ = (*n == kHistogramDevice && !frame_) ? 0 : *n;
                }
                ++taken;
                ++i;
            }
            if (taken == 0)
                return kSyntax;
            if (i < words.size() && (words[i].quotedText || words[i].text == "END"))
                return kQuotedInList;
        } else if (w == "DATA") {
            if (i >= words.size() || !words[i].quotedText)
                return kSyntax;
            if (!boardTalker_)
                return kNotTalker;
            for (int listener : listeners_)
                deviceReceives(listener, words[i].text);
            ++i;
        } else {
            return kUnknown;
        }
    }
    return 0;
}

void SimulatedIeee488Board::ieee_transmit(const std::string& commands, std::int32_t length, std::int32_t& status)
{
    std::string line = length < 0 ? commands : commands.substr(0, static_cast<std::size_t>(length));
    if (auto failure = injectedFailure())
        status = *failure;
    else
        status = runCommands(line);
    record("ieee_transmit " + quoted(line) + " -> " + std::to_string(status));
}

void SimulatedIeee488Board::ieee_rarray(std::uint16_t* words, std::size_t wordCapacity, std::int32_t byteCount,
                                        std::int32_t& received, std::int32_t& status)
{
    received = 0;
    int call = transferCalls_ + 1;
    if (auto failure = injectedFailure()) {
        status = *failure;
    } else if (!boardListener_) {
        status = kNotTalker;
    } else if (talker_ != kHistogramDevice || !frame_) {
        status = kTimeout;
    } else {
        std::int64_t total = (static_cast<std::int64_t>(frame_->second) - frame_->first + 1) * 4;
        std::int64_t remaining = total - streamByte_;
        std::int64_t n = std::min<std::int64_t>({std::max(byteCount, 0), remaining,
                                                 static_cast<std::int64_t>(wordCapacity) * 2});
        bool early = false;
        if (auto s = shortReceives_.find(call); s != shortReceives_.end())
            n = std::min<std::int64_t>(n, s->second);
        if (auto e = earlyEnds_.find(call); e != earlyEnds_.end()) {
            n = std::min<std::int64_t>(n, e->second);
            early = true;
        }
        if (remaining <= 0) {
            status = kTimeout;
        } else {
            for (std::int64_t j = 0; j < n; ++j) {
                std::int64_t byte = streamByte_ + j;
                auto count = static_cast<std::uint32_t>(memory_[static_cast<std::size_t>(frame_->first + byte / 4)]);
                auto value = static_cast<std::uint16_t>((count >> (8 * (byte % 4))) & 0xFF);
                std::uint16_t& word = words[j / 2];
                word = (j % 2 == 0) ? static_cast<std::uint16_t>((word & 0xFF00) | value)
                                    : static_cast<std::uint16_t>((word & 0x00FF) | (value << 8));
            }
            streamByte_ += n;
            received = static_cast<std::int32_t>(n);
            status = (early || streamByte_ >= total) ? kEndOrIdentify : 0;
        }
    }
    record("ieee_rarray " + std::to_string(byteCount) + " -> " + std::to_string(received) + " " +
           std::to_string(status));
}

}  // namespace platform
