// "sepdrin35.mdl" as the fitting program's model additions window holds it: the texts of its
// boxes as typed, read from the file by the engine's own grammar of lines and keys
// (key_value_lines.h), with every Nb and tie in the file's unit or the layer grid's, and written
// back keeping the comments and the lines the window does not show. The fronting medium the
// beam comes from, a background of each spectrum, the range and the Gaussian prior of single
// values, values tied to an expression of others, and the components (free values, the solvent
// of a line, lipid leaflets, constraints). Values are named as "sepdrin35.ou3" names them:
// thickness_2, roughness_1, Nb1_3, Nb2_3, coef, resolution, background_1, background_2.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace sepdrin {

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
struct ModelAdditionTexts {
    std::string fronting, fronting2;  // spectrum 2 alone; empty: that of spectrum 1
    BackgroundAddition background[2];
    std::vector<ValueAddition> values;  // in the file's order
    std::vector<TieAddition> ties;
};

// The additions a file holds, its lines read as the engine reads them (a byte-order mark, CR LF
// or LF, "#" comments, blanks and tabs; a carriage return, vertical tab or form feed within a
// value a blank between its words, which the engine keeps in the word). A line the window cannot
// show (another key, a name it does not know, words it cannot read, a value given twice) is left
// out of `additions` and kept in the file by updatedModelAdditions. Returns an empty text, or
// the first such line's number and why.
std::string readModelAdditionsText(const std::string& bytes, ModelAdditionTexts& additions);

// The file's text after the window changed the additions, CR LF: each line of `existing` that
// sets what `additions` holds takes its new value, kept as it stood (comment and all) when its
// value did not change, and goes when the value is now empty; comments, empty lines and lines
// the window does not show stay; what is not in the file yet follows at its end.
std::string updatedModelAdditions(const std::string& existing, const ModelAdditionTexts& additions);

// The additions with every Nb text (fronting, ranges and priors of Nb1_ and Nb2_ values) and
// every tie in the grid's unit, 10-6 A-2 (toGrid), or back in the file's (from the grid). A tie
// that means the same in both units ("Nb1_2 = Nb1_3", "thickness_3 = 300 - thickness_2") keeps
// its text; another reads each Nb as 100 times the file's value and, for an Nb, gives 100 times
// less: "Nb1_2 = 0.5*Nb1_3 + 3" in the grid is "(0.5*(Nb1_3*100) + 3)/100" in the file. Back in
// the file's unit, a text the window left as it showed it keeps the file's own text from `before`.
ModelAdditionTexts inGridUnits(const ModelAdditionTexts& fileUnits);
ModelAdditionTexts inFileUnits(const ModelAdditionTexts& gridUnits, const ModelAdditionTexts& before);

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

// The components a file holds, read as readModelAdditionsText reads the other keys; what the
// window cannot show stays in the file as it is. Returns an empty text, or the first such line's
// number and why.
std::string readComponentAdditionsText(const std::string& bytes, ComponentAdditions& components);

// The file's text with the components the window now holds, as updatedModelAdditions treats the
// other keys: a line keeps its text and comment when its component did not change, takes the new
// value (comment kept) when it did, goes when the component went; new ones follow at the end.
std::string updatedComponentAdditions(const std::string& existing, const ComponentAdditions& components);

// Every component line `components` sets, in the file's order: what the line sets ("value ratio",
// "solvent 3", "leaflet 2", "constraint thickness_2 >= 4*roughness_2"), its key and its value's
// text.
std::vector<std::array<std::string, 3>> componentEntries(const ComponentAdditions& components);

// The solvents' Nb and the Nb the constraints read in the grid's unit, 10-6 A-2, or back in the
// file's (10-4 A-2), as inGridUnits and inFileUnits convert the fronting and the ties.
ComponentAdditions componentsInGridUnits(const ComponentAdditions& fileUnits);
ComponentAdditions componentsInFileUnits(const ComponentAdditions& gridUnits, const ComponentAdditions& before);

// A name the window gives a value whatever the layer table: thickness_N, roughness_N, Nb1_N,
// Nb2_N (N from 1), coef, resolution, background_1, background_2, solvent_N,
// area_per_molecule_N; and whether it names an Nb (Nb1_ or Nb2_).
bool namesAValue(const std::string& name);
bool namesAnNb(const std::string& name);

// A number as the window writes it into the file: the general text without its leading blank
// (".0207", "4E-07", "-2.5").
std::string additionNumberText(double value);

}  // namespace sepdrin
