// The NeXus map file: the two-dimensional data set of a NeXus run (nxentry/nxdata/nxdata, with
// its title) or of the entry layout (entry/data/z), read whole into the count map, optionally
// unfolded into a 256 × 64 map by the W8B re-indexing.
#pragma once

#include "pelmora/core/read_map_file.h"

#include <optional>
#include <string>

namespace pelmora {

// Largest count map a NeXus data set may give.
inline constexpr long long kMaxNexusCells = 1LL << 24;

// Reads the map path into the record with the range requests. Returns the text from which the
// end-of-read title line is made (the map title, or "titre" in the entry layout), or nullopt
// after a failure: "Erreur Nexus: " and the step in progress, " : " and the map path, shown
// through the sink, the file closed; a file that does not open is named with why (missing,
// unreadable, a folder: as unreadableFileText notes it; otherwise no NeXus file).
std::optional<std::string> readNexusMapFile(MapRead& read);

}  // namespace pelmora
