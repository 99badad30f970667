// The map viewer parameter file pelmora.par in the working folder: 21 items, one a line, read
// when the program starts and written back when it ends.
#pragma once

#include "pelmora/core/map_record.h"

#include <optional>
#include <string>

namespace pelmora {

// Title of the box that stops the start.
inline constexpr const char* kParameterFileTitle = "Attention";

// The path of pelmora.par in the working folder (its trailing blanks dropped).
std::string parameterFilePath(const std::string& workingFolder);

// The 21 items, in the order of the file: displayed Xmin, Xmax, Ymin, Ymax (Text4..Text7), the
// colour scale (Text12, Text13), time-out, end-of-command codes 1 and 2, end-of-read code,
// points in X and in Y, DMA board address, data folder, data file name, save folder, delay,
// channel width, distance, memory offset, shift choice.
// Texts are written so that each reads back as one item in its place (common::listItemText),
// numbers as their general text followed by one blank; each line ends with CR LF.
std::string parameterFileText(const MapRecord& record, const MainTexts& texts);

// Reads the 21 items from the text of a parameter file into the record and the main window's
// texts. False, with nothing changed, when the text holds fewer than 21 items, a number item is
// no number, or a whole-number item lies outside 16 bits (or a real outside 4 bytes).
bool parseParameterFile(const std::string& bytes, MapRecord& record, MainTexts& texts);

// Start: the working folder becomes `workingFolder` (kept whole) and pelmora.par is read from
// it. On failure returns the text that stops the start, "Fichier pelmora.par absent ou
// incomplet : " and the path (shown with the title "Attention"); nothing is then read and the
// program must end without writing the file.
std::optional<std::string> loadParameterFile(const std::string& workingFolder, MapRecord& record,
                                             MainTexts& texts);

// Exit: writes pelmora.par in the working folder, whole or not at all. On failure returns the
// text to show, "Fichier pelmora.par non \xE9" "crit : " and the path, then the error description.
std::optional<std::string> saveParameterFile(const MapRecord& record, const MainTexts& texts);

}  // namespace pelmora
