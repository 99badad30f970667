// Files the calculator tests read: curve files, binary 1-D files and raw count files.
#pragma once

#include "common/curve_file.h"

#include <cstring>
#include <string>
#include <vector>

namespace yestraltest {

inline std::string curveText(const std::string& title, const std::vector<float>& x, const std::vector<float>& y,
                             const std::vector<float>& dy)
{
    return common::curveFileText(title, x, y, dy);
}

inline std::string binary1D(const std::vector<double>& values)
{
    std::string bytes(496, 'h');
    for (double v : values) {
        char b[8];
        std::memcpy(b, &v, 8);  // the test machine is little-endian, as the format
        bytes.append(b, 8);
    }
    return bytes;
}

// A raw count file: header with "Nb data" = nbData, `records` count records, channel c
// holding count c.
inline std::string rawFile(const std::string& nbData, int records)
{
    std::string header(256, ' ');
    header.replace(0, 6, "TV1234");
    header.replace(6, 10, " raw title");
    header.replace(61, nbData.size(), nbData);
    std::string bytes = header;
    for (int c = 1; c <= 128 * records; ++c) {
        bytes += static_cast<char>(c / 256);
        bytes += static_cast<char>(c % 256);
    }
    return bytes;
}

}  // namespace yestraltest
