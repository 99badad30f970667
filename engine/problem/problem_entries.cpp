// The entries of the problem a chain samples, made from the problem and its data files.
#include "engine/problem/problem_entries.h"

#include "common/file_io.h"
#include "common/orso_file.h"
#include "engine/files/chain_file.h"
#include "engine/files/method_settings.h"
#include "engine/files/model_additions.h"
#include "engine/problem/fit_problem.h"

namespace sepdrin {

namespace {

std::string escaped(const std::string& text) { return problemEntryText(text); }
std::string number(double value) { return shortestNumber(value); }
std::string whole(long long value) { return std::to_string(value); }

// The file a data name reads (an ORSO name's file without its data set).
std::string dataPath(const std::string& folder, const std::string& name)
{
    const std::optional<common::OrsoName> orso = common::parseOrsoName(name);
    return common::pathInFolder(folder, orso ? orso->file : name);
}

}  // namespace

ProblemEntries problemEntries(const FitProblem& problem, const MethodSettings& m, const std::string& folder)
{
    const FitParameterFile& file = problem.parameters();
    const FitSettings& s = file.settings;
    ProblemEntries e;
    const int spectra = s.isDoubleFit() ? 2 : 1;
    for (int number = 1; number <= spectra; ++number) {
        const std::string& name = problem.dataFile(number);
        std::string bytes;
        const bool read = common::readWholeFile(dataPath(folder, name), bytes);
        e.push_back({"data_" + whole(number), escaped(name)});
        e.push_back({"checksum_" + whole(number), read ? contentChecksum(bytes) : "unreadable"});
    }
    e.push_back({"smearing", smearingName(m.smearing)});
    e.push_back({"resolution_source", resolutionName(m.resolution)});
    // The settings that shape the model curve, the points used, their σ and the prior's bounds.
    e.push_back({"error_flag", whole(s.errorFlag)});
    e.push_back({"wavelength", number(s.wavelength)});
    e.push_back({"angular_spread_wave", number(s.angularSpreadWave)});
    e.push_back({"wavelength_spread", number(s.wavelengthSpread)});
    e.push_back({"theta", number(s.theta)});
    e.push_back({"angular_spread_angle", number(s.angularSpreadAngle)});
    e.push_back({"double_fit", whole(s.doubleFit)});
    e.push_back({"constant_dl", whole(s.constantDl)});
    e.push_back({"abscissa_type", whole(s.abscissaType)});
    e.push_back({"fixed_angle", whole(s.fixedAngle)});
    e.push_back({"kmin", number(s.kMin)});
    e.push_back({"kmax", number(s.kMax)});
    e.push_back({"thickness_min", number(s.thicknessMin)});
    e.push_back({"thickness_max", number(s.thicknessMax)});
    e.push_back({"roughness_min", number(s.roughnessMin)});
    e.push_back({"roughness_max", number(s.roughnessMax)});
    e.push_back({"Nb_min", number(s.nbMin)});
    e.push_back({"Nb_max", number(s.nbMax)});
    if (s.fitCoef != 1) e.push_back({"coef", number(s.coef)});
    if (s.fitResolution == 0) e.push_back({"resolution_step", number(s.resolutionStep)});
    e.push_back({"lines", whole(static_cast<long long>(file.lines.size()))});
    // Every value of the layer table that is not fitted, named as the chain names the fitted ones.
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
        const LayerLine& l = file.lines[i];
        const std::string at = "_" + whole(static_cast<long long>(i) + 1);
        if (l.thicknessMark == 0) e.push_back({"thickness" + at, number(l.thickness)});
        if (l.roughnessMark == 0) e.push_back({"roughness" + at, number(l.roughness)});
        if (l.nbMark == 0) {
            e.push_back({"Nb1" + at, number(l.nb1)});
            if (spectra == 2) e.push_back({"Nb2" + at, number(l.nb2)});
        }
        e.push_back({"absorption" + at, number(l.absorption)});
        e.push_back({"incoherent" + at, number(l.incoherent)});
    }
    // The model additions: the fronting medium, a held background, and the ranges, priors and
    // ties of single values.
    const ModelAdditions& a = problem.additions();
    for (int number = 1; number <= spectra; ++number) {
        if (a.frontingGiven[0] || a.frontingGiven[1])
            e.push_back({"fronting_" + whole(number), sepdrin::number(a.fronting[number - 1])});
        const Background& b = a.background[number - 1];
        if (b.value != 0.0 || b.fitted())
            e.push_back({"background_" + whole(number), escaped(sepdrin::number(b.value) + " " + sepdrin::number(b.low) +
                                                                " " + sepdrin::number(b.high))});
    }
    for (const ValueBounds& b : a.bounds)
        e.push_back({"bounds_" + valueName(b.parameter), escaped(number(b.low) + " " + number(b.high))});
    for (const GaussianPrior& g : a.priors)
        e.push_back({"prior_" + valueName(g.parameter), escaped(number(g.mean) + " " + number(g.sd))});
    for (const Tie& t : a.ties) e.push_back({"tie_" + valueName(t.parameter), escaped(t.expression)});
    // The components: what each value starts from and the range it is fitted in.
    for (const FreeValue& f : a.values)
        e.push_back({"value_" + f.name, escaped(number(f.value) + " " + number(f.low) + " " + number(f.high))});
    for (const SolventComponent& c : a.solvents)
        e.push_back({"solvent_" + whole(c.layer + 1),
                     escaped(number(c.fraction) + " " + number(c.low) + " " + number(c.high) +
                             (c.nbGiven ? " " + number(c.nb) : std::string()))});
    for (const LeafletComponent& c : a.leaflets)
        e.push_back({"leaflet_" + whole(c.first + 1), escaped(c.lipid + " " + number(c.area) + " " + number(c.low) + " " +
                                                             number(c.high) + (c.reverse ? " reverse" : ""))});
    return e;
}

}  // namespace sepdrin
