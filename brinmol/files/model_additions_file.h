// The model additions of the fitting window and their file "sepdrin35.mdl" in the working
// folder, read by the methods past the step search: the fronting medium the beam comes from, a
// background of each spectrum, the range and the Gaussian prior of single values, and values tied
// to an expression of others. One "key = value" a line, "#" comments, as "sepdrin35.cfg".
// Values are named as "sepdrin35.ou3" names them: thickness_2, roughness_1, Nb1_3, Nb2_3, coef,
// resolution, background_1, background_2.
#pragma once

#include "brinmol/files/fit_setup.h"

#include <string>
#include <vector>

namespace brinmol {

inline constexpr const char* kModelAdditionsFileName = "sepdrin35.mdl";

// The background of one spectrum: its value, and its min and max when it is fitted. Texts.
struct BackgroundAddition {
    std::string value, min, max;
    bool fit = false;  // "background = value min max", min < max; otherwise "background = value"
};

// The range and the prior of one value, by name; an empty text: not given.
struct ValueAddition {
    std::string name, min, max, priorMean, priorSd;
};

// "tie = name = expression".
struct TieAddition {
    std::string name, expression;
};

// The file's additions as texts. Nb texts and ties are in the file's unit, 10-4 A-2, unless
// converted with inGridUnits.
struct ModelAdditions {
    std::string fronting, fronting2;  // spectrum 2 alone; empty: that of spectrum 1
    BackgroundAddition background[2];
    std::vector<ValueAddition> values;  // in the file's order
    std::vector<TieAddition> ties;
};

// The additions a file holds (a byte-order mark, CR LF or LF, comments). A line the window cannot
// show (another key, a name it does not know, words it cannot read) is left out of `additions`
// and kept in the file by updatedModelAdditions. Returns an empty text, or the first such line's
// number and why.
std::string readModelAdditionsText(const std::string& bytes, ModelAdditions& additions);

// The file's text after the window changed the additions, CR LF: each line of `existing` that
// sets what `additions` holds takes its new value, kept as it stood (comment and all) when its
// value did not change, and goes when the value is now empty; comments, empty lines and lines
// the window does not show stay; what is not in the file yet follows at its end.
std::string updatedModelAdditions(const std::string& existing, const ModelAdditions& additions);

// A value the window offers in its table: the file's name, the caption the grid gives it
// ("Layer 2 Thic(A)", "N.F.", "dT°", "Background 1"), and whether it is an Nb.
struct AdditionValue {
    std::string name, caption;
    bool nb = false;
};

// The values a fit by the window's set-up fits, in the engine's order: the resolution ("Fit d:"),
// the coef ("Fit d(%):"), each marked thickness, roughness, Nb(1), and in a double fit Nb(2) where
// it differs from Nb(1); then the background of each spectrum (spectrum 2 in a double fit).
std::vector<AdditionValue> additionValues(const FitSetup& setup);

// Whether the set-up fits two spectra ("File to fit :" of spectrum 2 given).
bool isDoubleFit(const FitSetup& setup);

// The additions with every Nb text (fronting, ranges and priors of Nb1_ and Nb2_ values) and
// every tie in the grid's unit, 10-6 A-2 (toGrid), or back in the file's (from the grid). A tie
// that means the same in both units ("Nb1_2 = Nb1_3", "thickness_3 = 300 - thickness_2") keeps
// its text; another reads each Nb as 100 times the file's value and, for an Nb, gives 100 times
// less: "Nb1_2 = 0.5*Nb1_3 + 3" in the grid is "(0.5*(Nb1_3*100) + 3)/100" in the file. Back in
// the file's unit, a text the window left as it showed it keeps the file's own text from `before`.
ModelAdditions inGridUnits(const ModelAdditions& fileUnits);
ModelAdditions inFileUnits(const ModelAdditions& gridUnits, const ModelAdditions& before);

// The captions of the window's boxes, by which a slip is named.
inline constexpr const char* kFrontingBox = "Fronting Nb(10-6):";
inline constexpr const char* kFronting2Box = "Fronting Nb(10-6), spectrum 2:";
std::string backgroundBox(int spectrum);  // "Background 1:"

// Why the additions (grid units, as the window holds them) cannot be written, naming the box and
// both ends of what it takes: a text that is not a number, a min not below its max, a value
// outside its range, a prior without both mean and sd or with an sd not above 0, a range with one
// end only, a tie of a name no value has, of a name tied twice, without its expression or with a
// "#" (a comment in the file). Empty
// when they can. `values` gives the captions of the table's rows.
std::string checkModelAdditions(const ModelAdditions& additions, const std::vector<AdditionValue>& values);

// The ties as the engine reads them (`fileUnits`, the same ties as `gridUnits` in the file's
// unit) for the layer table of `setup`: why the engine would refuse them (a name no value has, a
// tie that reads itself, directly or through other ties, an expression it cannot read), naming
// the tie as the window shows it; empty when it takes them. The engine's own reader decides.
std::string checkTiesAsTheEngine(const ModelAdditions& gridUnits, const ModelAdditions& fileUnits, const FitSetup& setup);

// A fronting Nb (grid units) that cannot be meant: not 0 and below 1E-4 in size (an Nb typed in
// A-2, 2.07E-6 for silicon's 2.07), or more than 10 times above every Nb of the layer grid (1 at
// least). The question asked before it is written, naming the box; empty when none is.
inline constexpr double kLeastFrontingNb = 1e-4;
inline constexpr double kFarAboveGridNb = 10.0;
std::string frontingQuestion(const ModelAdditions& gridUnits, const FitSetup& setup);

// The components of the additions, texts as the window shows them: free values, the solvent in
// a line, lipid leaflets over two lines and constraints between values ("value", "solvent",
// "leaflet" and "constraint" lines). Lines count from 1 as the layer grid's rows; an empty
// fraction, area or name is no component.
struct FreeValueAddition {
    std::string name, value, min, max;  // fitted when min < max; held: min and max the value
};
struct SolventAddition {
    int line = 0;
    std::string fraction, min, max;  // a range written when fitted
    bool fit = false;
    std::string nb;  // empty: the backing medium's
};
struct LeafletAddition {
    int line = 0;  // the first of its two lines: head groups, then tails (tails first when reversed)
    std::string lipid, area, min, max;
    bool fit = false, reverse = false;
};
struct ComponentAdditions {
    std::vector<FreeValueAddition> values;
    std::vector<SolventAddition> solvents;
    std::vector<LeafletAddition> leaflets;
    std::vector<std::string> constraints;  // "thickness_2 >= 4*roughness_2"
};

// The components a file holds; what the window cannot show stays in the file as it is. Returns
// an empty text, or the first such line's number and why.
std::string readComponentAdditionsText(const std::string& bytes, ComponentAdditions& components);

// The file's text with the components the window now holds, as updatedModelAdditions treats the
// other keys: a line keeps its text and comment when its component did not change, takes the new
// value (comment kept) when it did, goes when the component went; new ones follow at the end.
std::string updatedComponentAdditions(const std::string& existing, const ComponentAdditions& components);

// The solvents' Nb and the Nb the constraints read in the grid's unit, 10-6 A-2, or back in the
// file's (10-4 A-2), as inGridUnits and inFileUnits convert the fronting and the ties.
ComponentAdditions componentsInGridUnits(const ComponentAdditions& fileUnits);
ComponentAdditions componentsInFileUnits(const ComponentAdditions& gridUnits, const ComponentAdditions& before);

// Why the engine would refuse the components with the ties (all in the file's unit) for the
// layer table of `setup`, naming the page and the row as the window shows them (`gridUnits`);
// empty when it takes them. The engine's own reader decides; a lipid is looked up in the table.
std::string checkComponentsAsTheEngine(const ComponentAdditions& gridUnits, const ComponentAdditions& fileUnits,
                                       const ModelAdditions& tiesFileUnits, const ModelAdditions& tiesGridUnits,
                                       const FitSetup& setup);

// The lipid table the engine reads ("lipids.dat" beside the programs): the names of its lipids,
// in its order, or none and why (`why`) when it cannot be read.
std::string lipidTablePath();
std::vector<std::string> lipidNames(std::string* why = nullptr);

// The Nb (10-6 A-2, the grid's) a leaflet gives one of its lines: the part of `lipid` on that
// line (head groups or tails) at area per molecule `area` (A2) and thickness `thickness` (A),
// the solvent of Nb `solventNb` (10-6 A-2, its deuterium fraction from that Nb between light and
// heavy water) filling the room the molecules leave. False when the table has no such lipid or
// the molecules overfill the line.
bool leafletLineNb(const std::string& lipid, bool heads, double area, double thickness, double solventNb, double& nb);

// "Final values": the backgrounds the last fit found (in "sepdrin35.ou3", when it belongs to the
// fit result file) are written into the working folder's additions file as their value alone,
// so the next fit starts there. Returns an empty text, or why the file could not take them
// (nothing is written then); nothing to take is no fault.
std::string takeFittedBackgrounds(const std::string& workingFolder);

}  // namespace brinmol
