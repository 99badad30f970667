// A measured curve named by an ORSO file (".ort", optionally ";data set"): its points are in k,
// whatever abscissa type the fit parameter file gives.
#pragma once

#include "common/orso_file.h"
#include "engine/files/measured_curves.h"

#include <string>

namespace sepdrin {

// The data set `name` selects, read from the file's bytes as the engine's curve text: x = k,
// R and σ = sR (0 where the file has none), each within single precision as a curve file's.
// Throws EngineStop with the reader's message, which names the file and the line at fault; past
// `capacity` points too.
CurveText orsoCurveText(const std::string& bytes, const common::OrsoName& name, long long capacity = kMaxPoints);

// The settings to convert the curve with: abscissa type 2, k.
FitSettings orsoSettings(const FitSettings& settings);

// The listing line that says an abscissa type other than k is not applied to an ORSO file.
std::string orsoAbscissaLine(const FitSettings& settings);

}  // namespace sepdrin
