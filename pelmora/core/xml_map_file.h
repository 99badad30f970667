// XML map files in their three dialects (W8B, Q5M and the default one), read by scanning lines
// for fixed texts at fixed places, letter case included; no XML parser is involved.
#pragma once

#include "pelmora/core/read_map_file.h"

namespace pelmora {

// Messages of a read that cannot finish (title "Lecture XY.dat").
inline constexpr const char* kXmlIncomplete = "Fichier XML incomplet";
inline constexpr const char* kXmlMissing = "Fichier inexistant";

// Each reader reads the map path of `read` and returns false when ReadMapFile must end at once:
// after a failure (the message shown, what was stored kept) or, for the Q5M dialect, at its first
// line without a frame.
bool readXmlW8B(MapRead& read);
bool readXmlQ5M(MapRead& read);
bool readXmlDefault(MapRead& read);

// The three readers as ReadMapFile runs them.
XmlMapReaders xmlMapReaders();

}  // namespace pelmora
