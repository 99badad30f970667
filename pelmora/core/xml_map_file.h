// XML map files in their three dialects (W8B, Q5M and the default one), read by scanning lines
// for fixed texts at fixed places, letter case included; no XML parser is involved.
#pragma once

#include "pelmora/core/read_map_file.h"

namespace pelmora {

// Messages of a read that cannot finish (title "Lecture XY.dat"): "Fichier XML incomplet : "
// and the map path for a file cut or missing a tag, a quote or a separator; "Fichier XML
// endommagé : " with the path, CR LF and what is wrong for a file empty or not text, a count
// that is not one number or lies beyond 32 bits, an extent below 1, more counts than the map
// holds, no frame at all, or no frame of the number asked for (default dialect read alone); a
// file that cannot be read is named as unreadableFileText says.
inline constexpr const char* kXmlIncomplete = "Fichier XML incomplet";
inline constexpr const char* kXmlDamaged = "Fichier XML endommag\xE9";

// Each reader reads the map path of `read` and returns false when ReadMapFile must end at once:
// after a failure (the message shown, what was stored kept) or, for the Q5M dialect, at its first
// line without a frame.
bool readXmlW8B(MapRead& read);
bool readXmlQ5M(MapRead& read);
bool readXmlDefault(MapRead& read);

// The three readers as ReadMapFile runs them.
XmlMapReaders xmlMapReaders();

}  // namespace pelmora
