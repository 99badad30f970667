// The window's messages are written here in UTF-8; boxes show bytes as Latin-1.
#pragma once

#include <string>
#include <string_view>

namespace gaussfit {

// Latin-1 bytes of a UTF-8 text whose letters are all in Latin-1.
inline std::string latin1(std::string_view utf8)
{
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size())
            bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        else
            bytes += static_cast<char>(c);
    }
    return bytes;
}

// A text quoted in a message, with its line ends shown as <CR> and <LF> so that the message
// keeps its lines.
inline std::string quotedInMessage(std::string_view text)
{
    std::string shown;
    for (char c : text) {
        if (c == '\r') shown += "<CR>";
        else if (c == '\n') shown += "<LF>";
        else shown += c;
    }
    return shown;
}

}  // namespace gaussfit
