// Reading the fit parameter file "sepdrin35.in": six file names, ten lines of settings, a
// column header and the layer table, by fixed columns with implied decimals.
#pragma once

#include "common/file_io.h"

#include "engine/model/engine_data.h"

#include <string>
#include <vector>

namespace sepdrin {

inline constexpr const char* kParameterFileName = "sepdrin35.in";
// A folder of several data sets fitted as one holds it.
inline constexpr const char* kJointFileName = "sepdrin35.jnt";

using common::splitLines;

// Reads the fit parameter file text. Throws EngineStop (naming the line) for a line 1 to 17
// that cannot be read, no layer line and more than 300 layer lines.
FitParameterFile parseFitParameters(const std::string& bytes);

// Throws EngineStop for a coefficient of 0 or below and for settings the engine does not
// support (fixed angle other than 0 or 1, constant dl/l other than 0 or 1 in the fixed-angle
// mode, the fixed-angle mode without a wavelength per point). Checked before the data files
// are read: a brute force with nothing marked stops before and never needs them.
void checkSupportedSettings(const FitSettings& settings);

// Reads "sepdrin35.in" of `folder`; a file that cannot be opened throws EngineStop.
FitParameterFile readFitParameters(const std::string& folder);

// The number of fitted parameters (the coefficient, the resolution, and the marked values).
int countFittedParameters(const FitSettings& settings, const std::vector<LayerLine>& lines);

}  // namespace sepdrin
