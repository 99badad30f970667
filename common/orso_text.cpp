// Latin-1 and UTF-8 texts of ORSO files.
#include "common/orso_text.h"

namespace common {

// Each UTF-8 sequence is decoded to its code point and written as one byte. If any sequence is
// malformed, the whole input is returned unchanged, so no result mixes converted and unconverted
// bytes. A malformed sequence is a bad lead byte, a sequence cut off at the end, or a byte that is
// not a continuation byte.
std::string orsoToLatin1(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte gives the sequence length: 110xxxxx gives 2, 1110xxxx gives 3, and
        // 11110xxx gives 4. A stray continuation byte or a byte from 0xF8 up gives 0.
        const std::size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > utf8.size())
            return std::string(utf8);
        // The mask keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for
        // 4. For C3 A9: 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is "é".
        unsigned long code = c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::string(utf8);
            code = (code << 6) | (next & 0x3F);
        }
        out += code <= 0xFF ? static_cast<char>(code) : '?';
        i += length;
    }
    return out;
}

std::string latin1ToOrso(std::string_view latin1)
{
    std::string out;
    out.reserve(latin1.size());
    for (char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // A byte from 0x80 up becomes a two-byte sequence. For 0xE9: 0xC0 | 3 = 0xC3 and 0x80
            // | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace common
