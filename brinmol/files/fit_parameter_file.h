// The fit parameter file "sepdrin35.in" as the fitting window writes it from its set-up and
// reads it back: six names, ten lines of three settings, the column header, one layer line
// per layer-grid row.
#pragma once

#include "brinmol/files/fit_setup.h"

#include <string>

namespace brinmol {

// The fixed column header of line 17 (ten right-aligned 10-character heads).
extern const char* const kLayerHeader;

// The name messages give layer-grid row `index` (from 0): its label, or "row" and its number.
std::string rowName(const std::vector<LayerRow>& layers, size_t index);

// Every box and grid cell whose number the file takes holds one whole number (an empty Nb(2)
// cell stands for 0). Returns the message that refuses the fit, naming the box or cell and what
// it holds, or an empty text when every one does.
std::string checkTypedNumbers(const FitSetup& setup);

// Texts of at most 44 characters on the commented lines, numbers that fit their 10-character
// fields: otherwise the engine would read the fixed columns wrongly. Returns the message that
// refuses the fit, naming the field, or an empty text when everything fits.
std::string checkFitParameterWidths(const FitSetup& setup);

// A file the engine writes (a calculated curve, a density profile) must not be a measured file
// it reads: the fit would replace the data with its own curve. Names are compared by the file
// they stand for, a relative name lying in `workingFolder` (the engine's current folder).
// Returns the message that refuses the fit, naming both boxes and the file, or an empty text.
// A file to fit that is one of the engine's own files is refused first, naming its box.
std::string checkResultNames(const FitSetup& setup, const std::string& workingFolder);

// The whole file, every line ended by CR LF. Assumes checkFitParameterWidths passed.
std::string formatFitParameterFile(const FitSetup& setup);

// Reading back into `setup`, line by line. Each step changes only the values it reads, so
// when the text stops early (short, not a number) the values read so far are kept and the
// others stay as they were. The layer rows are replaced only when at least one whole layer
// line was read. Returns an empty text, or the reason the reading stopped.
std::string readFitParameterText(const std::string& bytes, FitSetup& setup);

// The labels of the layer rows as the reading gives them: "Layer 1" ... and "Substrat" last.
void labelLayerRowsAsRead(std::vector<LayerRow>& rows);

}  // namespace brinmol
