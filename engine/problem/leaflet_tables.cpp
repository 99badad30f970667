// The lipids of the leaflets from the installed tables.
#include "engine/problem/leaflet_tables.h"

#include "engine/components/scattering_length.h"
#include "engine/files/key_value_lines.h"
#include "platform/paths.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace sepdrin {

namespace {

[[noreturn]] void slip(int line, const std::string& what)
{
    throw EngineStop{fileLineWhere(kModelAdditionsFileName, line) + "leaflet: " + what};
}

LeafletPart partOf(const LeafletComponent& leaflet, const char* which, const LipidPart& part,
                   const scattering::ScatteringTable& table)
{
    LeafletPart p;
    p.volume = part.volume;
    const ScatteringLength light = formulaScatteringLength(part.formula, table, 0.0);
    const ScatteringLength heavy = formulaScatteringLength(part.formula, table, 1.0);
    if (!light.ok() || !heavy.ok())
        slip(leaflet.line, leaflet.lipid + " " + which + ": no scattering length of " + part.formula + " (" +
                               (light.ok() ? heavy.message : light.message) + ")");
    p.bLight = light.b;
    p.bHeavy = heavy.b;
    return p;
}

// The first of the paths that names a file, or the first path.
std::string firstFile(const std::string& name)
{
    const std::string beside = platform::joinPath(engineTablesFolder(), name);
    if (std::filesystem::is_regular_file(beside)) return beside;
    const std::string program = platform::joinPath(platform::executableFolder(), name);
    return std::filesystem::is_regular_file(program) ? program : beside;
}

}  // namespace

std::string engineTablesFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&engineTablesFolder), &info) == 0 || !info.dli_fname) return {};
    return std::filesystem::path(info.dli_fname).parent_path().string();
}

void resolveLeaflets(ModelAdditions& additions, const LipidTable& lipids, const scattering::ScatteringTable& table)
{
    for (LeafletComponent& leaflet : additions.leaflets) {
        if (!lipids.message.empty()) slip(leaflet.line, "the lipid table cannot be read:" + lipids.message);
        if (!table.message.empty() && table.rows.empty())
            slip(leaflet.line, "the scattering table cannot be read: " + table.message);
        const Lipid* lipid = lipids.find(leaflet.lipid);
        if (!lipid) {
            std::string known;
            for (const Lipid& l : lipids.lipids) known += (known.empty() ? "" : ", ") + l.name;
            slip(leaflet.line, "no lipid " + leaflet.lipid + " in " + kLipidTableFileName + " (" + known + ")");
        }
        leaflet.head = partOf(leaflet, "head", lipid->head, table);
        leaflet.tail = partOf(leaflet, "tail", lipid->tail, table);
        leaflet.resolved = true;
    }
}

void resolveLeaflets(ModelAdditions& additions)
{
    if (additions.leaflets.empty()) return;
    static std::once_flag once;
    static LipidTable lipids;
    static scattering::ScatteringTable table;
    std::call_once(once, [] {
        lipids = readLipidTable(firstFile(kLipidTableFileName));
        table = scattering::readScatteringTable(firstFile(scattering::kTableFileName));
    });
    resolveLeaflets(additions, lipids, table);
}

}  // namespace sepdrin
