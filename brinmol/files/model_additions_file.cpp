/*
 * Checks the model additions the fitting window holds before they are written, lists the values a
 * fit can vary, and carries fitted backgrounds into the additions file. additionValues derives the
 * offered rows from the set-up's layer grid and its marks. checkModelAdditions checks the boxes in
 * grid units and returns the first slip as a message. checkTiesAsTheEngine and
 * checkComponentsAsTheEngine instead rebuild the additions as text in the file's unit, let the
 * engine's own parser refuse them, and map the line it reports back to the row the window shows.
 * Every check returns an empty string when it passes, and the lipid and scattering tables are
 * reread from beside the executable on each call.
 */
#include "brinmol/files/model_additions_file.h"

#include "brinmol/files/fit_numbers.h"
#include "brinmol/files/fit_ranges.h"
#include "brinmol/files/uncertainty_file.h"
#include "common/file_io.h"
#include "engine/components/component_density.h"
#include "engine/components/lipid_table.h"
#include "engine/components/scattering_length.h"
#include "engine/files/key_value_lines.h"
#include "engine/files/model_additions.h"
#include "platform/paths.h"
#include "scattering/scattering_table.h"
#include "platform/trim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>

namespace brinmol {

namespace {

// Makes an owned copy of the platform's trimmed text, so the result can be stored, compared and
// concatenated as a std::string.
std::string trimmedText(std::string_view text) { return std::string(sepdrin::trimmedText(text)); }

using sepdrin::additionNumberText;
using sepdrin::namesAnNb;
using sepdrin::namesAValue;

}  // namespace

// As the fit parameter file sets its double-fit flag.
bool isDoubleFit(const FitSetup& s) { return platform::trimBlanks(s.dataFile2).size() > 1; }

std::vector<AdditionValue> additionValues(const FitSetup& s)
{
    std::vector<AdditionValue> list;
    // The resolution row appears for any nonzero fitResolution, but the coef row appears only when
    // fitCoef is exactly 1.
    if (s.fitResolution != 0) list.push_back({"resolution", "dT\xb0", false});
    if (s.fitCoef == 1) list.push_back({"coef", "N.F.", false});
    const bool twoSpectra = isDoubleFit(s);
    struct Kind {
        const char* name;
        const char* column;
        int mark;
    };
    // Rows come kind by kind, and each kind runs over every layer: all thicknesses, then all
    // roughnesses, then Nb(1), then Nb(2). Nb(1) and Nb(2) read the same mark column, so one mark
    // fits both.
    const Kind kinds[] = {{"thickness_", "Thic(A)", ThicknessMarkColumn},
                          {"roughness_", "R(A)", RoughnessMarkColumn},
                          {"Nb1_", "Nb(1)", NbMarkColumn},
                          {"Nb2_", "Nb(2)", NbMarkColumn}};
    for (const Kind& k : kinds) {
        // This compares by content because the right side is a std::string, so the Nb(2) kind is
        // recognised from its column caption.
        const bool nb2 = k.column == std::string("Nb(2)");
        if (nb2 && !twoSpectra) continue;
        for (size_t i = 0; i < s.layers.size(); ++i) {
            const LayerRow& row = s.layers[i];
            // A layer whose mark for this kind reads 0 is held fixed and gets no row.
            if (markOf(row[k.mark]) == 0) continue;
            // Nb(2) as Nb(1) moves with it (1E-6 in the file's unit, 10-4 A-2).
            if (nb2 && std::abs(numericValue(row[Nb1Column]) - numericValue(row[Nb2Column])) / 100.0 < 1e-6) continue;
            // Nb(2) reaches this point only when it differs from Nb(1): 6.35 against 2.07 gives
            // 4.28/100 = 0.0428 and is kept, while equal cells give 0 and are skipped. Names count
            // layers from 1, so grid row index 1 becomes thickness_2, and its caption is that
            // row's label.
            list.push_back({k.name + std::to_string(i + 1), row[LabelColumn] + " " + k.column, k.mark == NbMarkColumn});
        }
    }
    // The background of spectrum 1 is offered in every case; that of spectrum 2 only in a double
    // fit.
    list.push_back({"background_1", "Background 1", false});
    if (twoSpectra) list.push_back({"background_2", "Background 2", false});
    return list;
}

std::string backgroundBox(int spectrum) { return "Background " + std::to_string(spectrum) + ":"; }

namespace {

std::string outOfRange(const std::string& box, const std::string& text, const std::string& range)
{
    return "\"" + text + "\" in \"" + box + "\" is out of range: it takes " + range + ".";
}

// A box's number, or why it is not one; an empty box is nothing and no fault.
std::string boxNumber(const std::string& box, const std::string& text, std::optional<double>& number)
{
    // Cleared first because callers reuse one optional across boxes, and a number left from an
    // earlier box must not stand in for an empty one.
    number.reset();
    const std::string t = trimmedText(text);
    if (t.empty()) return {};
    number = typedNumber(t);
    // A filled box that does not parse is reported; an empty box leaves number unset and returns
    // no message.
    return number ? std::string() : notANumber(box, t);
}

// Both ends of a pair of boxes or neither.
std::string bothOrNeither(const std::string& firstBox, const std::string& first, const std::string& secondBox,
                          const std::string& second, const std::string& what)
{
    // Both empty or both filled passes. Otherwise the empty one is named: a min of 2 with an empty
    // max names the Max box.
    if (trimmedText(first).empty() == trimmedText(second).empty()) return {};
    return "\"" + (trimmedText(first).empty() ? firstBox : secondBox) + "\" is empty: " + what + ".";
}

}  // namespace

std::string checkModelAdditions(const ModelAdditions& a, const std::vector<AdditionValue>& values)
{
    std::optional<double> n, low, high;
    // Checks run in a fixed order (fronting, backgrounds, values, ties), and the first slip found
    // is returned, so the window shows one at a time.
    for (const auto& [box, text] : {std::pair<const char*, const std::string&>{kFrontingBox, a.fronting},
                                    std::pair<const char*, const std::string&>{kFronting2Box, a.fronting2}}) {
        if (std::string why = boxNumber(box, text, n); !why.empty()) return why;
        // The fronting medium's Nb takes the range of an Nb cell of the layer grid.
        if (n && !inRange(*n, layerNbRange())) return brinmol::outOfRange(box, trimmedText(text), layerNbRange());
    }

    // Index spectrum - 1 selects the background of spectrum 1 or 2, and both are checked whether
    // or not the fit is double.
    for (int spectrum = 1; spectrum <= 2; ++spectrum) {
        const BackgroundAddition& b = a.background[spectrum - 1];
        const std::string box = backgroundBox(spectrum);
        const std::string row = "Background " + std::to_string(spectrum);
        if (std::string why = boxNumber(box, b.value, n); !why.empty()) return why;
        // An unfitted background only has to be a number or empty; its min and max are not looked
        // at.
        if (!b.fit) continue;
        if (!n) return "\"" + box + "\" is empty: a fitted background starts from its value.";
        if (std::string why = boxNumber(row + " Min", b.min, low); !why.empty()) return why;
        if (std::string why = boxNumber(row + " Max", b.max, high); !why.empty()) return why;
        if (!low || !high) return "\"" + row + (low ? " Max" : " Min") + "\" is empty: a fitted background takes a min and a max.";
        // This test is strict, so a fitted background with min equal to max is refused, while the
        // value rows below accept equal ends.
        if (*low >= *high)
            return outOfRange(row + " Min", trimmedText(b.min), "a number below the max " + additionNumberText(*high));
        // The range includes its ends: with min 0.1 and max 0.5, a start of 0.5 passes and 0.6
        // does not.
        if (*n < *low || *n > *high)
            return outOfRange(box, trimmedText(b.value),
                              "a number from " + additionNumberText(*low) + " to " + additionNumberText(*high) + " (its min and max)");
    }

    for (const ValueAddition& v : a.values) {
        std::string row = v.name;
        // The caption of the matching offered row names the boxes. A value that is not offered
        // keeps its file name, and when several rows match, the last one wins.
        for (const AdditionValue& shown : values)
            if (shown.name == v.name) row = shown.caption;
        if (std::string why = boxNumber(row + " Min", v.min, low); !why.empty()) return why;
        if (std::string why = boxNumber(row + " Max", v.max, high); !why.empty()) return why;
        // After this check, low and high are either both set or both empty, which lets the range
        // checks below read high whenever low is set.
        if (std::string why = bothOrNeither(row + " Min", v.min, row + " Max", v.max, "a range takes a min and a max");
            !why.empty())
            return why;
        // A thickness, a roughness, the resolution and the coef are not below 0.
        const bool fromZero = !namesAnNb(v.name) && v.name.rfind("background", 0) != 0;
        // For kinds that cannot be negative, the min must lie from 0 to the max, so min -1 with
        // max 5 is refused. Nb and background rows only need a min not above the max, so min -1
        // passes there.
        if (low && fromZero && (*low < 0 || *low > *high))
            return outOfRange(row + " Min", trimmedText(v.min), "a number from 0 to the max " + additionNumberText(*high));
        if (low && *low > *high)
            return outOfRange(row + " Min", trimmedText(v.min), "a number not above the max " + additionNumberText(*high));
        std::optional<double> mean, sd;
        if (std::string why = boxNumber(row + " Prior mean", v.priorMean, mean); !why.empty()) return why;
        if (std::string why = boxNumber(row + " Prior sd", v.priorSd, sd); !why.empty()) return why;
        if (std::string why = bothOrNeither(row + " Prior mean", v.priorMean, row + " Prior sd", v.priorSd,
                                            "a prior takes a mean and an sd");
            !why.empty())
            return why;
        // Written as a negated comparison, so a NaN sd fails this test as well as 0 and negative
        // values.
        if (sd && !(*sd > 0)) return outOfRange(row + " Prior sd", trimmedText(v.priorSd), "a number above 0");
    }

    // Holds the trimmed names already accepted, to catch a value tied twice; names are compared as
    // exact text.
    std::vector<std::string> tied;
    for (const TieAddition& t : a.ties) {
        const std::string name = trimmedText(t.name), shown = name + " = " + trimmedText(t.expression);
        if (!namesAValue(name))
            return "\"" + shown + "\" in \"Ties:\" does not tie a value: it takes thickness_N, roughness_N, Nb1_N or "
                   "Nb2_N (N the line of the layer grid from 1), coef, resolution, background_1 or background_2.";
        if (trimmedText(t.expression).empty()) return "\"" + shown + "\" in \"Ties:\" has no expression.";
        // The check covers the name and the expression together, since shown joins both.
        if (shown.find('#') != std::string::npos)
            return "\"" + shown + "\" in \"Ties:\" holds \"#\", which starts a comment in the file.";
        for (const std::string& earlier : tied)
            if (earlier == name) return "\"" + shown + "\" in \"Ties:\": " + name + " is tied twice.";
        tied.push_back(name);
    }
    return {};
}

std::string checkTiesAsTheEngine(const ModelAdditions& gridUnits, const ModelAdditions& fileUnits, const FitSetup& setup)
{
    std::vector<std::string> shownTies;
    // Holds the window texts in the same order as the lines fed to the engine, so the engine's Nth
    // tie line names shownTies[N-1]; the two tie lists are paired by position.
    for (const TieAddition& t : gridUnits.ties) shownTies.push_back(trimmedText(t.name) + " = " + trimmedText(t.expression));
    // The ties alone, a line each, read by the engine's own reader for the set-up's layer table.
    std::string text;
    // Only the file-unit ties are fed to the engine, each on a line ending in CRLF.
    for (const TieAddition& t : fileUnits.ties) text += "tie = " + trimmedText(t.name) + " = " + trimmedText(t.expression) + "\r\n";
    sepdrin::FitParameterFile parameters;
    // Gives one parameter line per layer row, and one even for an empty grid, so the parser sees
    // the set-up's layer table.
    parameters.lines.resize(std::max<size_t>(setup.layers.size(), 1));
    parameters.settings.doubleFit = isDoubleFit(setup) ? 1 : 0;
    try {
        sepdrin::parseModelAdditions(text, parameters);
    } catch (const sepdrin::EngineStop& stop) {
        // " sepdrin35.mdl line N: tie: why": the N-th tie of the window.
        const std::string marker = " line ";
        // Only a message holding both " line " and ": tie: " yields a number; otherwise n stays 0
        // and the general message is used.
        const size_t at = stop.line.find(marker), colon = stop.line.find(": tie: ");
        size_t n = 0;
        // The number is the text between the two markers, floored at 0 before the cast so a
        // negative reading cannot wrap.
        if (at != std::string::npos && colon != std::string::npos)
            n = static_cast<size_t>(std::max(0.0, numericValue(stop.line.substr(at + marker.size(), colon - at - marker.size()))));
        // 7 is the length of ": tie: ", so why starts at the reason itself. Without that marker,
        // the whole trimmed message is the reason.
        const std::string why = colon == std::string::npos ? trimmedText(stop.line) : stop.line.substr(colon + 7);
        if (n < 1 || n > shownTies.size()) return "\"Ties:\" cannot be read by the engine: " + why + ".";
        return "\"" + shownTies[n - 1] + "\" in \"Ties:\" cannot be read by the engine: " + why + ".";
    }
    return {};
}

std::string frontingQuestion(const ModelAdditions& gridUnits, const FitSetup& setup)
{
    // The largest Nb of the layer grid in size, at least 1 (10-6 A-2).
    double largest = 1.0;
    // Cells that are not numbers are skipped, and with no Nb above 1 in size the limit stays 1.
    for (const LayerRow& row : setup.layers)
        for (int column : {int(Nb1Column), int(Nb2Column)})
            if (const std::optional<double> nb = typedNumber(trimmedText(row[column]))) largest = std::max(largest, std::abs(*nb));
    for (const auto& [box, text] : {std::pair<const char*, const std::string&>{kFrontingBox, gridUnits.fronting},
                                    std::pair<const char*, const std::string&>{kFronting2Box, gridUnits.fronting2}}) {
        // An empty or non-numeric box raises no question, and the first box that raises one ends
        // the search.
        const std::optional<double> nb = typedNumber(trimmedText(text));
        if (!nb) continue;
        const std::string typed = "\"" + trimmedText(text) + "\" in \"" + box + "\" is an Nb in 10-6 A-2, as the grid shows Nb";
        // For example, 2.07E-6 typed where 2.07 was meant is nonzero and below 1E-4, so the
        // question shows it scaled by 1E-6 into A-2.
        if (*nb != 0.0 && std::abs(*nb) < kLeastFrontingNb)
            return typed + ": " + additionNumberText(*nb * 1e-6) + " A-2, far below any medium (silicon is 2.07 here).\r\n"
                           "Write it as it is?";
        // This compares the signed value: with a largest grid Nb of 6.35 the limit is 63.5, so a
        // fronting of 100 asks.
        if (*nb > kFarAboveGridNb * largest)
            return typed + ": far above every Nb of the layer grid (at most " + additionNumberText(largest) + ").\r\n"
                           "Write it as it is?";
    }
    return {};
}

std::string takeFittedBackgrounds(const std::string& workingFolder)
{
    const std::string path = platform::joinPath(workingFolder, kModelAdditionsFileName);
    // Without an additions file there is nothing to update, and no message is returned.
    if (!std::filesystem::is_regular_file(path)) return {};
    UncertaintyFile fit;
    // A fit result that cannot be read means there are no backgrounds to take, which is not
    // reported.
    if (!readCurrentUncertainties(workingFolder, fit).empty()) return {};
    std::string bytes, error;
    if (!common::readWholeFile(path, bytes, &error))
        return "The model additions file cannot be read, so the fitted background is not written into it:\r\n" + path +
               "\r\n" + error;
    ModelAdditions a;
    readModelAdditionsText(bytes, a);
    bool changed = false;
    for (const UncertaintyEntry& e : fit.entries) {
        // Only background entries for spectrum 1 or 2 are taken; every other fitted value stays as
        // the file has it.
        if (e.name != "background" || (e.line != 1 && e.line != 2)) continue;
        std::string& value = a.background[e.line - 1].value;
        const std::string text = additionNumberText(e.value);
        // A box already holding that number is left as typed. An empty or non-numeric box compares
        // unequal and is replaced.
        if (typedNumber(value) == e.value) continue;
        value = text;
        changed = true;
    }
    if (!changed) return {};
    // The new text is built from the bytes just read plus the changed additions, and the file is
    // replaced only when some background changed.
    if (!common::replaceFile(path, updatedModelAdditions(bytes, a), &error))
        return "The model additions file cannot be written:\r\n" + path + "\r\n" + error;
    return {};
}

std::string checkComponentsAsTheEngine(const ComponentAdditions& gridUnits, const ComponentAdditions& fileUnits,
                                       const ModelAdditions& tiesFileUnits, const ModelAdditions& tiesGridUnits,
                                       const FitSetup& setup)
{
    // What the window drops when it writes: a row of boxes that gives no component.
    for (const SolventAddition& v : gridUnits.solvents) {
        const std::string row = "\"Solvent:\" line " + std::to_string(v.line);
        // A solvent row without a fraction is refused even when its other boxes are filled.
        if (trimmedText(v.fraction).empty())
            return row + " has no fraction: a solvent takes its fraction (empty: no solvent, and no min, max or Nb).";
        if (v.fit && (trimmedText(v.min).empty() || trimmedText(v.max).empty()))
            return row + " is marked fit without a min and a max.";
    }
    for (const LeafletAddition& v : gridUnits.leaflets) {
        const std::string row = "\"Leaflets:\" first line " + std::to_string(v.line);
        // A first line below 1 means no line was chosen for the leaflet.
        if (v.line < 1) return "A row of \"Leaflets:\" has no first line (1 to the line above the backing medium's).";
        if (trimmedText(v.lipid).empty() || trimmedText(v.area).empty())
            return row + " needs a lipid and an area per molecule.";
        if (v.fit && (trimmedText(v.min).empty() || trimmedText(v.max).empty()))
            return row + " is marked fit without a min and a max.";
    }
    for (const FreeValueAddition& v : gridUnits.values)
        if (trimmedText(v.name).empty() || trimmedText(v.value).empty())
            return "A row of \"Free values:\" needs a name and a start.";
    // The components, the ties and the constraints a line each, read by the engine's own reader
    // for the set-up's layer table; each line's name in the window beside it.
    std::string text;
    std::vector<std::string> shownAs;
    // componentEntries gives each entry as three texts, where [1] is the key and [2] the value.
    // The file and grid lists are read index by index as the same entries.
    const std::vector<std::array<std::string, 3>> file = sepdrin::componentEntries(fileUnits), grid = sepdrin::componentEntries(gridUnits);
    for (size_t i = 0; i < file.size(); ++i) {
        // Constraints are skipped here and appended after the ties from fileUnits.constraints,
        // which keeps each text line in step with its shownAs entry.
        if (file[i][1] == "constraint") continue;
        text += file[i][1] + " = " + file[i][2] + "\r\n";
        // Any key other than value or solvent is taken as a Leaflets row.
        const std::string page = file[i][1] == "value" ? "Free values:" : file[i][1] == "solvent" ? "Solvent:" : "Leaflets:";
        shownAs.push_back("\"" + grid[i][1] + " = " + grid[i][2] + "\" in \"" + page + "\"");
    }
    for (size_t i = 0; i < tiesFileUnits.ties.size(); ++i) {
        const TieAddition& t = tiesFileUnits.ties[i];
        text += "tie = " + trimmedText(t.name) + " = " + trimmedText(t.expression) + "\r\n";
        // When the grid-unit ties are fewer, a file-unit tie is shown as itself.
        const TieAddition& g = i < tiesGridUnits.ties.size() ? tiesGridUnits.ties[i] : t;
        shownAs.push_back("\"" + trimmedText(g.name) + " = " + trimmedText(g.expression) + "\" in \"Ties:\"");
    }
    for (size_t i = 0; i < fileUnits.constraints.size(); ++i) {
        text += "constraint = " + fileUnits.constraints[i] + "\r\n";
        shownAs.push_back("\"" + (i < gridUnits.constraints.size() ? gridUnits.constraints[i] : fileUnits.constraints[i]) +
                          "\" in \"Constraints:\"");
    }
    sepdrin::FitParameterFile parameters;
    parameters.lines.resize(std::max<size_t>(setup.layers.size(), 1));
    parameters.settings.doubleFit = isDoubleFit(setup) ? 1 : 0;
    try {
        sepdrin::parseModelAdditions(text, parameters);
    } catch (const sepdrin::EngineStop& stop) {
        // " sepdrin35.mdl line N: key: why": the N-th line above.
        const std::string marker = " line ";
        const size_t at = stop.line.find(marker), colon = stop.line.find(": ", at == std::string::npos ? 0 : at);
        size_t n = 0;
        if (at != std::string::npos && colon != std::string::npos)
            n = static_cast<size_t>(std::max(0.0, numericValue(stop.line.substr(at + marker.size(), colon - at - marker.size()))));
        const std::string why = trimmedText(colon == std::string::npos ? stop.line : stop.line.substr(colon + 2));
        if (n < 1 || n > shownAs.size()) return "The components cannot be read by the engine: " + why + ".";
        return shownAs[n - 1] + " cannot be read by the engine: " + why + ".";
    }
    // Lipids are checked only after the engine accepts the text, and the table is reread on each
    // call. A table that gives no names would report every named lipid.
    const std::vector<std::string> lipids = lipidNames();
    for (const LeafletAddition& l : gridUnits.leaflets)
        if (!trimmedText(l.lipid).empty() && std::find(lipids.begin(), lipids.end(), trimmedText(l.lipid)) == lipids.end())
            return "\"" + trimmedText(l.lipid) + "\" in \"Leaflets:\" is no lipid of the lipid table " + lipidTablePath() + ".";
    return {};
}

std::string lipidTablePath() { return platform::joinPath(platform::executableFolder(), sepdrin::kLipidTableFileName); }

std::vector<std::string> lipidNames(std::string* why)
{
    const sepdrin::LipidTable table = sepdrin::readLipidTable(lipidTablePath());
    // why receives the table's message whatever it holds; passing null ignores it.
    if (why) *why = table.message;
    std::vector<std::string> names;
    // Names keep the table's order.
    for (const sepdrin::Lipid& l : table.lipids) names.push_back(l.name);
    return names;
}

bool leafletLineNb(const std::string& lipid, bool heads, double area, double thickness, double solventNb, double& nb)
{
    // Both the lipid table and the scattering table are read from beside the executable on each
    // call.
    const sepdrin::LipidTable lipids = sepdrin::readLipidTable(lipidTablePath());
    const sepdrin::Lipid* l = lipids.find(lipid);
    if (!l) return false;
    const scattering::ScatteringTable table =
        scattering::readScatteringTable(platform::joinPath(platform::executableFolder(), "nbdat3.dat"));
    const sepdrin::LipidPart& part = heads ? l->head : l->tail;
    // Converts grid units to A-2, so 6.35 becomes 6.35E-6; this is the form deuteriumFraction and
    // leafletPartNb receive.
    const double solvent = solventNb * 1e-6;
    const sepdrin::ScatteringLength b = sepdrin::formulaScatteringLength(part.formula, table, sepdrin::deuteriumFraction(solvent));
    if (!b.ok()) return false;
    // The part's share of the line comes from its volume, the area per molecule and the thickness.
    // A share outside the allowed domain gives false.
    const double fraction = sepdrin::leafletPartFraction(part.volume, area, thickness);
    if (!sepdrin::leafletPartInDomain(fraction)) return false;
    // Only the real part is kept, scaled back by 1E6 into grid units.
    nb = sepdrin::leafletPartNb(b.b, part.volume, fraction, solvent).real() * 1e6;
    return true;
}

}  // namespace brinmol
