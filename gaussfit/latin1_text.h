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

}  // namespace gaussfit
