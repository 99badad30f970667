// Reading a detector file.
#include "pelmora/core/detector_file.h"

#include "common/file_io.h"
#include "common/number_display.h"

namespace pelmora {

namespace {

constexpr std::size_t kRecord = 256;

// The bytes of the file from its record 2 on (the file holds all of them).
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

// Bytes of data an n × n map needs after the title record.
std::size_t dataBytesNeeded(int n, bool fourByteCells)
{
    return static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * (fourByteCells ? 4u : 2u);
}

}  // namespace

std::string shortDetectorFileText(const std::string& mapPath, std::size_t fileBytes, int n, bool fourByteCells)
{
    const std::size_t data = fileBytes > kRecord ? fileBytes - kRecord : 0;
    int fits = 0;
    for (int size : {128, 64}) {
        if (size < n && data >= dataBytesNeeded(size, fourByteCells)) {
            fits = size;
            break;
        }
    }
    const std::string size = std::to_string(n) + "x" + std::to_string(n);
    const std::string length = common::generalText(static_cast<long long>(fileBytes));
    std::string text = "Fichier d\xE9tecteur trop court pour une carte " + size + " : " + mapPath + "\r\n" + length + " octets";
    if (fits != 0)
        return text + ", longueur d'une carte " + std::to_string(fits) + "x" + std::to_string(fits);
    return text + ", moins qu'une carte 64x64";
}

std::string longDetectorFileText(const std::string& mapPath, std::size_t fileBytes, int n, bool fourByteCells)
{
    const std::string size = std::to_string(n) + "x" + std::to_string(n);
    const std::string length = common::generalText(static_cast<long long>(fileBytes));
    std::string text = "Fichier d\xE9tecteur trop long pour une carte " + size + " : " + mapPath + "\r\n" + length + " octets";
    for (int other : {64, 128}) {
        if (other != n && fileBytes == kRecord + dataBytesNeeded(other, fourByteCells))
            return text + ", longueur d'une carte " + std::to_string(other) + "x" + std::to_string(other);
    }
    return text + " au lieu de " + std::to_string(kRecord + dataBytesNeeded(n, fourByteCells));
}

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
    common::FileFailure failure;
    if (!common::readWholeFile(record.mapPath, file, failure)) {
        readFailure(read.sink, unreadableFileText(record.mapPath, failure.code));
        read.sink.busyPointer(false);
        return false;
    }
    std::string title = file.substr(0, std::min(file.size(), kRecord));
    title.resize(kRecord, '\0');
    const bool fourByteCells = static_cast<unsigned char>(title[0]) == 32;
    // A file shorter than the map asked for would fill the missing rows with nothing the
    // detector counted: the read stops, naming the size the file's length fits.
    if (file.size() < kRecord + dataBytesNeeded(n, fourByteCells)) {
        readFailure(read.sink, shortDetectorFileText(record.mapPath, file.size(), n, fourByteCells));
        read.sink.busyPointer(false);
        return false;
    }
    // A longer one is a map of another size, or another kind of file under a detector file's
    // name: nothing in it says which of its bytes would be the map.
    if (file.size() > kRecord + dataBytesNeeded(n, fourByteCells)) {
        readFailure(read.sink, longDetectorFileText(record.mapPath, file.size(), n, fourByteCells));
        read.sink.busyPointer(false);
        return false;
    }
    record.mapTitle = title;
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
