// Residuals of the fit methods and the uncertainties.
#include "engine/fitting/residuals.h"

#include "engine/fitting/constraints.h"
#include "engine/fitting/ties.h"

#include "engine/components/component_density.h"
#include "engine/components/scattering_length.h"
#include "engine/problem/fit_problem.h"
#include "engine/model/gaussian_smearing.h"
#include "engine/model/kernel.h"
#include "engine/files/key_value_lines.h"
#include "engine/model/shared_grid_smearing.h"
#include "engine/files/listing.h"
#include "engine/model/worker_pool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace sepdrin {

namespace {

// A derived number in a listing line, to `digits` significant digits.
std::string digitsOf(double value, int digits)
{
    // The buffer holds any %g form of a double at the digit counts used in this file (4 and 6),
    // sign and exponent included.
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

// Fraction of a value's size used as its finite-difference step in differenceStep.
constexpr double kRelativeStep = 1e-4;
// The unit of the layer table's Nb, Å⁻².
constexpr double kNbUnit = 1e-4;

// A floor on the size of a value of each kind, so that a value at or near zero still gets a
// nonzero difference step.
double usualSize(ParameterKind kind)
{
    switch (kind) {
    case ParameterKind::Thickness:
    case ParameterKind::Roughness: return 1.0;
    case ParameterKind::Nb1:
    case ParameterKind::Nb2: return 1e-3;
    case ParameterKind::Resolution: return 1e-4;
    case ParameterKind::Coef: return 1e-3;
    case ParameterKind::Background: return 1e-8;
    case ParameterKind::FreeValue: return 1e-3;
    case ParameterKind::Solvent: return 1e-2;
    case ParameterKind::Area: return 1.0;
    }
    // Reached only for a kind outside the listed enumerators.
    return 1.0;
}

}  // namespace

// Step for a numerical derivative: 1e-4 of the larger of |value| and the kind's usual size. For
// example, a thickness of 50 gives 5e-3, a thickness of 0 gives 1e-4, and a background of 0 gives
// 1e-12.
double differenceStep(ParameterKind kind, double value)
{
    return kRelativeStep * std::max(std::abs(value), usualSize(kind));
}

// Copies the values' lines to out, then rewrites Nb1, Nb2, absorption and incoherent on each line
// that carries a solvent or leaflet component. Returns false as soon as a solvent fraction or a
// leaflet part's volume fraction leaves its domain, leaving out partly rewritten. The last line of
// the values is the backing whose Nb and absorption stand in for the solvent.
bool componentLines(const FitProblem& problem, const Values& v, std::vector<LayerLine>& out)
{
    const ModelAdditions& a = problem.additions();
    out = v.lines;
    // With no lines there is no backing line to read, so nothing is mixed.
    if (v.lines.empty()) return true;
    // Read from v.lines, not out, so every mix uses the backing's unmixed values even if the
    // backing line itself carries a component.
    const LayerLine& backing = v.lines.back();
    const int spectra = problem.settings().isDoubleFit() ? 2 : 1;
    // A value of the values where they carry the components, else the additions' own.
    auto at = [](const std::vector<double>& values, int layer, double own) {
        // Values without per-layer component slots (shorter than the layer index, for example
        // empty) fall back to the component's own value, so v.solvent[2] = 0.3 is used when
        // present and c.fraction when v.solvent is empty.
        return static_cast<std::size_t>(layer) < values.size() ? values[static_cast<std::size_t>(layer)] : own;
    };
    for (const SolventComponent& c : a.solvents) {
        const double fraction = at(v.solvent, c.layer, c.fraction);
        // The negated test also rejects NaN.
        if (!(fraction >= 0.0 && fraction <= 1.0)) return false;
        // l is the line in out, so a second solvent on the same layer mixes into the already mixed
        // line.
        LayerLine& l = out[static_cast<std::size_t>(c.layer)];
        // The absorption and the incoherent term are the imaginary part, as linear in the mix.
        const std::complex<double> nb1 = solventMix({l.nb1, l.absorption}, {c.nbGiven ? c.nb : backing.nb1,
                                                                           c.nbGiven ? 0.0 : backing.absorption},
                                                    fraction);
        l.nb1 = nb1.real();
        l.absorption = nb1.imag();
        l.nb2 = solventMix(l.nb2, c.nbGiven ? c.nb : backing.nb2, fraction).real();
        l.incoherent = solventMix(l.incoherent, c.nbGiven ? 0.0 : backing.incoherent, fraction).real();
    }
    for (const LeafletComponent& c : a.leaflets) {
        const double area = at(v.area, c.first, c.area);
        // The head groups and the tails each fill their own line, with the same area per molecule.
        for (const auto& [layer, part] : {std::pair{c.headLayer(), &c.head}, std::pair{c.tailLayer(), &c.tail}}) {
            LayerLine& l = out[static_cast<std::size_t>(layer)];
            // The volume fraction of the part in its line, V/(A·t), as the start-value check
            // prints it.
            const double fraction = leafletPartFraction(part->volume, area, l.thickness);
            // A part that overfills its line has no physical mix, so these values give no lines.
            if (!leafletPartInDomain(fraction)) return false;
            for (int number = 1; number <= spectra; ++number) {
                // The solvent Nb of each spectrum's backing, converted from the table unit to
                // absolute Å⁻².
                const double solventNb = (number == 1 ? backing.nb1 : backing.nb2) * kNbUnit;
                const double deuterium = deuteriumFraction(solventNb);
                // Exchangeable hydrogens: the scattering length moves linearly from the light to
                // the heavy value with the solvent's deuterium fraction. For example, a fraction
                // of 0.5 gives the midpoint of bLight and bHeavy.
                const std::complex<double> b = part->bLight + deuterium * (part->bHeavy - part->bLight);
                // Divided by kNbUnit to return to the table's unit.
                const std::complex<double> nb = leafletPartNb(b, part->volume, fraction, solventNb) / kNbUnit;
                (number == 1 ? l.nb1 : l.nb2) = nb.real();
                // The molecules' absorption (ρ = Nb − i·absorption/3.6) beside the solvent's.
                if (number == 1) l.absorption = (1.0 - fraction) * backing.absorption - kAbsorptionDivisor * nb.imag();
            }
            // Only the solvent's share of the incoherent term is kept; the molecules add none.
            l.incoherent = (1.0 - fraction) * backing.incoherent;
        }
    }
    return true;
}

// Every Nb set by a component rather than fitted: Nb1 of each layer with a solvent or under a
// leaflet, and also Nb2 in a double fit. The false flag keeps each Nb2 separate from its Nb1.
std::vector<FittedParameter> derivedNbList(const FitProblem& problem)
{
    const ModelAdditions& a = problem.additions();
    std::vector<FittedParameter> list;
    for (int layer = 0; layer < static_cast<int>(problem.lines().size()); ++layer) {
        if (!a.solventOn(layer) && !a.leafletOver(layer)) continue;
        list.push_back({ParameterKind::Nb1, layer, false});
        if (problem.settings().isDoubleFit()) list.push_back({ParameterKind::Nb2, layer, false});
    }
    return list;
}

// Listing lines for the derived Nb values at v, each naming its source. The result is empty when
// the problem has no components or the values give no mixed lines.
std::vector<std::string> derivedNbLines(const FitProblem& problem, const Values& v)
{
    const ModelAdditions& a = problem.additions();
    std::vector<std::string> out;
    std::vector<LayerLine> lines;
    if (!a.hasComponents() || !componentLines(problem, v, lines)) return out;
    // The mixed lines replace the values' own, so valueOf below reads the derived Nb.
    Values at = v;
    at.lines = lines;
    for (const FittedParameter& nb : derivedNbList(problem)) {
        const LeafletComponent* leaflet = a.leafletOver(nb.line);
        // The source is the leaflet part with its area value's name, or the solvent by its 1-based
        // layer number. For example, a solvent on layer index 2 reads "solvent_3".
        const std::string from = leaflet ? std::string(nb.line == leaflet->headLayer() ? "head groups" : "tails") +
                                               " of " + leaflet->lipid + ", " +
                                               valueName({ParameterKind::Area, leaflet->first, false})
                                         : "solvent_" + std::to_string(nb.line + 1);
        out.push_back(" Derived Nb       : " + valueName(nb) + " = " + digitsOf(valueOf(at, nb), 6) + " (" + from + ")");
    }
    return out;
}

// Stops the run with EngineStop at the first leaflet part whose start values overfill its line, so
// a fit never starts outside the component domain. The head and tail layers must index v.lines.
void refuseOverfilledStart(const FitProblem& problem, const Values& v)
{
    const ModelAdditions& a = problem.additions();
    for (const LeafletComponent& c : a.leaflets) {
        // Same fallback to the component's own area as componentLines uses.
        const double area = static_cast<std::size_t>(c.first) < v.area.size() ? v.area[static_cast<std::size_t>(c.first)] : c.area;
        for (const auto& [layer, part, name] : {std::tuple{c.headLayer(), &c.head, "head groups"},
                                                std::tuple{c.tailLayer(), &c.tail, "tails"}}) {
            const double thickness = v.lines[static_cast<std::size_t>(layer)].thickness;
            const double fraction = leafletPartFraction(part->volume, area, thickness);
            if (leafletPartInDomain(fraction)) continue;
            // For example, V = 300, A = 60 and t = 4 print 300/(60 × 4) = 1.25.
            throw EngineStop{fileLineWhere(kModelAdditionsFileName, c.line) + "leaflet: the " + name + " of " + c.lipid +
                             " overfill line " + std::to_string(layer + 1) + " at the start: V/(A·t) = " +
                             freeItem(part->volume) + "/(" + freeItem(area) + " × " + freeItem(thickness) + ") = " +
                             digitsOf(fraction, 4) + ", above 1"};
        }
    }
}

bool allFinite(const std::vector<double>& t)
{
    // True for an empty vector.
    return std::all_of(t.begin(), t.end(), [](double x) { return std::isfinite(x); });
}

// Values at the problem's start: its lines, the full angular spread (twice the half spread), coef,
// both backgrounds, the free values, and per-layer solvent fractions and areas. The solvent and
// area vectors have one slot per line only when components exist; otherwise they stay empty.
Values currentValues(const FitProblem& problem)
{
    Values v{problem.lines(), 2.0 * problem.resolution().halfAngularSpread, problem.settings().coef, {0.0, 0.0}};
    const ModelAdditions& a = problem.additions();
    for (int s = 0; s < 2; ++s) v.background[s] = a.background[s].value;
    for (const FreeValue& f : a.values) v.free.push_back(f.value);
    if (a.hasComponents()) {
        v.solvent.assign(v.lines.size(), 0.0);
        v.area.assign(v.lines.size(), 0.0);
        // Slots of layers without a component stay 0.
        for (const SolventComponent& c : a.solvents) v.solvent[static_cast<std::size_t>(c.layer)] = c.fraction;
        for (const LeafletComponent& c : a.leaflets) v.area[static_cast<std::size_t>(c.first)] = c.area;
    }
    return v;
}

// Reads one parameter from the values. p.line is a line index for line kinds, a spectrum index 0
// or 1 for Background, an index into free values for FreeValue, and a layer for Solvent and Area.
// No index is checked.
double valueOf(const Values& v, const FittedParameter& p)
{
    switch (p.kind) {
    case ParameterKind::Resolution: return v.fullAngularSpread;
    case ParameterKind::Coef: return v.coef;
    case ParameterKind::Thickness: return v.lines[static_cast<std::size_t>(p.line)].thickness;
    case ParameterKind::Roughness: return v.lines[static_cast<std::size_t>(p.line)].roughness;
    case ParameterKind::Nb1: return v.lines[static_cast<std::size_t>(p.line)].nb1;
    case ParameterKind::Nb2: return v.lines[static_cast<std::size_t>(p.line)].nb2;
    case ParameterKind::Background: return v.background[p.line];
    case ParameterKind::FreeValue: return v.free[static_cast<std::size_t>(p.line)];
    case ParameterKind::Solvent: return v.solvent[static_cast<std::size_t>(p.line)];
    case ParameterKind::Area: return v.area[static_cast<std::size_t>(p.line)];
    }
    // Reached only for a kind outside the enumerators.
    return 0.0;
}

// Adds delta to one parameter. The first switch handles kinds not stored on a line; the second
// handles Thickness, Roughness, Nb1 and Nb2. A together-Nb1 shifts Nb2 by the same delta: with Nb1
// 2, Nb2 5 and delta 0.5, the result is 2.5 and 5.5.
void move(Values& v, const FittedParameter& p, double delta)
{
    switch (p.kind) {
    case ParameterKind::Resolution: v.fullAngularSpread += delta; return;
    case ParameterKind::Coef: v.coef += delta; return;
    case ParameterKind::Background: v.background[p.line] += delta; return;
    case ParameterKind::FreeValue: v.free[static_cast<std::size_t>(p.line)] += delta; return;
    case ParameterKind::Solvent: v.solvent[static_cast<std::size_t>(p.line)] += delta; return;
    case ParameterKind::Area: v.area[static_cast<std::size_t>(p.line)] += delta; return;
    default: break;
    }
    // Reached only for the four line kinds, so p.line must index a line.
    LayerLine& l = v.lines[static_cast<std::size_t>(p.line)];
    switch (p.kind) {
    case ParameterKind::Thickness: l.thickness += delta; break;
    case ParameterKind::Roughness: l.roughness += delta; break;
    case ParameterKind::Nb1:
        l.nb1 += delta;
        if (p.nbTogether) l.nb2 += delta;
        break;
    case ParameterKind::Nb2: l.nb2 += delta; break;
    default: break;
    }
}

// Sets one parameter to value. A together-Nb1 keeps the Nb2 − Nb1 gap: with Nb1 2, Nb2 5 and value
// 3, the result is 3 and 6.
void setValue(Values& v, const FittedParameter& p, double value)
{
    if (p.kind == ParameterKind::Nb1 && p.nbTogether) {
        LayerLine& l = v.lines[static_cast<std::size_t>(p.line)];
        const double apart = l.nb2 - l.nb1;
        l.nb1 = value;
        l.nb2 = value + apart;
        return;
    }
    // The sum old + (value − old) can differ from value in its last bits, so the switch below
    // writes value itself over each kind's slot.
    move(v, p, value - valueOf(v, p));
    // Exactly the value asked, not the value reached by a sum.
    switch (p.kind) {
    case ParameterKind::Resolution: v.fullAngularSpread = value; break;
    case ParameterKind::Coef: v.coef = value; break;
    case ParameterKind::Thickness: v.lines[static_cast<std::size_t>(p.line)].thickness = value; break;
    case ParameterKind::Roughness: v.lines[static_cast<std::size_t>(p.line)].roughness = value; break;
    case ParameterKind::Nb1: v.lines[static_cast<std::size_t>(p.line)].nb1 = value; break;
    case ParameterKind::Nb2: v.lines[static_cast<std::size_t>(p.line)].nb2 = value; break;
    case ParameterKind::Background: v.background[p.line] = value; break;
    case ParameterKind::FreeValue: v.free[static_cast<std::size_t>(p.line)] = value; break;
    case ParameterKind::Solvent: v.solvent[static_cast<std::size_t>(p.line)] = value; break;
    case ParameterKind::Area: v.area[static_cast<std::size_t>(p.line)] = value; break;
    }
}

// Per-point Gaussian σ from the data file's resolution column, half of each sQz. For example, sQz
// 0.002 gives σ 0.001. A point past the column's end, or with a negative, NaN or infinite sQz,
// stops the run; zero is accepted.
std::vector<double> fileSigmas(const FitProblem& problem, int number)
{
    const Spectrum& sp = problem.spectrum(number);
    std::vector<double> sigma(static_cast<std::size_t>(sp.size()));
    for (std::size_t i = 0; i < sigma.size(); ++i) {
        // NaN marks a point the column does not reach, so the test below rejects it.
        const double sQz = i < sp.sQz.size() ? sp.sQz[i] : NAN;
        if (!(sQz >= 0.0) || !std::isfinite(sQz))
            throw EngineStop{stopLine(" No resolution sQz for every point of data file :",
                                      {problem.parameters().dataFile(number)})};
        sigma[i] = sQz / 2.0;
    }
    return sigma;
}

// Kernel smearing is used when the spectrum holds kernels and they are either asked for or taken
// by default; otherwise the asked method is used. For example, Gaussian with kernelByDefault and
// kernels held gives Kernel. Asking for Kernel without kernels stops the run.
Smearing smearingUsed(const FitProblem& problem, const ResidualOptions& options, int number)
{
    const bool held = !problem.spectrum(number).kernels.empty();
    if (options.smearing == Smearing::Kernel && !held)
        throw EngineStop{stopLine(" No resolution kernel for every point of data file :", {problem.parameters().dataFile(number)})};
    return held && (options.smearing == Smearing::Kernel || options.kernelByDefault) ? Smearing::Kernel : options.smearing;
}

// Each point's own kernel from one fine grid: the grid, designed for the stack of the problem's
// values as they stand when the residuals are made (its fringes and critical edges: the same
// grid in every thread's residuals, whatever values each computes first), and its nodes as a
// grid without windows.
struct Residuals::KernelGrid {
    reflectivity::GaussianSmearing smearing;
    FineGrid grid;
};

bool Residuals::kernelSmeared(int number) const
{
    return smearingUsed(problem_, options_, number) == Smearing::Kernel;
}

void Residuals::kernelCurve(const std::vector<LayerLine>& lines, int number, SpectrumModel& model)
{
    const Spectrum& spectrum = problem_.spectrum(number);
    // A reference to the spectrum's slot, so the grid is built only on this spectrum's first call
    // and kept for later calls.
    std::unique_ptr<KernelGrid>& kernel = kernels_[number - 1];
    if (!kernel) {
        kernel = std::make_unique<KernelGrid>();
        // The lines of the start values, without touching the lines of this evaluation.
        const std::vector<LayerLine> base = startLines();
        SpectrumModel densities;
        densities.setAllDensities(base, number);
        std::vector<double> thickness, roughness;
        for (const LayerLine& line : base) {
            thickness.push_back(line.thickness);
            roughness.push_back(line.roughness);
        }
        reflectivity::LayerStack stack;
        stack.layers = static_cast<int>(base.size()) - 1;
        // Pointers into local vectors: they are read only by smearingDesignOf inside the try
        // below.
        stack.density = densities.densities().data();
        stack.thickness = thickness.data();
        stack.roughness = roughness.data();
        try {
            kernel->smearing.build(spectrum.kernels.data(), spectrum.kernels.size(), reflectivity::smearingDesignOf(stack));
        } catch (const std::invalid_argument& refused) {
            // The half-made grid is dropped, so a later call tries a fresh build instead of using
            // it.
            kernels_[number - 1].reset();
            throw EngineStop{stopLine(std::string(" ") + refused.what() + " of data file :",
                                      {problem_.parameters().dataFile(number)})};
        }
        // The model also copies the first reflectivities to the points: never fewer nodes than
        // points (the last repeated, which no weight reads).
        kernel->grid.k = kernel->smearing.nodes();
        // For example, 3 nodes and 5 points give 5 nodes, the last two repeating the third.
        kernel->grid.k.resize(std::max(kernel->grid.k.size(), static_cast<std::size_t>(spectrum.size())),
                              kernel->grid.k.back());
    }
    // plain_ carries neither the high-q weight nor the constraint, so the model curve is
    // unweighted; at() applies both itself.
    model.curve(lines, kernel->grid, spectrum, plain_);
    std::vector<double>& curve = curves_[number - 1];
    curve.resize(static_cast<std::size_t>(spectrum.size()));
    // Averages the reflectivity at the nodes into one value per data point.
    kernel->smearing.average(model.fineReflectivity().data(), curve.data());
}

// One requested shared grid: k and σ identify it, the design is widened by every request until the
// grid is built, and the grid is then built once and shared.
struct SmearingGrids::Entry {
    std::vector<double> k, sigma;
    reflectivity::SmearingDesign design;
    std::shared_ptr<const reflectivity::GaussianSmearing> grid;
};

SmearingGrids::SmearingGrids() = default;
SmearingGrids::~SmearingGrids() = default;

// Registers a request and returns its entry index. An unbuilt entry with identical k and σ absorbs
// the design; otherwise a new entry is added. A built entry is never changed, so a request after
// its build gets a new entry. The mutex guards entries_ across Residuals of different threads.
std::size_t SmearingGrids::want(const std::vector<double>& k, const std::vector<double>& sigma,
                                const reflectivity::SmearingDesign& design)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.grid || e.k != k || e.sigma != sigma) continue;
        e.design.include(design);
        return i;
    }
    // Each entry is held by pointer, so an Entry reference stays valid when the vector grows.
    entries_.push_back(std::make_unique<Entry>(Entry{k, sigma, design, nullptr}));
    return entries_.size() - 1;
}

// Builds the entry's grid on first request with every design gathered so far, then returns the
// same grid to every caller. The lock is held during the build, so a concurrent caller waits and
// receives the built grid. number must come from want.
std::shared_ptr<const reflectivity::GaussianSmearing> SmearingGrids::grid(std::size_t number)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    Entry& e = *entries_[number];
    if (!e.grid) {
        auto grid = std::make_shared<reflectivity::GaussianSmearing>();
        grid->build(e.k.data(), e.sigma.data(), e.k.size(), e.design);
        e.grid = std::move(grid);
    }
    return e.grid;
}

// The exact Gaussian smearing of one spectrum: the points with a σ averaged from a fine grid,
// those without (σ 0, or lost in the rounding of k) taken at their own k.
struct Residuals::GridSmearing {
    // Point indices of the spectrum: with a σ to average, or taken at their own k. Together they
    // cover every point once.
    std::vector<std::size_t> smeared, exact;
    std::vector<double> k;          // of the smeared points
    std::vector<double> baseSigma;  // theirs at the problem's resolution
    std::size_t number = 0;         // of the shared grid, made for baseSigma
    // Fetched from the shared grids on first use in gaussianCurve, after every residual slot has
    // registered its design.
    std::shared_ptr<const reflectivity::GaussianSmearing> base;
    // Where the shared grid does not serve the values' stack: the grid made at the base σ for
    // the rounded design of the values (reflectivity::roundedDesign), which serves every step of
    // a fit that rounds alike.
    reflectivity::GaussianSmearing rounded;
    // The rounded design that rounded was built for. It is cleared before a rebuild, so a build
    // that throws leaves it empty and the next call builds again.
    std::optional<reflectivity::SmearingDesign> roundedFor;
    // The panels of the shared or the rounded grid weighed for the values' σ, while they reach
    // them; past their reach, a grid made for the values' own stack and σ. Each is the same bits
    // as made anew for the same σ and stack: a curve never depends on what was evaluated before.
    reflectivity::GaussianSmearing reweighed;
    // Which panels reweighed was copied from, compared by address.
    const reflectivity::GaussianSmearing* reweighedFrom = nullptr;
    std::vector<double> reweighedSigma;
    reflectivity::GaussianSmearing own;
    // The σ and design own was built for; own is rebuilt only when either changes.
    std::optional<std::pair<std::vector<double>, reflectivity::SmearingDesign>> ownFor;
    const reflectivity::GaussianSmearing* inUse = nullptr;  // whose nodes `fine` holds
    FineGrid fine;  // the nodes, then the points without σ
    // Scratch: σ at the values' resolution, the averages of the smeared points, and working
    // storage for smearingDesignOf.
    std::vector<double> sigma, averaged, thickness;
};

// plain_ is the problem's cost settings without high-q weight or constraint, handed to the model
// so that only at() applies them. For Gaussian smearing or file resolution, each spectrum's points
// are split into smeared and exact and its shared grid is requested. Otherwise the smearing slots
// stay empty.
Residuals::Residuals(const FitProblem& problem, ResidualOptions options, std::shared_ptr<SmearingGrids> grids)
    : problem_(problem), options_(options), spectra_(problem.settings().isDoubleFit() ? 2 : 1),
      base_(problem.resolution()), grids_(std::move(grids))
{
    plain_ = problem_.costSettings();
    plain_.highQWeight = 0;
    plain_.constraint = 0.0;
    const ModelAdditions& additions = problem_.additions();
    if (!additions.ties.empty()) ties_ = std::make_unique<TieEvaluator>(additions.ties);
    if (!additions.constraints.empty()) constraints_ = std::make_unique<ConstraintEvaluator>(additions.constraints);
    fronting_ = additions.frontingGiven[0] || additions.frontingGiven[1];
    if (options_.smearing == Smearing::Gaussian || options_.resolution == ResolutionSource::File) {
        // Without a shared set, this object makes its own, and its grids are not shared with
        // others.
        if (!grids_) grids_ = std::make_shared<SmearingGrids>();
        const std::vector<LayerLine> lines = startLines();
        for (int number = 1; number <= spectra_; ++number) {
            const Spectrum& spectrum = problem_.spectrum(number);
            std::vector<double> sigma;
            if (options_.resolution == ResolutionSource::File) {
                sigma = fileSigmas(problem_, number);
            } else {
                // σ from the problem's resolution box width at each point's k and wavelength.
                for (std::size_t i = 0; i < spectrum.k.size(); ++i)
                    sigma.push_back(halfWidth(base_, spectrum.k[i], spectrum.lambda[i]) * kSigmaPerHalfWidth);
            }
            auto s = std::make_unique<GridSmearing>();
            for (std::size_t i = 0; i < sigma.size(); ++i) {
                // Points that fail smearedPoint are computed at their own k.
                if (smearedPoint(sigma[i], spectrum.k[i])) {
                    s->smeared.push_back(i);
                    s->k.push_back(spectrum.k[i]);
                    s->baseSigma.push_back(sigma[i]);
                } else {
                    s->exact.push_back(i);
                }
            }
            // A spectrum with no smeared point needs no grid; gaussianCurve takes its points
            // directly.
            if (!s->smeared.empty()) {
                SpectrumModel model;
                model.setAllDensities(lines, number);
                // This only registers the design; the grid is built at its first grid() call.
                // Because ResidualSet makes all its slots before evaluating, the design then
                // covers every slot's start stack.
                s->number = grids_->want(s->k, s->baseSigma, smearingDesignOf(model, lines, s->thickness));
            }
            smearing_[number - 1] = std::move(s);
        }
    }
}

// The lines the model computes: the given lines, or a copy under the fronting in shifted_. The
// returned reference into shifted_ is valid until the next call.
const std::vector<LayerLine>& Residuals::modelLines(const std::vector<LayerLine>& lines)
{
    if (!fronting_) return lines;
    const double* fronting = problem_.additions().fronting;
    const bool topLine = lines.size() > 1 && lines[0].thickness == 0.0;
    // Both fronting values zero and no zero-thickness top line: the lines are used as they are.
    if (fronting[0] == 0.0 && fronting[1] == 0.0 && !topLine) return lines;  // a vacuum fronting: nothing moves
    linesUnderFronting(lines, fronting, shifted_);
    return shifted_;
}

// Start-value lines with ties applied when they hold and are valid, mixed by components when
// mixing succeeds, and shifted under any fronting. When ties or mixing fail, it falls back to the
// plain start lines instead of failing.
std::vector<LayerLine> Residuals::startLines() const
{
    Values v = currentValues(problem_);
    if (ties_) {
        Values tied = v;
        if (ties_->apply(tied) && !ties_->invalid(tied)) v = std::move(tied);
    }
    std::vector<LayerLine> lines = v.lines;
    if (problem_.additions().hasComponents()) {
        std::vector<LayerLine> mixed;
        if (componentLines(problem_, v, mixed)) lines = std::move(mixed);
    }
    if (!fronting_) return lines;
    std::vector<LayerLine> shifted;
    linesUnderFronting(lines, problem_.additions().fronting, shifted);
    return shifted;
}

Residuals::~Residuals() = default;
// A movable type, as the ResidualSet constructor needs for emplace_back into its slots.
Residuals::Residuals(Residuals&&) noexcept = default;

// Nodes of the grid the last Gaussian evaluation used, or an empty vector when none has been used.
const std::vector<double>& Residuals::fineNodes(int number) const
{
    static const std::vector<double> none;
    const GridSmearing* s = smearing_[number - 1].get();
    return s && s->inUse ? s->inUse->nodes() : none;
}

// Number of residuals at() produces: each spectrum's points, plus one per line when the fit terms
// carry a constraint, plus one per prior. For example, 2 spectra of 100 points, 5 lines, a
// constraint and 1 prior give 211.
int Residuals::count() const
{
    int n = static_cast<int>(problem_.additions().priors.size());
    const bool penalty = options_.fitTerms && problem_.costSettings().constraint != 0.0;
    for (int number = 1; number <= spectra_; ++number)
        n += problem_.spectrum(number).size() + (penalty ? static_cast<int>(problem_.lines().size()) : 0);
    return n;
}

// A copy of the problem's fine grid with each point's window width and weights recomputed for
// another full angular spread. Returns false when the grid has no resolution windows or any width
// is not a positive finite number.
bool Residuals::reweigh(double fullSpread, int number, FineGrid& out) const
{
    const FineGrid& grid = problem_.grid(number);
    const Spectrum& spectrum = problem_.spectrum(number);
    if (!grid.withResolution) return false;
    Resolution resolution = base_;
    resolution.halfAngularSpread = fullSpread / 2.0;
    resolution.refreshDerived();
    out = grid;
    // The copied lookup table belongs to the old windows; it is rebuilt once all windows are
    // reweighted.
    out.table = {};
    for (int i = 0; i < spectrum.size(); ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        const double w = halfWidth(resolution, spectrum.k[at], spectrum.lambda[at]);
        if (!(w > 0.0) || !std::isfinite(w)) return false;
        out.width[at] = w;
        reflectivity::setWindowWeights(out.k.data(), w, reflectivity::kEngineWeightRule, out.windows[at]);
    }
    out.table.build(out.windows.data(), out.windows.size());
    return true;
}

// The Gaussian-smeared curve of one spectrum at the values. It chooses, in order of preference,
// the shared grid, the grid for the rounded design, a σ-reweighted copy of either, and finally a
// grid made for these exact values. It returns false when σ or the stack admits no grid.
bool Residuals::gaussianCurve(const Values& v, const std::vector<LayerLine>& lines, int number, SpectrumModel& model)
{
    const Spectrum& spectrum = problem_.spectrum(number);
    GridSmearing& s = *smearing_[number - 1];
    std::vector<double>& curve = curves_[number - 1];
    // An empty spectrum makes the model return reflectivity at the fine k only, without averaging
    // it to points.
    static const Spectrum none;  // the model's own average left empty
    if (s.smeared.empty()) {
        // No point has a σ: the reflectivity at the points.
        s.fine.k = spectrum.k;
        model.curve(lines, s.fine, none, plain_);
        curve = model.fineReflectivity();
        return true;
    }
    // The σ of the values: those of the problem's resolution, or of the values' own.
    const std::vector<double>* sigma = &s.baseSigma;
    // Only box resolution with a spread different from the problem's changes σ; file σ stays
    // fixed. The comparison is exact.
    if (options_.resolution == ResolutionSource::Boxes && v.fullAngularSpread != 2.0 * base_.halfAngularSpread) {
        Resolution resolution = base_;
        resolution.halfAngularSpread = v.fullAngularSpread / 2.0;
        resolution.refreshDerived();
        s.sigma.resize(s.smeared.size());
        for (std::size_t j = 0; j < s.smeared.size(); ++j) {
            const std::size_t i = s.smeared[j];
            const double w = halfWidth(resolution, spectrum.k[i], spectrum.lambda[i]);
            if (!(w > 0.0) || !std::isfinite(w)) return false;
            s.sigma[j] = w * kSigmaPerHalfWidth;
        }
        sigma = &s.sigma;
    }
    try {
        // The shared grid is built here on the first call of any slot.
        if (!s.base) s.base = grids_->grid(s.number);
        const reflectivity::SmearingDesign design = smearingDesignOf(model, lines, s.thickness);
        // The panels: the shared grid's, or the rounded design's.
        const reflectivity::GaussianSmearing* panels = nullptr;
        if (s.base->serves(design)) {
            panels = s.base.get();
        } else {
            reflectivity::SmearingDesign rounded = reflectivity::roundedDesign(design);
            // Rebuilt only when the rounded design changes. Pointers to the old rounded grid are
            // cleared first, since its nodes and panels change.
            if (!s.roundedFor || !(*s.roundedFor == rounded)) {
                s.roundedFor.reset();
                if (s.inUse == &s.rounded) s.inUse = nullptr;
                if (s.reweighedFrom == &s.rounded) s.reweighedFrom = nullptr;
                s.rounded.build(s.k.data(), s.baseSigma.data(), s.k.size(), rounded);
                s.roundedFor = std::move(rounded);
            }
            // The rounded grid may still not serve the design; then panels stays null and a grid
            // of its own is made.
            if (s.rounded.serves(design)) panels = &s.rounded;
        }
        const reflectivity::GaussianSmearing* grid = nullptr;
        if (panels && *sigma == s.baseSigma) {
            grid = panels;
        } else if (panels && s.reweighedFrom == panels && s.reweighedSigma == *sigma) {
            grid = &s.reweighed;
        } else if (panels) {
            // The panels' nodes, weighed for the values' σ while they reach them.
            if (s.reweighedFrom != panels) {
                if (s.inUse == &s.reweighed) s.inUse = nullptr;
                s.reweighed = *panels;
                s.reweighedFrom = panels;
                // A fresh copy is weighed for the base σ until reweigh succeeds.
                s.reweighedSigma = s.baseSigma;
            }
            // reweigh fails when σ moves past the panels' reach; the code then falls through to a
            // grid of its own.
            if (s.reweighed.reweigh(sigma->data())) {
                s.reweighedSigma = *sigma;
                grid = &s.reweighed;
            }
        }
        if (!grid) {
            // Past the panels' reach, or a corner of the curve moved: a grid made for the values.
            if (!s.ownFor || s.ownFor->first != *sigma || !(s.ownFor->second == design)) {
                s.ownFor.reset();
                if (s.inUse == &s.own) s.inUse = nullptr;
                s.own.build(s.k.data(), sigma->data(), s.k.size(), design);
                s.ownFor.emplace(*sigma, design);
            }
            grid = &s.own;
        }
        // Fine k changes only with the grid: the grid's nodes, then each exact point's k. So exact
        // point j's reflectivity is at index nodes().size() + j.
        if (s.inUse != grid) {
            s.fine.k = grid->nodes();
            for (std::size_t i : s.exact) s.fine.k.push_back(spectrum.k[i]);
            s.inUse = grid;
        }
        model.curve(lines, s.fine, none, plain_);
        const double* fine = model.fineReflectivity().data();
        curve.resize(static_cast<std::size_t>(spectrum.size()));
        // With no exact points, the smeared indices are every point in order, so the average is
        // written straight into the curve.
        if (s.exact.empty()) {
            grid->average(fine, curve.data());
        } else {
            s.averaged.resize(s.smeared.size());
            grid->average(fine, s.averaged.data());
            for (std::size_t j = 0; j < s.smeared.size(); ++j) curve[s.smeared[j]] = s.averaged[j];
            for (std::size_t j = 0; j < s.exact.size(); ++j) curve[s.exact[j]] = fine[grid->nodes().size() + j];
        }
    } catch (const std::invalid_argument&) {
        // A σ or a stack no grid can be made for: no residuals at these values.
        return false;
    }
    return true;
}

// Residuals and per-spectrum costs at the given values, plus one prior cost appended when priors
// exist. With sameCurves, the curves from the previous call are kept and only background and coef
// are reapplied, so the previous call must have computed curves for the same lines. Returns false
// for values outside the model's domain; t may then hold a part of the residuals.
bool Residuals::at(const Values& given, bool sameCurves, std::vector<double>& t, std::vector<double>& costs)
{
    t.clear();
    costs.assign(static_cast<std::size_t>(spectra_), 0.0);
    const Values* values = &given;
    if (ties_) {
        // Ties are applied to a member copy, leaving the caller's values untouched.
        tied_ = given;
        // A tied value outside what its kind takes is no model, as a value outside its bounds.
        if (!ties_->apply(tied_) || ties_->invalid(tied_)) return false;
        values = &tied_;
    }
    const Values& v = *values;
    // Values that break a constraint are outside the model's domain, as values outside their bounds.
    if (options_.constraints && constraints_ && constraints_->broken(v)) return false;
    const bool components = problem_.additions().hasComponents();
    if (components && !componentLines(problem_, v, mixed_)) return false;
    // May refer to shifted_ or mixed_, both members, so it stays valid through the loop.
    const std::vector<LayerLine>& lines = modelLines(components ? mixed_ : v.lines);
    const bool gaussian = options_.smearing == Smearing::Gaussian || options_.resolution == ResolutionSource::File;
    const CostSettings& settings = problem_.costSettings();
    for (int number = 1; number <= spectra_; ++number) {
        const Spectrum& spectrum = problem_.spectrum(number);
        if (!sameCurves) {
            // Each spectrum's model kept from one evaluation to the next: its buffers are reused.
            SpectrumModel& model = models_[number - 1];
            model.setAllDensities(lines, number);
            // Kernel smearing takes precedence over Gaussian for a spectrum that uses kernels.
            if (kernelSmeared(number)) {
                kernelCurve(lines, number, model);
            } else if (gaussian) {
                if (!gaussianCurve(v, lines, number, model)) return false;
            } else {
                // The problem's precomputed grid is used unless the values' spread differs from
                // the problem's.
                const FineGrid* grid = &problem_.grid(number);
                FineGrid reweighted;
                if (v.fullAngularSpread != 2.0 * base_.halfAngularSpread) {
                    if (!reweigh(v.fullAngularSpread, number, reweighted)) return false;
                    grid = &reweighted;
                }
                model.curve(lines, *grid, spectrum, plain_);
                curves_[number - 1] = model.modelReflectivity();
            }
            // A freshly computed curve holds no background.
            background_[number - 1] = 0.0;
        }
        // The background of the values added to the model curve (in place of the one there).
        const double background = v.background[number - 1];
        // Only the change is added. For example, a curve holding 1e-6 and a new background of 2e-6
        // gains 1e-6, so sameCurves calls need no new model.
        if (background != background_[number - 1]) {
            for (double& c : curves_[number - 1]) c += background - background_[number - 1];
            background_[number - 1] = background;
        }
        const double* rc = curves_[number - 1].data();
        const bool weighted = options_.fitTerms && settings.highQWeight == 1;
        // Each point's residual on its own (a loop the compiler takes two points at a time), then
        // the cost summed in point order.
        const std::size_t points = static_cast<std::size_t>(spectrum.size());
        const std::size_t from = t.size();
        t.resize(from + points);
        double* ti = t.data() + from;
        const double coef = v.coef;
        const double* data = spectrum.r.data();
        const double* error = spectrum.sigma.data();
        // R and σ scaled by the coef of the values, as Spectrum::rescale scales them.
        if (options_.cost == CostKind::Log) {
            for (std::size_t i = 0; i < points; ++i) {
                const double r = coef * data[i];
                // The log difference scaled by R/(coef·σ) to match the linear residual near the
                // data. For example, with coef 1, R 0.01, σ 0.001 and Rc 0.011, the log residual
                // is ln 1.1 × 10 ≈ 0.953 where the linear one is 1.0.
                ti[i] = (std::log(rc[i]) - std::log(r)) * r / (coef * error[i]);
            }
        } else {
            // For example, Rc 0.011, coef 2, R 0.005 and σ 0.0005 give (0.011 − 0.01)/0.001 = 1.
            for (std::size_t i = 0; i < points; ++i) ti[i] = (rc[i] - coef * data[i]) / (coef * error[i]);
        }
        if (weighted)
            for (std::size_t i = 0; i < points; ++i) ti[i] *= std::sqrt(i == 0 ? 0.0 : spectrum.k[i] - spectrum.k[i - 1]);
        double cost = 0.0;
        for (std::size_t i = 0; i < points; ++i) cost += ti[i] * ti[i];
        // One term per line, matching the count() total.
        if (options_.fitTerms && settings.constraint != 0.0) {
            // c·Σ s_i·(Nb_{i−1} − Nb_i)², and c·s_0·Nb_0² for the line under the vacuum (its
            // absorption term does not move with a fitted value).
            for (std::size_t line = 0; line < lines.size(); ++line) {
                const double nb = number == 1 ? lines[line].nb1 : lines[line].nb2;
                double d = nb;
                if (line > 0) d = (number == 1 ? lines[line - 1].nb1 : lines[line - 1].nb2) - nb;
                // The smoothness comes from the values' own lines, while the Nb comes from the
                // mixed and shifted lines.
                const double factor = settings.constraint * static_cast<double>(v.lines[line].smoothness);
                // A negative factor gives a zero term instead of NaN; otherwise ti² is factor·d².
                const double ti = std::sqrt(std::max(0.0, factor)) * d;
                t.push_back(ti);
                cost += ti * ti;
            }
        }
        costs[static_cast<std::size_t>(number - 1)] = cost;
    }
    const std::vector<GaussianPrior>& priors = problem_.additions().priors;
    if (!priors.empty()) {
        double cost = 0.0;
        for (const GaussianPrior& prior : priors) {
            // For example, a mean of 50, sd 2 and a value of 54 give 2.
            const double ti = (valueOf(v, prior.parameter) - prior.mean) / prior.sd;
            t.push_back(ti);
            cost += ti * ti;
        }
        // The priors' cost follows the spectra's, at index spectra_.
        costs.push_back(cost);
    }
    return true;
}

// Makes one Residuals per evaluation thread (at least one), all sharing one set of smearing grids.
// Every slot registers its designs before any grid is built. reserve keeps the slots in place
// while they are added.
ResidualSet::ResidualSet(const FitProblem& problem, ResidualOptions options)
{
    const int threads = std::max(1, reflectivity::evaluationThreads());
    slots_.reserve(static_cast<std::size_t>(threads));
    const auto grids = std::make_shared<SmearingGrids>();
    for (int i = 0; i < threads; ++i) slots_.emplace_back(problem, options, grids);
}

// Evaluates each Values in its own block. It fills t and ok for every block (1 where at()
// succeeded, 0 otherwise) and always computes fresh curves.
void ResidualSet::atEach(const std::vector<Values>& values, std::vector<std::vector<double>>& t, std::vector<char>& ok)
{
    const int count = static_cast<int>(values.size());
    t.resize(values.size());
    ok.assign(values.size(), 0);
    auto one = [&](int block, int slot) {
        // The per-spectrum costs of each call are discarded.
        std::vector<double> costs;
        ok[static_cast<std::size_t>(block)] =
            slots_[static_cast<std::size_t>(slot)].at(values[static_cast<std::size_t>(block)], false,
                                                      t[static_cast<std::size_t>(block)], costs);
    };
    // With one slot or at most one value, everything runs on slot 0 in order.
    if (slots_.size() <= 1 || count <= 1) {
        for (int i = 0; i < count; ++i) one(i, 0);
        return;
    }
    // runBlocks gives each call a block index, which selects the block's own t and ok entries, and
    // a slot index, which selects the Residuals whose buffers the call uses.
    reflectivity::runBlocks(count, threads(), one);
}

}  // namespace sepdrin
