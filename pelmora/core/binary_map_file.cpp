// Reading a binary map file.
#include "pelmora/core/binary_map_file.h"

#include "common/file_io.h"
#include "pelmora/core/count_kernels.h"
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
    // The bytes of the next `n` reals (at most remainingReals()).
    const unsigned char* nextReals(std::size_t n)
    {
        const unsigned char* reals = reinterpret_cast<const unsigned char*>(bytes_.data()) + pos_;
        pos_ += n * 8;
        return reals;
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

    // Every cell of the map is written below, or the cells not written cleared after a failure.
    record.resizeMapToFill(nx, ny);
    // The counts, one column of the map at a time: its reals rounded from the file's bytes
    // straight into the map, in the same pass told whether any of them could change a statistic.
    // Only a column holding such a value, or one with no count, is then looked at value by value.
    CellStatistics& stats = read.stats;
    std::vector<double> values;
    for (int x = 1; x <= nx; ++x) {
        const std::size_t available = blocks.remainingReals();
        const int n = static_cast<int>(std::min<std::size_t>(available, static_cast<std::size_t>(ny)));
        const unsigned char* reals = blocks.nextReals(static_cast<std::size_t>(n));
        std::int32_t* counts = record.map.column(x) + 1;
        const int flags = kernels::roundReals(reals, static_cast<std::size_t>(n), counts, record.maxCount,
                                              record.minCount, record.minPositive);
        int stored = n;
        if ((flags & kernels::kOutside) != 0 || (flags & kernels::kPasses) != 0 || !stats.settled()) {
            values.resize(static_cast<std::size_t>(ny));
            std::memcpy(values.data(), reals, static_cast<std::size_t>(n) * 8);   // little-endian host
            if ((flags & kernels::kOutside) != 0) {
                for (stored = 0; stored < n; ++stored) {
                    std::optional<std::int32_t> count = roundToCount(values[static_cast<std::size_t>(stored)]);
                    if (!count)
                        break;
                    counts[stored] = *count;
                }
            }
            stats.noteColumn(record, x, values.data(), counts, stored);
        }
        if (stored < ny) {
            // The cells after the last count read hold 0.
            std::int32_t* end = record.map.column(nx) + ny + 1;
            std::fill(counts + stored, end, 0);
            return noPoints();
        }
    }
    record.pointCount = nx * ny;

    rangeRequest(read, Axis::X, nx);
    rangeRequest(read, Axis::Y, ny);
    read.sink.repaintChance();
    return true;
}

}  // namespace pelmora
