// Map files written by the tests: binary map files, detector files and NeXus maps.
#pragma once

#include "common/nexus_fixture.h"
#include "pelmora/core/map_record.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace pelmoratest {

inline void putReal(std::string& bytes, double v)
{
    char b[8];
    std::memcpy(b, &v, 8);
    bytes.append(b, 8);
}

// A binary map file: the title (16 bytes), `headerBlocks` blocks of 0x11 bytes, the mark 0, 1,
// X values 2..nx-1, the X end mark 0, Y values 1..ny-1, the Y end mark 0 (when wanted), then
// the counts count(x, y), x outer.
struct BinaryMap {
    std::string title = std::string("Run 2d title....", 16);
    int headerBlocks = 2;
    int nx = 4, ny = 3;
    bool yEndMark = true;
    std::function<double(int, int)> count = [](int x, int y) { return 100.0 * x + y; };
    std::string bytes() const
    {
        std::string b = title;
        for (int i = 0; i < headerBlocks; ++i)
            b.append(8, '\x11');
        for (int i = 0; i < nx; ++i)
            putReal(b, i);
        putReal(b, 0);   // X end mark, standing for the first Y value
        for (int j = 1; j < ny; ++j)
            putReal(b, j);
        if (yEndMark)
            putReal(b, 0);
        for (int x = 1; x <= nx; ++x)
            for (int y = 1; y <= ny; ++y)
                putReal(b, count(x, y));
        return b;
    }
};

// A detector file of n × n cells, 2-byte or 4-byte, cells value(x, y) laid out by rows.
inline std::string detectorFile(int n, bool fourByte, const std::function<int(int, int)>& value,
                                const std::string& titleStart = "")
{
    std::string title = titleStart.empty() ? (fourByte ? std::string(" detector") : std::string("0detector")) : titleStart;
    title.resize(256, 'T');
    std::string data;
    for (int y = 1; y <= n; ++y)
        for (int x = 1; x <= n; ++x) {
            int v = value(x, y);
            if (fourByte) {
                data.push_back(static_cast<char>(v & 0xFF));
                data.push_back('\x01');
                data.push_back('\x02');
                data.push_back('\x03');
            } else {
                data.push_back(static_cast<char>((v >> 8) & 0xFF));
                data.push_back(static_cast<char>(v & 0xFF));
            }
        }
    return title + data;
}

}  // namespace pelmoratest
