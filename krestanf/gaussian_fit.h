// One run of the Gaussian fit on the files of a folder: read krestanv.par and the spectrum it
// names, fit a linear background and up to five Gaussians to the points of the fit window,
// write the report krestanv.OUT, the fitted curve and krestanv.par with the fitted values.
// A run that cannot go on ends the report with a line " ARRET : ...", writes no fitted curve
// and leaves krestanv.par as it was; so does a result name that stands for the spectrum file. The report of an earlier run is removed first, and a run
// whose report cannot be written writes nothing else: the caller then finds no report.
#pragma once

#include "krestanf/constants.h"
#include "krestanf/minimiser.h"

#include <array>
#include <optional>
#include <string>

namespace krestanf {

struct FitOutcome {
    enum class Kind {
        Fitted,           // report, fitted curve and parameter file written
        LimitsReversed,   // upper limit below the lower one: nothing written
        Stopped,          // the report ends with `stopLine`
        ReportNotWritten, // no report, no fitted curve, krestanv.par as it was; `stopLine` says why
    };
    Kind kind = Kind::Stopped;
    std::string stopLine;
    std::optional<MinimiserEnd> end;                   // empty when every parameter was fixed
    std::array<double, kMaxParameters> fitted{};       // widths as full widths at half height
    double cost = 0.0;
};

FitOutcome runGaussianFit(const std::string& folder);

}  // namespace krestanf
