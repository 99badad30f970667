// Reading a NeXus map file.
#include "pelmora/core/nexus_map_file.h"

#include "common/file_note.h"
#include "common/nexus_run.h"
#include "platform/paths.h"
#include "pelmora/core/count_kernels.h"

#include <napi.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace pelmora {

namespace {

// Values of one stored type as counts: whole numbers within 32 bits pass as they are, reals are
// rounded (halves to even); false for a value that is not finite or lies beyond 32 bits.
template <typename Stored>
bool toCounts(const unsigned char* bytes, std::size_t n, std::int32_t* counts)
{
    if constexpr (std::is_floating_point_v<Stored>) {
        // Values well inside the 32-bit range, rounded in one pass with no exit; a row holding
        // another value (not finite, or near or beyond the limits) is then looked at value by value.
        bool inside = false;
        if constexpr (std::is_same_v<Stored, float>)
            inside = kernels::roundFloats(bytes, n, counts);
        else
            inside = (kernels::roundReals(bytes, n, counts, 0.0, 0.0, 0.0) & kernels::kOutside) == 0;
        if (inside)
            return true;
    }
    for (std::size_t i = 0; i < n; ++i) {
        Stored v;
        std::memcpy(&v, bytes + i * sizeof(Stored), sizeof(Stored));
        if constexpr (std::is_floating_point_v<Stored>) {
            std::optional<std::int32_t> c = roundToCount(static_cast<double>(v));
            if (!c)
                return false;
            counts[i] = *c;
        } else if constexpr (sizeof(Stored) < 4 || (sizeof(Stored) == 4 && std::is_signed_v<Stored>)) {
            counts[i] = static_cast<std::int32_t>(v);
        } else if constexpr (std::is_signed_v<Stored>) {
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                return false;
            counts[i] = static_cast<std::int32_t>(v);
        } else {
            if (v > static_cast<Stored>(std::numeric_limits<std::int32_t>::max()))
                return false;
            counts[i] = static_cast<std::int32_t>(v);
        }
    }
    return true;
}

bool toCounts(int type, const unsigned char* bytes, std::size_t n, std::int32_t* counts)
{
    switch (type) {
    case NX_FLOAT32: return toCounts<float>(bytes, n, counts);
    case NX_FLOAT64: return toCounts<double>(bytes, n, counts);
    case NX_INT8: return toCounts<std::int8_t>(bytes, n, counts);
    case NX_UINT8: return toCounts<std::uint8_t>(bytes, n, counts);
    case NX_INT16: return toCounts<std::int16_t>(bytes, n, counts);
    case NX_UINT16: return toCounts<std::uint16_t>(bytes, n, counts);
    case NX_INT32: return toCounts<std::int32_t>(bytes, n, counts);
    case NX_UINT32: return toCounts<std::uint32_t>(bytes, n, counts);
    case NX_INT64: return toCounts<std::int64_t>(bytes, n, counts);
    case NX_UINT64: return toCounts<std::uint64_t>(bytes, n, counts);
    default: return false;
    }
}

// Rows of the data set read at once: a block small enough to stay in the cache.
constexpr std::size_t kBlockBytes = std::size_t(1) << 18;

}  // namespace

std::optional<std::string> readNexusMapFile(MapRead& read)
{
    MapRecord& record = read.record;
    std::string step = "open";
    std::unique_ptr<common::NexusFile> file = common::NexusFile::open(record.mapPath);
    // "Erreur Nexus: <step> : <map path>", and what is wrong where the step alone does not say it.
    auto fail = [&](const std::string& text, const std::string& what = {}) -> std::optional<std::string> {
        if (file)
            file->close();
        read.sink.message(text + " : " + record.mapPath + what, std::string(), platform::Icon::None);
        return std::nullopt;
    };
    if (!file) {
        // A file the system cannot give is named with why; one it gives is no NeXus file.
        if (const int code = fileProblem(record.mapPath))
            return fail("Erreur Nexus: " + step,
                        common::fileNoteAt(record.mapPath, platform::nativePath(record.mapPath), code));
        return fail("Erreur Nexus: " + step, "\r\npas un fichier NeXus");
    }

    bool entryLayout = false;
    if (!file->openGroup("nxentry", "NXentry")) {
        step = "entry";
        if (!file->openGroup("entry", "NXentry"))
            return fail("Erreur Nexus: " + step);
        entryLayout = true;
    }
    std::string titleText = "titre";
    if (!entryLayout) {
        step = "titre";
        if (!file->openData("title"))
            return fail("Erreur Nexus: " + step);
        std::optional<std::string> title = file->readText();
        if (!title || !file->closeData())
            return fail("Erreur Nexus: " + step);
        // The title as the 256-character buffer holds it: its text, then a code 0.
        record.mapTitle = title->substr(0, 255) + std::string(1, '\0');
        titleText = record.mapTitle;
    }
    step = entryLayout ? "data-group" : "nxdata-group";
    if (!file->openGroup(entryLayout ? "data" : "nxdata", "NXdata"))
        return fail("Erreur Nexus: " + step);

    step = "opendata";
    if (!file->openData(entryLayout ? "z" : "nxdata"))
        return fail("Erreur Nexus: " + step);
    std::optional<common::NexusInfo> info = file->info();
    if (!info || info->rank != 2 || info->type == NX_CHAR)
        return fail("Erreur Nexus: " + step);
    const std::int64_t d0 = info->dims[0], d1 = info->dims[1];
    if (d0 < 1 || d0 > 32767 || d1 < 1 || d1 > 32767 || d0 * d1 > kMaxNexusCells)
        return fail("Erreur Nexus: " + step);
    if (read.options.NEWW8B && (d0 < 128 || d1 < 128))
        return fail("Erreur Nexus: W8B 128x128", "\r\nle re-indexage W8B demande au moins 128x128 valeurs, le fichier en a " +
                                                     std::to_string(d0) + "x" + std::to_string(d1));
    const int nx = static_cast<int>(d0), ny = static_cast<int>(d1);
    rangeRequest(read, Axis::X, nx);
    rangeRequest(read, Axis::Y, ny);

    read.sink.repaintChance();
    // Every cell of the map is written below, or the map cleared after a failure.
    record.resizeMapToFill(nx, ny);
    read.sink.repaintChance();
    // The data set is read a block of rows at a time in the type it is stored in, each value
    // checked and turned into a count on its way into the map, with the statistics of its row.
    const std::size_t elementBytes = common::NexusFile::storedSize(info->type);
    const std::size_t rowBytes = elementBytes * static_cast<std::size_t>(ny);
    const int blockRows = static_cast<int>(std::max<std::size_t>(1, kBlockBytes / std::max<std::size_t>(rowBytes, 1)));
    // Not cleared: every byte of it is written by a read before it is looked at.
    std::unique_ptr<unsigned char[]> block(new unsigned char[rowBytes * static_cast<std::size_t>(std::min(blockRows, nx))]);
    // A W8B map keeps the counts of the first 128 rows to unfold; the later rows are checked only.
    std::vector<std::int32_t> foldRows, checkedRow;
    if (read.options.NEWW8B) {
        foldRows.resize(static_cast<std::size_t>(128) * static_cast<std::size_t>(ny));
        checkedRow.resize(static_cast<std::size_t>(ny));
    }
    CellStatistics stats = read.stats;
    bool readOk = elementBytes != 0;
    for (int first = 0; readOk && first < nx; first += blockRows) {
        const int rows = std::min(blockRows, nx - first);
        readOk = file->readRowsStored(first, rows, block.get());
        for (int r = 0; readOk && r < rows; ++r) {
            const int x = first + r + 1;
            std::int32_t* counts = !read.options.NEWW8B ? record.map.column(x) + 1
                                   : x <= 128 ? foldRows.data() + static_cast<std::size_t>(x - 1) * static_cast<std::size_t>(ny)
                                              : checkedRow.data();
            readOk = toCounts(info->type, block.get() + static_cast<std::size_t>(r) * rowBytes, static_cast<std::size_t>(ny), counts);
            if (readOk && !read.options.NEWW8B)
                stats.noteColumn(record, x, counts, ny);
        }
        read.sink.repaintChance();
    }
    block.reset();
    // Nothing of a read that fails from here on is kept: the map cleared, the statistics at their
    // reset.
    auto failAfterRows = [&] {
        record.resizeMap(nx, ny);
        read.stats.reset(record);
        return fail("Erreur Nexus: " + step);
    };
    if (!readOk || !file->closeData())
        return failAfterRows();
    step = "closegroup";
    if (!file->closeGroup())
        return failAfterRows();
    if (!file->close())
        return failAfterRows();

    if (!read.options.NEWW8B) {
        read.stats = stats;
        record.pointCount = nx * ny;
        return titleText;
    }

    if (read.options.Option1) {
        read.texts.Text7 = "64";
        read.texts.Text11 = "64";
        read.texts.Text5 = "256";
        read.texts.Text9 = "256";
    }
    record.resizeMap(256, 64);
    for (int r = 1; r <= 128; ++r) {
        const std::int32_t* row = foldRows.data() + static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(ny);
        for (int c = 1; c <= 64; ++c) {
            record.map.at(2 * r - 1, c) = row[c - 1];
            read.stats.note(record, 2 * r - 1, c, row[c - 1]);
            record.map.at(2 * r, c) = row[128 - c];
            read.stats.note(record, 2 * r, c, row[128 - c]);
        }
        read.sink.repaintChance();
    }
    record.pointCount = 256 * 64;
    return titleText;
}

}  // namespace pelmora
