// Reading a binary map file.
#include "pelmora/core/binary_map_file.h"

#include "common/files_read.h"
#include "common/number_display.h"
#include "pelmora/core/count_kernels.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmora {

namespace {

constexpr int kMaxAxisValues = 1023;

// The file read in 8-byte blocks through a buffer that stays in the cache, filled as the reading
// goes on: the counts never wait for the whole file.
class Blocks {
public:
    explicit Blocks(int fd) : fd_(fd), buffer_(new unsigned char[kBufferBytes]) {}
    ~Blocks() { ::close(fd_); }
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;

    // At least `want` bytes (at most kBufferBytes) ahead, or all that the file has left; a read
    // error ends the file there.
    void fill(std::size_t want)
    {
        if (end_ - pos_ >= want || ended_)
            return;
        std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
        while (end_ < want) {
            const ssize_t n = ::read(fd_, buffer_.get() + end_, kBufferBytes - end_);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n < 0)
                    error_ = errno;
                ended_ = true;
                return;
            }
            end_ += static_cast<std::size_t>(n);
        }
    }
    std::size_t ahead() const { return end_ - pos_; }
    // The system's error number of a read that failed, 0 when the file only ended.
    int error() const { return error_; }
    // The next `n` bytes (n <= ahead()).
    const unsigned char* take(std::size_t n)
    {
        const unsigned char* bytes = buffer_.get() + pos_;
        pos_ += n;
        return bytes;
    }
    // The next 8 bytes, or false at the end of the file.
    bool next(const unsigned char*& block)
    {
        fill(8);
        if (ahead() < 8)
            return false;
        block = take(8);
        return true;
    }
    // The bytes of the next reals, at most `n` (n * 8 <= kBufferBytes): as many as the file has.
    const unsigned char* nextReals(std::size_t n, std::size_t& got)
    {
        fill(n * 8);
        got = std::min(n, ahead() / 8);
        return take(got * 8);
    }
    bool nextReal(double& value)
    {
        const unsigned char* block = nullptr;
        if (!next(block))
            return false;
        std::memcpy(&value, block, 8);   // little-endian host
        return true;
    }

    static constexpr std::size_t kBufferBytes = std::size_t(1) << 18;

private:
    int fd_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t pos_ = 0, end_ = 0;
    bool ended_ = false;
    int error_ = 0;
};

// Counts one axis: `count` values so far, the last of them `last`. Empty when the axis is
// counted, else what is wrong: the file ends within it, or it is still increasing at its 1024th
// value.
std::string countAxis(Blocks& blocks, int count, double last, int& extent, const char* axis)
{
    for (;;) {
        double v = 0;
        if (!blocks.nextReal(v))
            return std::string("fin du fichier dans l'axe ") + axis;
        ++count;
        if (!(v > last)) {
            extent = count - 1;
            return {};
        }
        if (count > kMaxAxisValues)
            return std::string("axe ") + axis + " de plus de 1023 valeurs";
        last = v;
    }
}

}  // namespace

bool readBinaryMapFile(MapRead& read)
{
    MapRecord& record = read.record;
    const std::string native = platform::nativePath(record.mapPath);
    auto fail = [&](const std::string& text) {
        readFailure(read.sink, text);
        read.sink.busyPointer(false);
        return false;
    };
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(unreadableFileText(record.mapPath, errno));
    common::noteFileRead(record.mapPath);
    Blocks blocks(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return fail(unreadableFileText(record.mapPath, S_ISDIR(info.st_mode) ? EISDIR : errno));
    // A file that ends too soon is named as cut, unless the disk failed to give its bytes.
    auto cut = [&](const std::string& where) {
        if (blocks.error() != 0)
            return fail(unreadableFileText(record.mapPath, blocks.error()));
        return fail(damagedFileText(kFileIncomplete, record.mapPath, where));
    };
    blocks.fill(16);
    if (blocks.ahead() < 16)
        return cut("fin du fichier dans le titre");
    record.mapTitle = std::string(reinterpret_cast<const char*>(blocks.take(16)), 16);

    int sum = 1, previous = 0;
    while (sum != 303 || previous != 0) {
        previous = sum;
        const unsigned char* block = nullptr;
        if (!blocks.next(block))
            return cut("fin du fichier avant la marque des axes (0.0 puis 1.0)");
        sum = 0;
        for (int i = 0; i < 8; ++i)
            sum += block[i];
    }
    int nx = 0, ny = 0;
    for (auto [axis, first, last, extent] : {std::tuple{"X", 2, 1.0, &nx}, std::tuple{"Y", 1, 0.0, &ny}}) {
        const std::string wrong = countAxis(blocks, first, last, *extent, axis);
        if (wrong.rfind("fin", 0) == 0)
            return cut(wrong);
        if (!wrong.empty())
            return fail(damagedFileText(kFileDamaged, record.mapPath, wrong));
    }

    // Every cell of the map is written below, or the cells not written cleared after a failure.
    record.resizeMapToFill(nx, ny);
    // The counts, one column of the map at a time: its reals rounded from the file's bytes
    // straight into the map, in the same pass told whether any of them could change a statistic.
    // Only a column holding such a value, or one with no count, is then looked at value by value.
    CellStatistics& stats = read.stats;
    std::vector<double> values;
    for (int x = 1; x <= nx; ++x) {
        std::size_t got = 0;
        const unsigned char* reals = blocks.nextReals(static_cast<std::size_t>(ny), got);
        const int n = static_cast<int>(got);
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
            const std::string map = " (carte " + std::to_string(nx) + "x" + std::to_string(ny) + ")";
            if (stored < n)
                return fail(damagedFileText(kFileDamaged, record.mapPath,
                                            std::string(std::isfinite(values[static_cast<std::size_t>(stored)])
                                                            ? "comptage hors des 32 bits"
                                                            : "comptage non fini") +
                                                " en X=" + common::generalText(x) +
                                                " Y=" + common::generalText(stored + 1) + map));
            const long long counted = static_cast<long long>(x - 1) * ny + stored;
            return cut("fin du fichier apr\xE8s" + common::generalText(counted) + " comptages sur" +
                       common::generalText(static_cast<long long>(nx) * ny) + map);
        }
    }
    record.pointCount = nx * ny;

    rangeRequest(read, Axis::X, nx);
    rangeRequest(read, Axis::Y, ny);
    read.sink.repaintChance();
    return true;
}

}  // namespace pelmora
