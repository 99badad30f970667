// The frames of the plot link: a 4-byte big-endian length, then UTF-8 text made of a verb,
// a line feed and the verb's argument. A peer that sends a frame longer than 64 KiB, an
// empty frame or a frame without a known verb is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace plotlink {

inline constexpr std::size_t maxFrameLength = 64 * 1024;

// The verbs of a conversation.
inline constexpr const char* verbInit = "INIT";
inline constexpr const char* verbAdvise = "ADVISE";
inline constexpr const char* verbExec = "EXEC";
inline constexpr const char* verbData = "DATA";
inline constexpr const char* verbAck = "ACK";
inline constexpr const char* verbNack = "NACK";

struct Message {
    std::string verb;
    std::string argument;  // UTF-8, possibly empty
};

// The bytes of one frame carrying verb and argument (argument in UTF-8). An argument too long
// for one frame gives no frame (nullopt).
std::optional<std::string> encodeFrame(const std::string& verb, const std::string& argument = {});

// Collects the bytes a peer sends and cuts them into messages.
class FrameReader {
public:
    enum class Status { Message, NeedMore, Malformed };

    void append(const char* data, std::size_t size);
    void append(const std::string& bytes) { append(bytes.data(), bytes.size()); }
    // The next complete message into `out`; Malformed once the stream is broken (a length above
    // the limit or 0, text that is not UTF-8, no line feed after the verb, an unknown verb).
    Status next(Message& out);
    std::size_t buffered() const { return buffer_.size() - start_; }

private:
    std::string buffer_;
    std::size_t start_ = 0;
    bool broken_ = false;
};

// True when bytes are well-formed UTF-8.
bool isUtf8(const std::string& bytes);

// The box texts of the suite are bytes shown as Latin-1; on the link they travel as UTF-8.
std::string latin1ToUtf8(const std::string& latin1);
// Characters above U+00FF cannot come from a box; they become "?".
std::string utf8ToLatin1(const std::string& utf8);

}  // namespace plotlink
