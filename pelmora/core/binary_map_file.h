// The binary map file (".2d"): a 16-character title, header blocks, the axis start mark 0.0,
// 1.0, the X and Y axes as increasing 8-byte reals each ended by a value not greater, then the
// counts as 8-byte reals, x outer. The axes only give the extents.
#pragma once

#include "pelmora/core/read_map_file.h"

namespace pelmora {

// Reads the map path into the record with the range requests; false after a failure, whose
// message the sink has shown: a file missing or unreadable (unreadableFileText), one cut before
// its last count ("Fichier incomplet", naming where it ends) or a damaged one ("Fichier
// endommagé": an axis of more than 1023 values, a count beyond 32 bits).
bool readBinaryMapFile(MapRead& read);

}  // namespace pelmora
