// The join parameter file "darnoch.par": the output angle, Save in K, the count of spectra,
// then seven lines per spectrum (file name, Kmin, Kmax, normalisation, angle, K shift as typed,
// File in K as an integer). Texts take one whole line each, so a comma in a name stays; a line
// end in a text is written as a blank, so that the text keeps to its line.
#pragma once

#include "joining/spectrum_slots.h"

#include <string>

namespace darnoch {

inline constexpr const char* kJoinParameterFileName = "darnoch.par";

// The file's text, 3 + 7n lines ended by CR LF; integers as " 1 ".
std::string joinParameterText(const JoinSettings& settings);

// Writes the file through a temporary file; false with the message to show (the error's text
// and the file's name) when it cannot be written; the old file then stays.
bool writeJoinParameterFile(const std::string& path, const JoinSettings& settings, std::string* message);

enum class JoinFileRead {
    Missing,   // no file: nothing changed
    Complete,  // every item read
    NoCount,   // the file ended before the count of spectra: the output settings read are kept
    Partial,   // the file ended among the spectra: the count and what was read are kept
    Damaged,   // a count outside 0..9: no slot is taken (count 0), `message` names the file
};

// Reads the file item by item into `settings`, which keeps what it held for the items not read.
JoinFileRead readJoinParameterFile(const std::string& path, JoinSettings& settings, std::string* message);

}  // namespace darnoch
