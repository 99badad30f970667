// Cut profile files: a curve file holding I(y) or I(x) of the count map record, its name proposed
// from the map file's name, written into the save folder when the save dialog is confirmed.
#pragma once

#include "pelmora/core/map_record.h"

#include <functional>
#include <string>

namespace pelmora {

inline constexpr const char* kRenameByHand = "Nom du fichier \xE0 changer manuellement";

// The name proposed for a cut profile of the map `mapPath`: lower-cased, everything from its
// first ".dat" (or, failing that, ".nex") replaced by ".00", without the folder part. An ending
// found before the second character counts as not found: the proposal is then the lower-cased
// name and `renameByHand` is set.
struct CutProfileProposal {
    std::string name;
    bool renameByHand = false;
};
CutProfileProposal proposeCutProfileName(const std::string& mapPath);

// The boxes of the save dialog `PELMORA_sauve`.
struct SaveBoxes {
    std::string Text_dirsav = "d:\\data";
    std::string Text_fisav = "file_name";
};

// Before the save dialog shows: the proposal goes into `Text_fisav` and the confirmation flag is
// cleared; "Nom du fichier à changer manuellement" (exclamation, "Attention") when the name must
// be changed by hand.
void prepareCutProfileSave(MapRecord& record, SaveBoxes& boxes, MessageSink& sink);
// Creation of the dialog: the folder box shows the save folder.
void loadSaveBoxes(SaveBoxes& boxes, const MapRecord& record);
// OK: confirmed, and the save folder and file name taken from the boxes.
void confirmSaveBoxes(const SaveBoxes& boxes, MapRecord& record);

// The title line of a cut profile file: the name part of the written path followed by the map
// title less its first 6 characters; the title ends at its first code 0 and a CR or LF in it
// becomes a blank, so the file keeps one title line.
std::string cutProfileTitleLine(const std::string& namePart, const std::string& mapTitle);

// Writes I(y) (which = 1, channels 1..ny) or I(x) (any other value, channels 1..nx) to the save
// folder & "\" & the save file name: the title line, then rows of 32 characters: the channel,
// I and √|I|, each ".0000E+00" right-aligned in 10. The file is written whole or not at all. A
// failure shows its description & "<" & the path & ">" (OK, no icon, the program's title) and
// returns false. A path that names the map file (the map path, or that of the map shown after
// a failed read), in whatever form, writes nothing: mapFileOverwriteText is shown ("Attention",
// exclamation icon) and the result is false. Past that, `mayWrite` (when given) decides on the
// path: false (a file read in this run, or an existing file the user keeps) writes nothing.
bool SaveCutProfile(const MapRecord& record, int which, MessageSink& sink,
                    const std::function<bool(const std::string& path)>& mayWrite = {});

// "<path> est le fichier de la carte lue <map path> : rien n'est écrit", the map path left out
// when it reads as the path.
std::string mapFileOverwriteText(const std::string& path, const std::string& mapPath);

}  // namespace pelmora
