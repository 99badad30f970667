// Several data sets fitted as one (a folder holding "sepdrin35.jnt"): each member an ordinary
// model folder, values shared or linked between them, one joint residual vector.
#pragma once

#include "engine/files/fit_parameters.h"
#include "engine/files/method_settings.h"

#include <string>

namespace sepdrin {

// The joint problem of `folder` fitted by `method`. True when the call ran to its end.
bool runJoint(const std::string& folder, FitMethod method);

}  // namespace sepdrin
