// The residuals of a fit at given values, for every method past the step search and for the
// uncertainties: one residual a measured point of both spectra, on the chosen cost ("log" or
// "chi2") and smearing (the engine's resolution window, or each point's exact Gaussian of the
// same width or of its own σ from its data file, averaged from one fine grid a data set),
// computed on a fit problem without changing it.
#pragma once

#include "engine/model/engine_data.h"
#include "engine/files/method_settings.h"
#include "engine/model/model.h"
#include "engine/model/resolution.h"
#include "engine/fitting/uncertainties.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace reflectivity {
class GaussianSmearing;
struct SmearingDesign;
}

namespace sepdrin {

class FitProblem;
class TieEvaluator;
class ConstraintEvaluator;

// The values one evaluation of the residuals is made at.
struct Values {
    std::vector<LayerLine> lines;
    double fullAngularSpread = 0.0;  // degrees, as line 1 of the fit result file
    double coef = 0.0;
    double background[2] = {0.0, 0.0};  // of each spectrum (model additions)
    // The components of the model additions: each free value in their order, and the solvent
    // fraction and the leaflet's area per molecule by the line they are named after (0 where
    // there is none).
    std::vector<double> free = {}, solvent = {}, area = {};
};

// The problem's current values.
Values currentValues(const FitProblem& problem);
double valueOf(const Values& v, const FittedParameter& p);
// Moves one value by `delta`; Nb1 of a pair that moves together moves Nb2 by as much.
void move(Values& v, const FittedParameter& p, double delta);
// Sets one value, moving a pair that moves together as one.
void setValue(Values& v, const FittedParameter& p, double value);

// The step of a central difference: 1E-4 of the value, or of the value's usual size when the
// value is smaller (Å for thickness and roughness, file units for Nb, degrees for the resolution).
double differenceStep(ParameterKind kind, double value);

// The layer table the model is computed with at `v`: each line with solvent mixed with its
// solvent, and each line of a leaflet given the Nb of its part, into `out`; false where a part is
// overfilled (outside the leaflet's domain) or its values are no numbers. The backing medium of
// the problem (its last line) is the solvent.
bool componentLines(const FitProblem& problem, const Values& v, std::vector<LayerLine>& out);
// The Nb the components give: Nb1 (and Nb2 in a double fit) of each line with solvent, then of
// each line of a leaflet, in the order of the lines.
std::vector<FittedParameter> derivedNbList(const FitProblem& problem);
// The listing lines of the derived Nb at `v`: " Derived Nb       : Nb1_3 = 0.0123 (solvent_3)".
std::vector<std::string> derivedNbLines(const FitProblem& problem, const Values& v);
// Stops the call, naming the leaflet's line of the additions, where the start `v` overfills a
// part of a leaflet: no method can start outside the leaflet's domain.
void refuseOverfilledStart(const FitProblem& problem, const Values& v);

// Every number of `t` is finite (residuals that mean something).
bool allFinite(const std::vector<double>& t);

struct ResidualOptions {
    CostKind cost = CostKind::Log;
    Smearing smearing = Smearing::Part;
    ResolutionSource resolution = ResolutionSource::Boxes;
    // A spectrum whose data file holds each point's resolution kernel is smeared by it whatever
    // `smearing` says (the methods' default where their settings name no smearing).
    bool kernelByDefault = false;
    // With the fit's own terms, as the step search minimises: each residual weighted by the step
    // in k to its point when high-q weight is 1, and the smoothness terms of the constraint as
    // residuals of their own after each spectrum's points. Without them (the end of a fit and the
    // uncertainties), the plain cost.
    bool fitTerms = false;
    // Values that break a constraint of the model additions give no residuals: they are outside
    // the model's domain. Without, they give the residuals of the model there (the differences
    // of the uncertainties at a minimum on a constraint's boundary).
    bool constraints = true;
};

// The fine grids of the exact Gaussian smearing (shared_grid_smearing.h), one a data set, made
// at the first evaluation and shared by every Residuals given the same grids: each thread's, and
// the joint members on the same points and σ, for whose stacks together the grid is then made.
class SmearingGrids {
public:
    SmearingGrids();
    ~SmearingGrids();
    // The number of the grid of the points `k` (Å⁻¹), each of σ `sigma` (Å⁻¹, positive), that
    // serves a stack of `design` too. Every want comes before the first grid() of its number.
    std::size_t want(const std::vector<double>& k, const std::vector<double>& sigma,
                     const reflectivity::SmearingDesign& design);
    // The grid of that number, made at the first call. Throws std::invalid_argument as
    // GaussianSmearing::build does.
    std::shared_ptr<const reflectivity::GaussianSmearing> grid(std::size_t number);

private:
    struct Entry;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Entry>> entries_;
};

// The half width of each point at `fullAngularSpread`, or the σ of its Gaussian: the smearing
// a curve is computed with.
// Aligned to a cache line, and so padded to whole lines: the residuals of one thread, side by
// side with another thread's in a set, share no line with them (an evaluation writes some of
// its members).
class alignas(64) Residuals {
public:
    // The problem's resolution, grids and spectra as they stand now are the base: a later change
    // of the problem's resolution is not followed (the values carry their own).
    // With `grids`, the exact Gaussian smearing takes its fine grids there, shared with the
    // other Residuals given them; without, from grids of its own.
    Residuals(const FitProblem& problem, ResidualOptions options = {}, std::shared_ptr<SmearingGrids> grids = nullptr);
    ~Residuals();
    Residuals(Residuals&&) noexcept;

    // The residuals at `v` into `t` (spectrum 1, then spectrum 2) and each spectrum's share of
    // the cost Σt² into `costs`. With `sameCurves` the model curves of the last evaluation serve
    // (only the coef changed). False when the values give no residuals (a width that is not
    // positive, a tied value outside its range or not a finite number, a constraint broken). With model additions, the curves are those of the values with their ties
    // applied, under the fronting medium and with each spectrum's background; each Gaussian
    // prior adds (value − mean)/sd after the spectra, with the priors' share last in `costs`. With
    // components, the curves are those of componentLines, and values outside a leaflet's domain
    // give none.
    bool at(const Values& v, bool sameCurves, std::vector<double>& t, std::vector<double>& costs);
    // The model curve of spectrum `number` at the data points, of the last evaluation, with its
    // background.
    const std::vector<double>& curve(int number) const { return curves_[number - 1]; }
    // The fine k values of the exact Gaussian's grid that served spectrum `number` at the last
    // evaluation (empty with the window or its own kernels).
    const std::vector<double>& fineNodes(int number) const;
    // The residuals a call of `at` gives.
    int count() const;
    const ResidualOptions& options() const { return options_; }

private:
    struct GridSmearing;
    struct KernelGrid;
    // Whether spectrum `number` is smeared by its points' own kernels.
    bool kernelSmeared(int number) const;
    void kernelCurve(const std::vector<LayerLine>& lines, int number, SpectrumModel& model);
    bool reweigh(double fullSpread, int number, FineGrid& out) const;
    bool gaussianCurve(const Values& v, const std::vector<LayerLine>& lines, int number, SpectrumModel& model);
    // The lines the model is computed with: every Nb less the fronting medium's, a top line of
    // thickness 0 taken as the fronting medium itself.
    const std::vector<LayerLine>& modelLines(const std::vector<LayerLine>& lines);
    // The lines the model is computed with at the problem's start values, as `at` makes them:
    // ties applied, components mixed, under the fronting medium. The fine grids are made for them.
    std::vector<LayerLine> startLines() const;

    const FitProblem& problem_;
    ResidualOptions options_;
    int spectra_;
    Resolution base_;
    CostSettings plain_;
    std::vector<double> curves_[2];
    SpectrumModel models_[2];
    std::shared_ptr<SmearingGrids> grids_;
    std::unique_ptr<GridSmearing> smearing_[2];
    std::unique_ptr<KernelGrid> kernels_[2];
    std::unique_ptr<TieEvaluator> ties_;
    std::unique_ptr<ConstraintEvaluator> constraints_;
    bool fronting_ = false;
    double background_[2] = {0.0, 0.0};  // in curves_
    Values tied_;
    std::vector<LayerLine> shifted_, mixed_;
};

// The σ of each point of spectrum `number` in k (Å⁻¹) for resolution = file: half the σ of Qz
// its ORSO data file gives. Throws EngineStop naming the data file when a point has none.
std::vector<double> fileSigmas(const FitProblem& problem, int number);

// The smearing spectrum `number` is computed with on `options`: "kernel" where its points' own
// kernels are used. Throws EngineStop naming the data file when smearing = kernel and the file
// holds no kernel.
Smearing smearingUsed(const FitProblem& problem, const ResidualOptions& options, int number);

// Residuals at many values at once, one Residuals a thread of the engine's workers.
class ResidualSet {
public:
    ResidualSet(const FitProblem& problem, ResidualOptions options);
    // The residuals at each of `values` (ok[i] false where at() was), evaluated side by side.
    void atEach(const std::vector<Values>& values, std::vector<std::vector<double>>& t, std::vector<char>& ok);
    // The first, for evaluations in turn.
    Residuals& first() { return slots_.front(); }
    int threads() const { return static_cast<int>(slots_.size()); }

private:
    std::vector<Residuals> slots_;
};

}  // namespace sepdrin
