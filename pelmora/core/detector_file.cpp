// Reading a detector file.
#include "pelmora/core/detector_file.h"

#include "common/file_io.h"
#include "platform/paths.h"

namespace pelmora {

namespace {

constexpr std::size_t kRecord = 256;

// The bytes of the file from its record 2 on, as many as `size`, missing ones 0.
class DataBytes {
public:
    explicit DataBytes(const std::string& file) : file_(file) {}
    unsigned byteAt(std::size_t dataOffset) const
    {
        std::size_t at = kRecord + dataOffset;
        return at < file_.size() ? static_cast<unsigned char>(file_[at]) : 0u;
    }

private:
    const std::string& file_;
};

}  // namespace

bool readDetectorFile(MapRead& read)
{
    MapRecord& record = read.record;
    const int n = record.nx();
    if (n != record.ny() || (n != 64 && n != 128)) {
        readFailure(read.sink, "Fichier d\xE9tecteur : carte 64x64 ou 128x128 seulement");
        read.sink.busyPointer(false);
        return false;
    }
    std::string file;
    if (!common::readWholeFile(platform::nativePath(record.mapPath), file)) {
        readFailure(read.sink, "Fichier inexistant");
        read.sink.busyPointer(false);
        return false;
    }
    std::string title = file.substr(0, std::min(file.size(), kRecord));
    title.resize(kRecord, '\0');
    record.mapTitle = title;
    const bool fourByteCells = static_cast<unsigned char>(title[0]) == 32;
    read.sink.busyPointer(true);
    read.sink.repaintChance();

    DataBytes data(file);
    auto take = [&](int x, int y, std::int32_t v) {
        record.map.at(x, y) = v;
        read.stats.note(record, x, y, v);
    };
    for (int y = 1; y <= n; ++y) {
        for (int x = 1; x <= n; ++x) {
            std::size_t offset = 0;
            if (!fourByteCells && n == 128)
                offset = static_cast<std::size_t>(y - 1) * kRecord + 2 * static_cast<std::size_t>(x - 1);
            else if (!fourByteCells)   // n = 64: rows 2r - 1 and 2r share record r + 1
                offset = static_cast<std::size_t>(y - 1) * 128 + 2 * static_cast<std::size_t>(x - 1);
            else   // 4-byte cells: 64 a record; n = 128 takes two records a row
                offset = (static_cast<std::size_t>(y - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x - 1)) * 4;
            std::int32_t v = fourByteCells ? static_cast<std::int32_t>(data.byteAt(offset))
                                           : static_cast<std::int32_t>(256 * data.byteAt(offset) + data.byteAt(offset + 1));
            take(x, y, v);
        }
    }
    record.pointCount = n * n;
    return true;
}

}  // namespace pelmora
