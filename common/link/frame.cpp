// Frames of the plot link: encoding, cutting a byte stream into messages, text conversion.
#include "common/link/frame.h"

#include <array>

namespace plotlink {

namespace {

bool knownVerb(const std::string& verb)
{
    static const std::array<const char*, 6> verbs{verbInit, verbAdvise, verbExec,
                                                  verbData, verbAck,    verbNack};
    for (const char* v : verbs)
        if (verb == v) return true;
    return false;
}

}  // namespace

std::optional<std::string> encodeFrame(const std::string& verb, const std::string& argument)
{
    const std::size_t length = verb.size() + 1 + argument.size();
    if (length > maxFrameLength) return std::nullopt;
    std::string frame;
    frame.reserve(4 + length);
    frame.push_back(static_cast<char>((length >> 24) & 0xFF));
    frame.push_back(static_cast<char>((length >> 16) & 0xFF));
    frame.push_back(static_cast<char>((length >> 8) & 0xFF));
    frame.push_back(static_cast<char>(length & 0xFF));
    frame += verb;
    frame.push_back('\n');
    frame += argument;
    return frame;
}

void FrameReader::append(const char* data, std::size_t size)
{
    if (broken_) return;
    // Drop what has been consumed before the buffer grows again.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > maxFrameLength) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(data, size);
}

FrameReader::Status FrameReader::next(Message& out)
{
    if (broken_) return Status::Malformed;
    if (buffered() < 4) return Status::NeedMore;
    const auto byte = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(buffer_[start_ + i]));
    };
    const std::size_t length = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    if (length == 0 || length > maxFrameLength) {
        broken_ = true;
        return Status::Malformed;
    }
    if (buffered() < 4 + length) return Status::NeedMore;
    std::string text = buffer_.substr(start_ + 4, length);
    start_ += 4 + length;
    const std::size_t newline = text.find('\n');
    if (newline == std::string::npos || !isUtf8(text)) {
        broken_ = true;
        return Status::Malformed;
    }
    Message message{text.substr(0, newline), text.substr(newline + 1)};
    if (!knownVerb(message.verb)) {
        broken_ = true;
        return Status::Malformed;
    }
    out = std::move(message);
    return Status::Message;
}

bool isUtf8(const std::string& bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t extra;
        unsigned long code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            code = (code << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
        if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string latin1ToUtf8(const std::string& latin1)
{
    std::string out;
    out.reserve(latin1.size());
    for (char ch : latin1) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string utf8ToLatin1(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            const unsigned char c2 = static_cast<unsigned char>(utf8[i + 1]);
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (c2 & 0x3F)));
            i += 2;
        } else {
            // A character beyond Latin-1: skip its continuation bytes.
            std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            out.push_back('?');
            i += len;
        }
    }
    return out;
}

}  // namespace plotlink
