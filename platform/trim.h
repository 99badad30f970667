// The system's Trim and LCase on byte texts: a text without the spaces at its ends (tabs and
// other blanks stay), without spaces and tabs at its ends, and in lower case as Latin-1 letters.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline std::string trimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

inline std::string trimBlanksAndTabs(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// A-Z and the Latin-1 capitals À..Þ (but ×) to their small letters; other bytes unchanged.
inline std::string lowerCaseLatin1(std::string text)
{
    for (char& c : text) {
        auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
            c = static_cast<char>(u + 0x20);
    }
    return text;
}

}  // namespace platform
