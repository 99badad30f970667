#include "brinmol/files/uncertainty_file.h"

#include "brinmol/files/file_lines.h"
#include "brinmol/files/fit_numbers.h"
#include "brinmol/files/fit_parameter_file.h"
#include "brinmol/files/fit_result_file.h"
#include "common/file_io.h"
#include "common/numtext.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace brinmol {

namespace {

// A general text without its leading blank.
std::string plain(double value)
{
    std::string text = generalText(value);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    return text;
}

// Three significant digits.
std::string threeDigits(double value)
{
    if (value == 0.0 || !std::isfinite(value)) return plain(value);
    const int decimals = std::max(0, 2 - static_cast<int>(std::floor(std::log10(std::abs(value)))));
    std::string text = roundedBoxText(value, decimals, 24);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    return text;
}

}  // namespace

std::string readCurrentUncertainties(const std::string& workingFolder, UncertaintyFile& file)
{
    namespace fs = std::filesystem;
    const std::string path = platform::joinPath(workingFolder, kUncertaintyFileName);
    const std::string result = platform::joinPath(workingFolder, kFitResultFileName);
    std::error_code missing, noResult;
    const fs::file_time_type written = fs::last_write_time(path, missing);
    if (missing)
        return "There are no uncertainties to show: the file " + path +
               " is not there.\r\nThe engine writes it at the end of a fit that runs to its end; the last fit "
               "in this folder stopped early, or none has run.";
    const fs::file_time_type resultWritten = fs::last_write_time(result, noResult);
    if (!noResult && written < resultWritten)
        return "The uncertainties are not shown: the file " + path + " is older than the fit result file " +
               result + ", so its numbers are not those of the last fit.";
    std::string bytes;
    if (!common::readWholeFile(path, bytes)) return "The uncertainty file " + path + " cannot be opened.";
    if (std::string why = readUncertaintyText(bytes, file); !why.empty())
        return "The uncertainty file " + path + " cannot be read:\r\n" + why;
    return {};
}

std::vector<std::string> uncertaintyFitLines(const std::string& workingFolder, const FitSetup& shown)
{
    namespace fs = std::filesystem;
    const std::string resultPath = platform::joinPath(workingFolder, kFitResultFileName);
    std::string bytes;
    if (!common::readWholeFile(resultPath, bytes)) return {};
    FitSetup fit = shown;
    if (!readFitResultText(bytes, fit).empty()) return {};
    std::vector<std::string> lines;
    lines.push_back("Fit of these uncertainties: Iter. # " + plain(numericValue(fit.iteration)) +
                    ", Chi**2= " + plain(numericValue(fit.cost)));

    // The fit parameter file the fit read: not one written after the result file.
    const std::string parameterPath = platform::joinPath(workingFolder, kFitParameterFileName);
    std::error_code noTime, noParameterTime;
    const fs::file_time_type resultWritten = fs::last_write_time(resultPath, noTime);
    const fs::file_time_type parametersWritten = fs::last_write_time(parameterPath, noParameterTime);
    std::string parameterBytes;
    FitSetup read = shown;
    if (!noTime && !noParameterTime && parametersWritten <= resultWritten &&
        common::readWholeFile(parameterPath, parameterBytes) && readFitParameterText(parameterBytes, read).empty()) {
        const double maxIterations = numericValue(read.maxIterations);
        if (maxIterations >= 1 && numericValue(fit.iteration) == maxIterations)
            lines.push_back("That fit stopped on \"Max iterations:\" (" + plain(maxIterations) +
                            ") while its steps still lowered the cost: it may not have reached the minimum.");
    }

    auto sameNumber = [](const std::string& a, const std::string& b) { return numericValue(a) == numericValue(b); };
    bool same = sameNumber(fit.angularSpread, shown.angularSpread) && sameNumber(fit.coef, shown.coef) &&
                sameNumber(fit.cost, shown.cost) && sameNumber(fit.iteration, shown.iteration) &&
                fit.layers.size() == shown.layers.size();
    for (size_t i = 0; same && i < fit.layers.size(); ++i)
        for (int column : {Nb1Column, Nb2Column, AbsorptionColumn, IncoherentColumn, ThicknessColumn, RoughnessColumn})
            same = same && sameNumber(fit.layers[i][column], shown.layers[i][column]);
    if (!same)
        lines.push_back("The fitting window shows other values than this fit's: \"Final values\" shows them.");
    return lines;
}

namespace {

// A value of a joint fit: "<member>.<name>", on line 0 of the joint folder's file.
bool isJointValue(const UncertaintyEntry& e) { return e.line == 0 && e.name.find('.') != std::string::npos; }

// Its name part an Nb: shown in the grid's unit as the layer grid's Nb are.
bool isJointNb(const UncertaintyEntry& e)
{
    const std::string name = e.name.substr(e.name.rfind('.') + 1);
    return name.rfind("Nb1_", 0) == 0 || name.rfind("Nb2_", 0) == 0;
}

}  // namespace

std::string shortParameterName(const UncertaintyEntry& e)
{
    if (isJointValue(e)) {
        // "d2o.thickness_2" → "d2o 2 Thic", as the margins name a single fit's values.
        const size_t dot = e.name.rfind('.'), bar = e.name.rfind('_');
        const bool numbered = bar != std::string::npos && bar > dot;
        const UncertaintyEntry part{numbered ? std::atoi(e.name.c_str() + bar + 1) : 0,
                                    e.name.substr(dot + 1, numbered ? bar - dot - 1 : std::string::npos)};
        return e.name.substr(0, dot) + " " + shortParameterName(part);
    }
    if (e.name == "coef") return "N.F.";
    if (e.name == "resolution") return "dT";
    const std::string line = std::to_string(e.line) + " ";
    if (e.name == "Nb1") return line + "Nb1";
    if (e.name == "Nb2") return line + "Nb2";
    if (e.name == "thickness") return line + "Thic";
    if (e.name == "roughness") return line + "R";
    if (e.name == "background") return "Bkg " + std::to_string(e.line);
    return line + e.name;
}

std::vector<UncertaintyRow> uncertaintyRows(const UncertaintyFile& file, const std::vector<LayerRow>& layers)
{
    std::vector<UncertaintyRow> rows;
    std::vector<const UncertaintyEntry*> all;
    for (const UncertaintyEntry& e : file.entries) all.push_back(&e);
    for (const UncertaintyEntry& e : file.tied) all.push_back(&e);
    for (size_t at = 0; at < all.size(); ++at) {
        const UncertaintyEntry& e = *all[at];
        UncertaintyRow row;
        // Nb shows in the grid's unit, 10-6 A-2, as the grid shows read-back values.
        const double unit = e.name == "Nb1" || e.name == "Nb2" || (isJointValue(e) && isJointNb(e)) ? 100.0 : 1.0;
        if (isJointValue(e)) {
            row.parameter = e.name;
        } else if (e.name == "coef") {
            row.parameter = "N.F.";
        } else if (e.name == "resolution") {
            row.parameter = "dT\xb0";
        } else if (e.name == "background") {
            row.parameter = "Background " + std::to_string(e.line);
        } else {
            std::string label = e.line >= 1 && size_t(e.line) <= layers.size() ? layers[size_t(e.line) - 1][LabelColumn]
                                                                                 : "Layer" + generalText(double(e.line));
            const char* column = e.name == "Nb1"         ? "Nb(1)"
                                 : e.name == "Nb2"       ? "Nb(2)"
                                 : e.name == "thickness" ? "Thic(A)"
                                 : e.name == "roughness" ? "R(A)"
                                                         : e.name.c_str();
            row.parameter = label + " " + column;
        }
        if (e.onBound) row.parameter += " (on its bound)";
        if (at >= file.entries.size()) row.parameter += " (tied)";
        row.value = plain(e.value * unit);
        if (e.determined) {
            row.sigma = threeDigits(e.sigma * unit);
            if (e.value != 0.0) row.percent = threeDigits(100.0 * e.sigma / std::abs(e.value));
        } else {
            row.sigma = "undetermined";
        }
        rows.push_back(row);
    }
    return rows;
}

CorrelationColour correlationColour(double r)
{
    r = std::isnan(r) ? 0.0 : std::clamp(r, -1.0, 1.0);
    const int fade = static_cast<int>(std::lround(255.0 * (1.0 - std::abs(r))));
    if (r >= 0) return {255, fade, fade};
    return {fade, fade, 255};
}

}  // namespace brinmol
