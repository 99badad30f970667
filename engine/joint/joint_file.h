// The names of the fitted values a joint file names (the file's reader is
// engine/files/joint_file.h).
#pragma once

#include "engine/files/joint_file.h"
#include "engine/fitting/uncertainties.h"

#include <string>
#include <vector>

namespace sepdrin {

// The name of a fitted value in the chain, "sepdrin35.ou3" and the joint file: thickness_N,
// roughness_N, Nb1_N, Nb2_N (N the line from 1), coef, resolution, background_S (S the spectrum).
std::string fittedValueName(const FittedParameter& p);
// The unit a fitted value is counted in: values of one link group share it.
std::string fittedValueUnit(const FittedParameter& p);
// Every value name a layer table of `lines` lines may fit.
std::vector<std::string> possibleValueNames(std::size_t lines);

}  // namespace sepdrin
