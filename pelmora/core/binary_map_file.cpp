// Reading a binary map file.
#include "pelmora/core/binary_map_file.h"

#include "common/file_io.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace pelmora {

namespace {

constexpr int kMaxAxisValues = 1023;

class Blocks {
public:
    explicit Blocks(const std::string& bytes) : bytes_(bytes) {}
    bool skipTo(std::size_t offset)
    {
        pos_ = offset;
        return pos_ <= bytes_.size();
    }
    // The next 8 bytes, or false at the end of the file.
    bool next(const unsigned char*& block)
    {
        if (bytes_.size() - pos_ < 8)
            return false;
        block = reinterpret_cast<const unsigned char*>(bytes_.data()) + pos_;
        pos_ += 8;
        return true;
    }
    std::size_t remainingReals() const { return (bytes_.size() - pos_) / 8; }
    // The next `n` reals (at most remainingReals()).
    void nextReals(double* values, std::size_t n)
    {
        std::memcpy(values, bytes_.data() + pos_, n * 8);   // little-endian host
        pos_ += n * 8;
    }
    bool nextReal(double& value)
    {
        const unsigned char* block = nullptr;
        if (!next(block))
            return false;
        std::memcpy(&value, block, 8);   // little-endian host
        return true;
    }

private:
    const std::string& bytes_;
    std::size_t pos_ = 0;
};

// Counts one axis: `count` values so far, the last of them `last`. False when the file ends or
// the axis is still increasing at its 1024th value.
bool countAxis(Blocks& blocks, int count, double last, int& extent)
{
    for (;;) {
        double v = 0;
        if (!blocks.nextReal(v))
            return false;
        ++count;
        if (!(v > last)) {
            extent = count - 1;
            return true;
        }
        if (count > kMaxAxisValues)
            return false;
        last = v;
    }
}

}  // namespace

bool readBinaryMapFile(MapRead& read)
{
    MapRecord& record = read.record;
    const std::string native = platform::nativePath(record.mapPath);
    if (::access(native.c_str(), F_OK) != 0) {
        readFailure(read.sink, "Fichier inexistant");
        read.sink.busyPointer(false);
        return false;
    }
    auto noPoints = [&] {
        readFailure(read.sink, "Pas de points dans le fichier");
        read.sink.busyPointer(false);
        return false;
    };
    std::string bytes;
    if (!common::readWholeFile(native, bytes) || bytes.size() < 16)
        return noPoints();
    record.mapTitle = bytes.substr(0, 16);

    Blocks blocks(bytes);
    blocks.skipTo(16);
    int sum = 1, previous = 0;
    while (sum != 303 || previous != 0) {
        previous = sum;
        const unsigned char* block = nullptr;
        if (!blocks.next(block))
            return noPoints();
        sum = 0;
        for (int i = 0; i < 8; ++i)
            sum += block[i];
    }
    int nx = 0, ny = 0;
    if (!countAxis(blocks, 2, 1.0, nx) || !countAxis(blocks, 1, 0.0, ny))
        return noPoints();

    record.resizeMap(nx, ny);
    // The counts, one column of the map at a time: its reals taken from the file's bytes,
    // rounded into the map, then the column's statistics.
    std::vector<double> values(static_cast<std::size_t>(ny));
    for (int x = 1; x <= nx; ++x) {
        const std::size_t available = blocks.remainingReals();
        const int n = static_cast<int>(std::min<std::size_t>(available, static_cast<std::size_t>(ny)));
        blocks.nextReals(values.data(), static_cast<std::size_t>(n));
        std::int32_t* counts = record.map.column(x) + 1;
        int stored = roundInsideToCounts(values.data(), static_cast<std::size_t>(n), counts) ? n : 0;
        for (; stored < n; ++stored) {
            std::optional<std::int32_t> count = roundToCount(values[static_cast<std::size_t>(stored)]);
            if (!count)
                break;
            counts[stored] = *count;
        }
        read.stats.noteColumn(record, x, values.data(), counts, stored);
        if (stored < ny)
            return noPoints();
    }
    record.pointCount = nx * ny;

    rangeRequest(read, Axis::X, nx);
    rangeRequest(read, Axis::Y, ny);
    read.sink.repaintChance();
    return true;
}

}  // namespace pelmora
