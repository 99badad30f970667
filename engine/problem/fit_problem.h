// A fit problem: the layer table with its fit marks and the settings of the fit parameter file,
// the measured spectra as arrays with their resolution and fine grids, the settings of the cost,
// and the model additions (bounds, background, fronting medium, ties, priors). The residuals, the
// methods past the step search and the uncertainties read it; it writes nothing. It is read
// from a folder (problem_folder.h) or built from arrays; its total cost is problem_evaluation.h's.
#pragma once

#include "engine/files/measured_curves.h"
#include "engine/files/model_additions.h"
#include "engine/model/engine_data.h"
#include "engine/model/model.h"
#include "engine/model/resolution.h"

#include <functional>
#include <string>

namespace sepdrin {

class FitProblem;
class ListingLines;
struct FolderReading;
bool readProblemData(const std::string& folder, FitProblem& problem, ListingLines& listing,
                     const FolderReading& reading);

class FitProblem {
public:
    FitProblem() = default;
    // A problem of measured spectra given as arrays (k in Å⁻¹ increasing, R, σ, and λ of each
    // point where the abscissa defines one), spectrum 2 in a double fit only, on the settings
    // and layer table of `parameters` and the model additions: the resolution, the cost's
    // settings and the fine grids are made as a call makes them once its data are read. Throws
    // EngineStop with the listing's line when a grid cannot be built.
    FitProblem(FitParameterFile parameters, Spectrum spectrum1, Spectrum spectrum2 = {},
               ModelAdditions additions = {});

    FitParameterFile& parameters() { return parameters_; }
    FitSettings& settings() { return parameters_.settings; }
    std::vector<LayerLine>& lines() { return parameters_.lines; }
    Resolution& resolution() { return resolution_; }
    const FitParameterFile& parameters() const { return parameters_; }
    const FitSettings& settings() const { return parameters_.settings; }
    const std::vector<LayerLine>& lines() const { return parameters_.lines; }
    const Resolution& resolution() const { return resolution_; }
    const CostSettings& costSettings() const { return cost_; }
    CostSettings& costSettings() { return cost_; }
    const Spectrum& spectrum(int number) const { return number == 1 ? spectrum1_ : spectrum2_; }
    const FineGrid& grid(int number) const { return number == 1 ? grid1_ : grid2_; }
    // The model additions of the methods past the step search (none for the four of the
    // fitting program), and whether the data's points at or below 1E-7 are kept (the χ² cost)
    // with the points left out as they were read.
    ModelAdditions& additions() { return additions_; }
    const ModelAdditions& additions() const { return additions_; }
    // The name of data file `number`: the full one of the model additions when they give one
    // whose first 44 columns are the fit parameter file's, else the fit parameter file's.
    const std::string& dataFile(int number) const;
    void keepWeakPoints(bool keep) { keepWeakPoints_ = keep; }
    // How the data files are read: the methods past the step search read plain columns too.
    void readDataAs(const DataReading& reading) { dataReading_ = reading; }
    int weakPointsLeftOut() const { return weakPointsLeftOut_; }

    // Rebuilds the fine grids after a change of the half angular spread; `gridLine` gets each
    // grid's listing line (before the stop of a grid that cannot be built).
    void rebuildGrids(const std::function<void(const std::string&)>& gridLine);
    // Recomputes the scaled reflectivities and uncertainties for the current coef.
    void rescale();

protected:
    // The reading of a folder's data files (problem_folder.h).
    friend bool readProblemData(const std::string& folder, FitProblem& problem, ListingLines& listing,
                                const FolderReading& reading);

    // Once the spectra are read: the resolution, the cost's settings and the fine grids.
    void prepareModel(const std::function<void(const std::string&)>& gridLine);

    FitParameterFile parameters_;
    Resolution resolution_;
    Spectrum spectrum1_, spectrum2_;
    FineGrid grid1_, grid2_;
    CostSettings cost_;
    ModelAdditions additions_;
    bool keepWeakPoints_ = false;
    DataReading dataReading_;
    int weakPointsLeftOut_ = 0;
};

}  // namespace sepdrin
