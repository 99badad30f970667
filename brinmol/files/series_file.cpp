#include "brinmol/files/series_file.h"

#include "common/file_io.h"
#include "brinmol/files/fit_parameter_file.h"
#include "common/number_reading.h"
#include "engine/files/series_file_texts.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/trim.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace brinmol {

namespace {

std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) break;
        const size_t end = line.find_first_of(" \t", at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end;
    }
    return words;
}

// A text that cannot stand in a line of the file: a line end, or "#", which starts a comment.
bool breaksLine(const std::string& text)
{
    return text.find_first_of("\r\n#") != std::string::npos;
}

std::string fieldOf(const std::string& text, const char* what)
{
    return std::string(what) + " \"" + text + "\"";
}

std::vector<std::string> tabFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

const char* const kLeadingColumns[] = {"run", "x", "data", "status", "iterations", "reduced_cost"};
constexpr size_t kLeading = 6;

// Why one row of the table cannot be read (without its line), or an empty text.
std::string readRow(const std::vector<std::string>& fields, size_t valueCount, SeriesRow& row)
{
    if (fields.size() != kLeading + 2 * valueCount)
        return "it holds " + std::to_string(fields.size()) + " fields, not " +
               std::to_string(kLeading + 2 * valueCount) + " as the header names";
    row.cells = fields;
    const std::optional<double> run = common::parseNumber(fields[0]);
    // Compared before it is made an int: a number past the largest int is none.
    if (!run || !(*run >= 1 && *run <= double(std::numeric_limits<int>::max())) || *run != std::floor(*run))
        return fieldOf(fields[0], "the run number") + " is not a whole number from 1";
    row.run = int(*run);
    const std::optional<double> x = common::parseNumber(fields[1]);
    if (!x) return fieldOf(fields[1], "x") + " is not a number";
    row.x = *x;
    row.dataFile = fields[2];
    if (fields[3] == "ok") row.status = RunStatus::Ok;
    else if (fields[3] == "failed") row.status = RunStatus::Failed;
    else if (fields[3] == "stopped") row.status = RunStatus::Stopped;
    else return fieldOf(fields[3], "the status") + " is none of ok, failed, stopped";
    const bool ok = row.status == RunStatus::Ok;
    // A run that did not end well may leave its numbers empty.
    auto number = [&](const std::string& cell, const std::string& what, std::optional<double>& into) -> std::string {
        into.reset();
        if (cell.empty() && !ok) return {};
        into = common::parseNumber(cell);
        return into ? std::string() : fieldOf(cell, what.c_str()) + " is not a number";
    };
    std::optional<double> iterations;
    if (std::string why = number(fields[4], "iterations", iterations); !why.empty()) return why;
    if (std::string why = number(fields[5], "the reduced cost", row.reducedCost); !why.empty()) return why;
    row.values.assign(valueCount, std::nullopt);
    row.sigmas.assign(valueCount, std::nullopt);
    for (size_t v = 0; v < valueCount; ++v) {
        const std::string& value = fields[kLeading + 2 * v];
        const std::string& sigma = fields[kLeading + 2 * v + 1];
        if (std::string why = number(value, "a value", row.values[v]); !why.empty()) return why;
        if (sigma == "undetermined" || (sigma.empty() && !ok)) continue;
        row.sigmas[v] = common::parseNumber(sigma);
        if (!row.sigmas[v]) return fieldOf(sigma, "a sigma") + " is neither a number nor undetermined";
    }
    return {};
}

}  // namespace

std::vector<SeriesRun> runsOfLines(const std::string& text)
{
    std::vector<SeriesRun> runs;
    for (const std::string& line : common::splitLines(text)) {
        std::vector<std::string> words = wordsOf(line);
        if (words.empty()) continue;
        SeriesRun run;
        if (words.size() > 1 && common::parseNumber(words.back())) {
            run.x = words.back();
            words.pop_back();
        }
        for (size_t i = 0; i < words.size(); ++i) run.dataFile += (i ? " " : "") + words[i];
        runs.push_back(run);
    }
    return runs;
}

std::string seriesMethodWord(FitMethod method)
{
    switch (method) {
    case FitMethod::DifferentialEvolution: return sepdrin::seriesMethodWord(sepdrin::FitMethod::Evolution);
    case FitMethod::PosteriorSampling: return sepdrin::seriesMethodWord(sepdrin::FitMethod::Sampler);
    default: return sepdrin::seriesMethodWord(sepdrin::FitMethod::LeastSquares);
    }
}

std::string checkSeriesSettings(const SeriesSettings& s)
{
    const std::string notWritten = "\r\nThe series file is not written.";
    const std::string model = platform::trimBlanksAndTabs(s.modelFolder);
    if (model.empty()) return "No model folder is given." + notWritten;
    if (breaksLine(model)) return "The model folder \"" + model + "\" holds a line end or a \"#\"." + notWritten;
    const std::string x = platform::trimBlanksAndTabs(s.x);
    if (x.empty() || breaksLine(x) || x.find_first_of(" \t") != std::string::npos)
        return "x must be \"run\" or one ORSO header entry, without blanks: \"" + s.x + "\"." + notWritten;
    auto oneFile = [&](const std::string& name, const std::string& what) -> std::string {
        const std::string file = platform::trimBlanksAndTabs(name);
        if (file.empty()) return "No " + what + " is given." + notWritten;
        if (breaksLine(file) || file.find_first_of(" \t") != std::string::npos)
            return "The " + what + " \"" + file + "\" holds a blank, a line end or a \"#\", which a line of the series file cannot hold." +
                   notWritten;
        return {};
    };
    switch (s.runs) {
    case SeriesRuns::Files:
        if (s.files.empty()) return "No run is given: choose the data files of the series." + notWritten;
        for (const SeriesRun& run : s.files) {
            if (std::string why = oneFile(run.dataFile, "data file"); !why.empty()) return why;
            if (!run.x.empty() && !common::parseNumber(run.x))
                return "The x of " + run.dataFile + " is not a number: \"" + run.x + "\"." + notWritten;
        }
        return {};
    case SeriesRuns::FirstAndCount: {
        if (std::string why = oneFile(s.firstFile, "first curve file"); !why.empty()) return why;
        const std::optional<double> count = common::typedNumber(s.count);
        if (!count || *count < 1 || *count > 9999 || *count != double(int(*count)))
            return "The count of runs must be a whole number from 1 to 9999: \"" + s.count + "\"." + notWritten;
        return {};
    }
    case SeriesRuns::Orso: return oneFile(s.orsoFile, "ORSO file");
    }
    return {};
}

std::string formatSeriesFile(const SeriesSettings& s)
{
    std::string text = "model = " + platform::trimBlanksAndTabs(s.modelFolder) + "\r\n";
    switch (s.runs) {
    case SeriesRuns::Files:
        for (const SeriesRun& run : s.files)
            text += "run = " + platform::trimBlanksAndTabs(run.dataFile) + (run.x.empty() ? "" : " " + run.x) + "\r\n";
        break;
    case SeriesRuns::FirstAndCount:
        text += "first = " + platform::trimBlanksAndTabs(s.firstFile) + "\r\n";
        text += "count = " + std::to_string(int(*common::typedNumber(s.count))) + "\r\n";
        break;
    case SeriesRuns::Orso: text += "runs = " + platform::trimBlanksAndTabs(s.orsoFile) + "\r\n"; break;
    }
    text += "x = " + platform::trimBlanksAndTabs(s.x) + "\r\n";
    text += std::string("start = ") + (s.startFromModel ? "model" : "previous") + "\r\n";
    text += std::string("recentre = ") + (s.recentre ? "1" : "0") + "\r\n";
    text += "method = " + seriesMethodWord(s.method) + "\r\n";
    return text;
}

std::string checkSeriesFolders(const std::string& seriesFolder, const std::string& modelFolder)
{
    const std::string notWritten = "\r\nThe series file is not written.";
    if (platform::trimBlanksAndTabs(seriesFolder).empty()) return "No series folder is given." + notWritten;
    const std::filesystem::path series = common::pathInFolder(platform::currentDirectory(), seriesFolder);
    // The series folder may not be there yet: "../model" is read from its name.
    const std::filesystem::path model =
        std::filesystem::path(common::pathInFolder(series.string(), platform::trimBlanksAndTabs(modelFolder))).lexically_normal();
    std::error_code error;
    if (!std::filesystem::is_regular_file(model / kFitParameterFileName, error))
        return "The model folder holds no fit parameter file " + std::string(kFitParameterFileName) + ":\r\n" +
               model.string() + notWritten;
    if (std::filesystem::equivalent(series, model, error))
        return "The series folder is the model folder: a series needs a folder of its own, for its table and the "
               "folders of its runs." +
               notWritten;
    return {};
}

std::string seriesFileFrom(const std::string& existing, int from)
{
    return sepdrin::seriesFileFrom(existing, from);
}

std::optional<FitMethod> seriesFileMethod(const std::string& text)
{
    const std::optional<sepdrin::FitMethod> named = sepdrin::seriesFileMethod(text);
    if (!named) return std::nullopt;
    switch (*named) {
    case sepdrin::FitMethod::LeastSquares: return FitMethod::LeastSquares;
    case sepdrin::FitMethod::Evolution: return FitMethod::DifferentialEvolution;
    case sepdrin::FitMethod::Sampler: return FitMethod::PosteriorSampling;
    }
    return std::nullopt;
}

std::string readSeriesTableText(const std::string& bytes, SeriesTable& table)
{
    table = SeriesTable{};
    std::string_view text = bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::vector<std::string> lines = common::splitLines(text);
    if (lines.empty()) return "the file is empty";
    const std::vector<std::string> header = tabFields(lines[0]);
    for (size_t c = 0; c < kLeading; ++c)
        if (c >= header.size() || header[c] != kLeadingColumns[c])
            return "line 1: column " + std::to_string(c + 1) + " is \"" + (c < header.size() ? header[c] : std::string()) +
                   "\", not \"" + kLeadingColumns[c] + "\"";
    if ((header.size() - kLeading) % 2 != 0) return "line 1: a value without its sigma column";
    for (size_t c = kLeading; c < header.size(); c += 2) {
        if (header[c].empty()) return "line 1: column " + std::to_string(c + 1) + " has no name";
        if (header[c + 1] != "sigma_" + header[c])
            return "line 1: column " + std::to_string(c + 2) + " is \"" + header[c + 1] + "\", not \"sigma_" + header[c] + "\"";
        table.valueNames.push_back(header[c]);
    }
    table.header = header;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        SeriesRow row;
        if (std::string why = readRow(tabFields(lines[i]), table.valueNames.size(), row); !why.empty())
            return "line " + std::to_string(i + 1) + ": " + why;
        table.rows.push_back(std::move(row));
    }
    return {};
}

std::string readSeriesTable(const std::string& seriesFolder, SeriesTable& table)
{
    table = SeriesTable{};
    const std::string path = platform::joinPath(seriesFolder, kSeriesTableFileName);
    std::string bytes, error;
    if (!common::readWholeFile(path, bytes, &error)) return "The series table cannot be read:\r\n" + path + "\r\n" + error;
    if (std::string why = readSeriesTableText(bytes, table); !why.empty())
        return "The series table is damaged:\r\n" + path + "\r\n" + why + "\r\nThe rows before it are shown.";
    return {};
}

std::string seriesDataName(const std::string& file, const std::string& seriesFolder)
{
    if (platform::trimBlanksAndTabs(seriesFolder).empty()) return file;
    const std::filesystem::path folder =
        std::filesystem::path(common::pathInFolder(platform::currentDirectory(), seriesFolder)).lexically_normal();
    const std::string relative = std::filesystem::path(file).lexically_normal().lexically_relative(folder).string();
    return !relative.empty() && relative.size() < file.size() ? relative : file;
}

std::string runFolder(const std::string& seriesFolder, int run)
{
    char name[16];
    std::snprintf(name, sizeof name, "%04d", run);
    return platform::joinPath(seriesFolder, name);
}

std::string lastListingLine(const std::string& seriesFolder)
{
    std::string bytes;
    if (!common::readWholeFile(platform::joinPath(seriesFolder, kSeriesListingFileName), bytes)) return {};
    const std::vector<std::string> lines = common::splitLines(bytes);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (std::string line = platform::trimBlanksAndTabs(*it); !line.empty()) return line;
    return {};
}

std::map<int, std::string> failedRunCauses(const std::string& listingText)
{
    std::map<int, std::string> causes;
    const std::string failed = " : failed, ";
    for (const std::string& line : common::splitLines(listingText)) {
        if (line.rfind(" Run ", 0) != 0) continue;
        const size_t cut = line.find(failed);
        const size_t end = line.find(' ', 5);
        int run = 0;
        if (cut == std::string::npos || end == std::string::npos) continue;
        const auto [at, error] = std::from_chars(line.data() + 5, line.data() + end, run);
        if (error == std::errc() && at == line.data() + end && run >= 1) causes[run] = line.substr(cut + failed.size());
    }
    return causes;
}

bool seriesEndLine(const std::string& lastLine)
{
    const std::string line = platform::trimBlanksAndTabs(lastLine);
    return line.rfind("Series ended: ", 0) == 0 || line.rfind("Series stopped by the stop file ", 0) == 0;
}

}  // namespace brinmol
