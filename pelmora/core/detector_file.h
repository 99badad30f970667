// The detector file: 256-byte records, a title record then the rows of an N × N map (N = 64 or
// 128, the map's present extent) in 2-byte cells (high byte first) or, when the title begins
// with a blank, 4-byte cells of which the first byte is the count.
#pragma once

#include "pelmora/core/read_map_file.h"

namespace pelmora {

// Reads the map path into the record's present 64 × 64 or 128 × 128 map; false after a
// failure ("Fichier inexistant", or a map of another extent refused), whose message the sink
// has shown. Records missing at the end of the file read as 0.
bool readDetectorFile(MapRead& read);

}  // namespace pelmora
