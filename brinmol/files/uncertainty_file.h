// The engine's uncertainty file "sepdrin35.ou3" as the fitting window shows it: the file read
// back by the engine library's reader, whether it belongs to the fit result file beside it, and
// the rows of the window's table named as the layer grid names the values.
#pragma once

#include "brinmol/files/fit_setup.h"
#include "engine/files/uncertainty_file.h"

#include <string>
#include <vector>

namespace brinmol {

using sepdrin::kUncertaintyFileName;
using sepdrin::readUncertaintyText;
using sepdrin::UncertaintyEntry;
using sepdrin::UncertaintyFile;

// Reads the uncertainty file of the working folder when it belongs to the last fit: an empty
// text, or what the fitting window says instead (the file missing, older than the fit result
// file, or unreadable).
std::string readCurrentUncertainties(const std::string& workingFolder, UncertaintyFile& file);

// Which fit the uncertainties belong to, in the window's words: the line "Fit of these
// uncertainties: Iter. # 68, Chi**2= .50823" from the fit result file beside them; a line when
// that fit stopped on its "Max iterations:" (as the fit parameter file it read gives them); a
// line when `shown`, the fitting window's boxes and grids, shows other values than the fit's.
// Empty when the fit result file cannot be read.
std::vector<std::string> uncertaintyFitLines(const std::string& workingFolder, const FitSetup& shown);

// One row of the window's table: parameter, value, ± σ, σ in % of the value.
struct UncertaintyRow {
    std::string parameter, value, sigma, percent;
};

// The rows of the table, named by the layer grid's row labels (`layers`, from the grid) and
// column captions ("Nb(1)", "Nb(2)", "Thic(A)", "R(A)"), the coef as "N.F.", the resolution
// as "dT°" and a background as "Background 1"; Nb in the grid's unit (10-6 A-2). The tied
// values follow the fitted ones, marked "(tied)".
std::vector<UncertaintyRow> uncertaintyRows(const UncertaintyFile& file, const std::vector<LayerRow>& layers);

// The short name of a value for the correlation picture's margins ("2 Thic", "N.F.").
std::string shortParameterName(const UncertaintyEntry& entry);

// The colour of a correlation r: blue (0, 0, 255) at −1 through white at 0 to red (255, 0, 0)
// at +1, linear in between.
struct CorrelationColour {
    int red, green, blue;
};
CorrelationColour correlationColour(double r);

}  // namespace brinmol
