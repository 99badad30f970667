// Names of the cases of a table-driven test, as GoogleTest and CTest list them: the case's
// number and its content in letters, digits and underscores, e.g. "3_H2_O" for "H2,O".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace testsupport {

inline std::string caseName(std::size_t index, std::string_view content)
{
    std::string name = std::to_string(index) + '_';
    for (unsigned char c : content) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (plain)
            name += static_cast<char>(c);
        else if (name.back() != '_')
            name += '_';
    }
    if (name.back() == '_') name.pop_back();
    return name;
}

}  // namespace testsupport
