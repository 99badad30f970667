// The model additions of the fitting window and their file "sepdrin35.mdl" in the working
// folder, whose reader and writer of the boxes' texts are the engine library's
// (engine/files/model_additions_texts.h): here, what the window checks against its layer grid
// and the lipid table, the values it offers, and the fitted backgrounds it takes into the file.
#pragma once

#include "brinmol/files/fit_setup.h"
#include "engine/files/model_additions_texts.h"

#include <string>
#include <vector>

namespace brinmol {

inline constexpr const char* kModelAdditionsFileName = "sepdrin35.mdl";

// The additions as the window's boxes hold them, and the file's reader and writer.
using ModelAdditions = sepdrin::ModelAdditionTexts;
using sepdrin::BackgroundAddition;
using sepdrin::ComponentAdditions;
using sepdrin::componentsInFileUnits;
using sepdrin::componentsInGridUnits;
using sepdrin::FreeValueAddition;
using sepdrin::inFileUnits;
using sepdrin::inGridUnits;
using sepdrin::LeafletAddition;
using sepdrin::readComponentAdditionsText;
using sepdrin::readModelAdditionsText;
using sepdrin::SolventAddition;
using sepdrin::TieAddition;
using sepdrin::updatedComponentAdditions;
using sepdrin::updatedModelAdditions;
using sepdrin::ValueAddition;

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
