// The model additions file "sepdrin35.mdl" of a model folder, read by the methods past the step
// search only: the medium the beam comes from, a background of each spectrum, the range of one
// value, Gaussian priors, and values tied to an expression of others. One "key = value" a line
// in the grammar of "sepdrin35.cfg". Values are named as the chain names them: thickness_N,
// roughness_N, Nb1_N, Nb2_N (N the line of the layer table from 1), coef, resolution,
// background_1 and background_2; and the free values by their own names, the solvent of line N
// solvent_N and the area per molecule of the leaflet from line N area_per_molecule_N.
#pragma once

#include "engine/model/engine_data.h"
#include "engine/model/fitted_parameter.h"

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace sepdrin {

inline constexpr const char* kModelAdditionsFileName = "sepdrin35.mdl";

// A constant added to the smeared model reflectivity of one spectrum; fitted when low < high.
struct Background {
    double value = 0.0;
    double low = 0.0, high = 0.0;
    bool fitted() const { return low < high; }
};

// A free value of the model: fitted when low < high, read by ties and priors.
struct FreeValue {
    std::string name;
    double value = 0.0, low = 0.0, high = 0.0;
    int line = 0;  // of the file
    bool fitted() const { return low < high; }
};

// Solvent in a line: the volume fraction φ of it, the line's Nb (real and imaginary) becoming
// (1 − φ)·Nb of the line + φ·Nb of the solvent, the backing medium (the last line) unless an Nb
// is given (in the unit of the layer table's Nb, no absorption).
struct SolventComponent {
    int layer = 0;  // 0-based line of the layer table
    double fraction = 0.0, low = 0.0, high = 0.0;
    bool nbGiven = false;
    double nb = 0.0;
    int line = 0;  // of the file
    bool fitted() const { return low < high; }
};

// One part of a lipid leaflet: b of the molecule's part (fm) with its exchangeable hydrogens
// light and heavy, and its volume (Å³); filled from the lipid table when the call reads it.
struct LeafletPart {
    std::complex<double> bLight, bHeavy;
    double volume = 0.0;
};

// A lipid leaflet over two lines of the layer table, the head groups on `first` and the tails on
// the line below (or the other way round when reversed): each line's Nb follows from the area per
// molecule, its thickness, b and V, the backing medium filling the room the molecules leave.
struct LeafletComponent {
    int first = 0;  // 0-based line of the layer table
    std::string lipid;
    double area = 0.0, low = 0.0, high = 0.0;  // Å²
    bool reverse = false;
    int line = 0;  // of the file
    LeafletPart head, tail;
    bool resolved = false;  // the parts are filled
    bool fitted() const { return low < high; }
    int headLayer() const { return reverse ? first + 1 : first; }
    int tailLayer() const { return reverse ? first : first + 1; }
};

struct ValueBounds {
    FittedParameter parameter;
    double low = 0.0, high = 0.0;
};

struct GaussianPrior {
    FittedParameter parameter;
    double mean = 0.0, sd = 1.0;
};

// One value that follows an expression of others; `uses` are the values the expression reads.
// Its value must lie from `low` to `high`: the range of its own bounds line, or its kind's (a
// thickness or a roughness from 0 to the kind's max of the fit parameter file, an Nb from the
// file's Nb min to its max); the coef, the resolution and a background take any finite value.
struct Tie {
    FittedParameter parameter;
    std::string expression;
    std::vector<FittedParameter> uses;
    int line = 0;  // of the file
    double low = -HUGE_VAL, high = HUGE_VAL;
    bool ownBounds = false;  // the range is that of a bounds line
};

// A relation the values must keep: `left` >= `right`, or `left` <= `right`, each side an
// expression as a tie's; `uses` are the values the two sides read.
struct Constraint {
    std::string left, right;
    bool atLeast = true;  // ">="; false: "<="
    std::vector<FittedParameter> uses;
    int line = 0;  // of the file
    // As the listing names it: "thickness_2 >= 4*roughness_2".
    std::string text() const { return left + (atLeast ? " >= " : " <= ") + right; }
};

struct ModelAdditions {
    bool present = false;            // the folder has the file
    double fronting[2] = {0.0, 0.0};  // Nb of the fronting medium of each spectrum (file unit)
    bool frontingGiven[2] = {false, false};
    Background background[2];
    std::vector<ValueBounds> bounds;
    std::vector<GaussianPrior> priors;
    std::vector<Tie> ties;  // in the order they are evaluated: a tie after the ties it reads
    std::vector<Constraint> constraints;
    std::vector<FreeValue> values;
    std::vector<SolventComponent> solvents;
    std::vector<LeafletComponent> leaflets;
    // The full names of data files 1 and 2 that the folder's "sepdrin35.cfg" gives, which the
    // call reads in place of the 44 columns of its fit parameter file; empty where it gives none.
    std::string dataFile[2];

    const ValueBounds* boundsOf(const FittedParameter& p) const;
    bool tied(const FittedParameter& p) const;
    bool hasComponents() const { return !solvents.empty() || !leaflets.empty(); }
    // The solvent of a line, the leaflet that starts on a line, and the leaflet whose Nb a line
    // takes; null where there is none.
    const SolventComponent* solventOn(int layer) const;
    const LeafletComponent* leafletFrom(int layer) const;
    const LeafletComponent* leafletOver(int layer) const;
};

// The range a free value, a solvent fraction or an area per molecule takes from its own line of
// the additions; false for a value of another kind.
bool componentRange(const ModelAdditions& additions, const FittedParameter& p, double& low, double& high);

// Every value of the components, fitted or not: the free values, the solvent fractions, the
// areas per molecule, in the order of the file's lines of each.
std::vector<FittedParameter> componentValueList(const ModelAdditions& additions);

// Two parameters name the same value (kind and line; Nb1 of a pair moving together is Nb1).
bool sameValue(const FittedParameter& a, const FittedParameter& b);

// The value's name: "thickness_2", "Nb1_3", "coef", "resolution", "background_1", a free value's
// own, "solvent_3", "area_per_molecule_2".
std::string valueName(const FittedParameter& p);
// The parameter a name stands for in a table of `lines` lines (background_2 only in a double
// fit); false for a name that is none.
bool parseValueName(const std::string& name, int lines, bool doubleFit, FittedParameter& p);

// The additions of `bytes` for the model of `parameters`. A slip throws EngineStop with the one
// listing line naming the line of the file and the key: a line that is not key = value, an
// unknown key or value name, a word where a number belongs, a range that cannot hold (a min of
// a thickness or a roughness below 0), a name or key given twice, a tie that reads itself,
// directly or through other ties, a constraint without one relation ">=" or "<=" between two
// expressions, or that reads no value; a free value whose name is no name of muparser's or is that of
// another value, a solvent or leaflet on a line the table does not have (a leaflet's two lines
// and a solvent without its own Nb above the backing medium), a line in two components, a
// fraction outside 0 to 1, an area not above 0, the Nb of a leaflet's line bounded, tied or
// given a prior. The lipid of a leaflet is looked up when a call reads the file.
ModelAdditions parseModelAdditions(const std::string& bytes, const FitParameterFile& parameters);

// The additions of the folder's file; none (present false) when it has none. A file that cannot
// be read throws EngineStop naming it. The data files' full names come from the folder's
// "sepdrin35.cfg" (a slip there throws as the settings' reader does).
ModelAdditions readModelAdditions(const std::string& folder, const FitParameterFile& parameters);

}  // namespace sepdrin
