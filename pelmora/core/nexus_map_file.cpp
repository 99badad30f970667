// Reading a NeXus map file.
#include "pelmora/core/nexus_map_file.h"

#include "common/nexus_run.h"

#include <napi.h>

#include <vector>

namespace pelmora {

namespace {

// Values of the data set rounded to counts; false when one is not finite or beyond 32 bits.
bool roundAll(const std::vector<double>& values, std::vector<std::int32_t>& counts)
{
    counts.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::optional<std::int32_t> c = roundToCount(values[i]);
        if (!c)
            return false;
        counts[i] = *c;
    }
    return true;
}

}  // namespace

std::optional<std::string> readNexusMapFile(MapRead& read)
{
    MapRecord& record = read.record;
    std::string step = "open";
    std::unique_ptr<common::NexusFile> file = common::NexusFile::open(record.mapPath);
    auto fail = [&](const std::string& text) -> std::optional<std::string> {
        if (file)
            file->close();
        read.sink.message(text, std::string(), platform::Icon::None);
        return std::nullopt;
    };
    if (!file)
        return fail("Erreur Nexus: " + step);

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
        return fail("Erreur Nexus: W8B 128x128");
    const int nx = static_cast<int>(d0), ny = static_cast<int>(d1);
    rangeRequest(read, Axis::X, nx);
    rangeRequest(read, Axis::Y, ny);

    read.sink.repaintChance();
    record.resizeMap(nx, ny);
    read.sink.repaintChance();
    // Read as 8-byte reals whatever the layout: the 4-byte reals of the nxentry layout convert
    // exactly, and counts stored as whole numbers keep every digit.
    std::vector<std::int32_t> counts;
    std::vector<double> values;
    const bool readOk = file->readAll(values) && roundAll(values, counts);
    values = {};
    if (!readOk || counts.size() != static_cast<std::size_t>(d0 * d1) || !file->closeData())
        return fail("Erreur Nexus: " + step);
    step = "closegroup";
    if (!file->closeGroup())
        return fail("Erreur Nexus: " + step);
    if (!file->close()) {
        read.sink.message("Erreur Nexus: " + step, std::string(), platform::Icon::None);
        return std::nullopt;
    }

    read.sink.repaintChance();
    if (!read.options.NEWW8B) {
        for (int x = 1; x <= nx; ++x) {
            const std::int32_t* values = counts.data() + static_cast<std::size_t>(x - 1) * static_cast<std::size_t>(ny);
            for (int y = 1; y <= ny; ++y) {
                std::int32_t v = values[y - 1];
                record.map.at(x, y) = v;
                read.stats.note(record, x, y, v);
            }
            read.sink.repaintChance();
        }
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
        const std::int32_t* row = counts.data() + static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(ny);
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
