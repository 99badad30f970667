// The detector file: 256-byte records, a title record then the rows of an N × N map (N = 64 or
// 128, the map's present extent) in 2-byte cells (high byte first) or, when the title begins
// with a blank, 4-byte cells of which the first byte is the count.
#pragma once

#include "pelmora/core/read_map_file.h"

namespace pelmora {

// Reads the map path into the record's present 64 × 64 or 128 × 128 map; false after a
// failure, whose message the sink has shown and which leaves the record as it was: the file is
// missing or unreadable (unreadableFileText), the map has another extent, or the file's length
// is not that of the map asked for (fewer data bytes than it needs, or more).
bool readDetectorFile(MapRead& read);

// The message of a detector file of `fileBytes` bytes too short for an n × n map: it names the
// file, its length and the largest offered map (128 × 128, 64 × 64) smaller than n that its
// length holds, or says that it holds less than a 64 × 64 map.
std::string shortDetectorFileText(const std::string& mapPath, std::size_t fileBytes, int n, bool fourByteCells);

// The message of a detector file of `fileBytes` bytes longer than an n × n map: it names the
// file, its length and the other offered map whose length it has, or the length expected.
std::string longDetectorFileText(const std::string& mapPath, std::size_t fileBytes, int n, bool fourByteCells);

}  // namespace pelmora
