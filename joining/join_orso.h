// The joining program and ORSO files: a spectrum named by an ".ort" file is read in k, and the
// joined result gets an ORSO file beside its curve file.
#pragma once

#include "common/curve_file.h"
#include "joining/join.h"

#include <optional>
#include <string>
#include <vector>

namespace darnoch {

// The data set of an ORSO file as a spectrum in k; the message to show when it cannot be read.
std::optional<std::string> readOrsoSpectrum(const std::string& name, common::CurveData& curve);

// Writes "<curve file>.ort" beside the joined curve file `curveName`: Qz = 2k of the result in k
// (`k`, point 1 first, with `result`'s R and dR), the spectra joined as its input files, the
// reduction software "darnoch". Refused when that name stands for one of the spectra (nothing is
// written). False with the message to show.
bool writeJoinedOrso(const std::string& curveName, const std::string& title, const std::vector<float>& k,
                     const WorkCurve& result, const std::vector<std::string>& spectra, std::string* message);

}  // namespace darnoch
