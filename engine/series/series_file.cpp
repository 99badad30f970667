// The series file, read line by line with the grammar of the engine's settings files.
#include "engine/series/series_file.h"

#include "common/file_io.h"
#include "common/orso_file.h"
#include "engine/files/fit_parameters.h"
#include "engine/files/key_value_lines.h"
#include "engine/files/series_file_texts.h"
#include "engine/model/engine_data.h"
#include "engine/series/series_fit.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>

namespace sepdrin {

namespace {

constexpr const char* kKeyList = "model, run, first, count, runs, x, start, recentre, method, from, resume";

std::string where(int line) { return fileLineWhere(kSeriesFileName, line); }

[[noreturn]] void slip(int line, const std::string& text) { throw EngineStop{where(line) + text}; }

std::optional<long long> wholeNumber(const std::string& text)
{
    long long n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return n;
}


// The header entries of the data sets of one ORSO file, read once per file.
class OrsoEntries {
public:
    OrsoEntries(std::string folder, std::string path) : folder_(std::move(folder)), path_(std::move(path)) {}

    // The sets of `file`; nullopt when it cannot be read as an ORSO file (`fault` says why).
    const std::vector<common::OrsoDataSetEntry>* sets(const std::string& file, std::string& fault)
    {
        auto at = files_.find(file);
        if (at == files_.end()) {
            std::string bytes;
            common::FileFailure failure;
            std::optional<std::vector<common::OrsoDataSetEntry>> read;
            if (!common::readWholeFile(common::pathInFolder(folder_, file), bytes, failure)) {
                faults_[file] = "cannot read " + file + " (" + failure.text + ")";
            } else {
                std::vector<common::OrsoDataSetEntry> sets;
                const common::OrsoReadResult result = common::orsoDataSets(bytes, file, path_, sets);
                if (result.ok()) read = std::move(sets);
                else faults_[file] = result.message;
            }
            at = files_.emplace(file, std::move(read)).first;
        }
        if (!at->second) fault = faults_[file];
        return at->second ? &*at->second : nullptr;
    }

private:
    std::string folder_, path_;
    std::map<std::string, std::optional<std::vector<common::OrsoDataSetEntry>>> files_;
    std::map<std::string, std::string> faults_;
};

// Where the run number of a data name stands: the digits directly before the extension of its
// file part, from `first` to `dot`. False without such digits.
bool runDigits(const std::string& name, std::size_t& first, std::size_t& dot)
{
    const std::size_t part = name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1;
    dot = name.find('.', part);
    if (dot == std::string::npos) dot = name.size();
    first = dot;
    while (first > part && name[first - 1] >= '0' && name[first - 1] <= '9') --first;
    return first != dot;
}

std::optional<std::string> runNumber(const std::string& name)
{
    std::size_t first = 0, dot = 0;
    if (!runDigits(name, first, dot)) return std::nullopt;
    return name.substr(first, dot - first);
}

}  // namespace

std::optional<std::string> nextRunName(const std::string& name)
{
    std::size_t first = 0, dot = 0;
    if (!runDigits(name, first, dot)) return std::nullopt;
    const std::string digits = name.substr(first, dot - first);
    // A number past the largest whole number has no next: none rather than a wrap to 0.
    unsigned long long number = 0;
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (failure != std::errc() || end != digits.data() + digits.size() || number == ULLONG_MAX) return std::nullopt;
    std::string next = std::to_string(number + 1);
    if (next.size() < digits.size()) next.insert(0, digits.size() - next.size(), '0');
    return name.substr(0, first) + next + name.substr(dot);
}

bool absoluteName(const std::string& name)
{
    return !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':'));
}

std::string dataNameFromRunFolder(const std::string& name)
{
    return absoluteName(name) ? name : "../" + name;
}

std::optional<double> isoSeconds(const std::string& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0.0;
    auto digits = [&](std::size_t at, std::size_t n, int& value) {
        if (at + n > text.size()) return false;
        const auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + at + n, value);
        return ec == std::errc() && ptr == text.data() + at + n && value >= 0;
    };
    if (!digits(0, 4, year) || text.size() < 10 || text[4] != '-' || !digits(5, 2, month) || text[7] != '-' ||
        !digits(8, 2, day) || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    std::size_t at = 10;
    double offset = 0.0;
    if (at < text.size()) {
        if ((text[at] != 'T' && text[at] != ' ') || !digits(at + 1, 2, hour) || text.size() < at + 9 ||
            text[at + 3] != ':' || !digits(at + 4, 2, minute) || text[at + 6] != ':')
            return std::nullopt;
        at += 7;
        std::size_t end = at;
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
        const auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + end, second);
        if (ec != std::errc() || ptr != text.data() + end || end - at < 2) return std::nullopt;
        at = end;
        if (at < text.size() && text[at] == 'Z') {
            ++at;
        } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            int oh = 0, om = 0;
            if (!digits(at + 1, 2, oh) || text.size() < at + 6 || text[at + 3] != ':' || !digits(at + 4, 2, om))
                return std::nullopt;
            offset = (text[at] == '-' ? -1.0 : 1.0) * (oh * 3600.0 + om * 60.0);
            at += 6;
        }
        if (at != text.size() || hour > 23 || minute > 59 || second >= 61.0) return std::nullopt;
    }
    // Days from 1970-01-01 of the civil date (the proleptic Gregorian calendar).
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const double days = era * 146097.0 + doe - 719468.0;
    return days * 86400.0 + hour * 3600.0 + minute * 60.0 + second - offset;
}

SeriesFile parseSeriesFile(const std::string& bytes, const std::string& folder, FitMethod method)
{
    static const char* const kOnce[] = {"model", "first", "count", "runs", "x", "start", "recentre",
                                        "method", "from", "resume"};
    std::map<std::string, KeyValueLine> once;
    std::vector<KeyValueLine> runLines;
    for (const KeyValueLine& kv : keyValueLines(bytes)) {
        if (!kv.pair) slip(kv.line, "\"" + kv.text + "\" is not key = value; keys: " + kKeyList);
        if (kv.key == "run") {
            runLines.push_back(kv);
            continue;
        }
        if (std::find(std::begin(kOnce), std::end(kOnce), kv.key) == std::end(kOnce))
            slip(kv.line, "unknown key \"" + kv.key + "\"; keys: " + kKeyList);
        if (auto at = once.find(kv.key); at != once.end())
            slip(kv.line, kv.key + " given twice (first on line " + std::to_string(at->second.line) + ")");
        once.emplace(kv.key, kv);
    }
    auto given = [&](const char* key) -> const KeyValueLine* {
        auto at = once.find(key);
        return at == once.end() ? nullptr : &at->second;
    };
    // One word of a few: its index, or a slip naming them.
    auto oneOf = [&](const KeyValueLine& kv, std::initializer_list<const char*> words) {
        int index = 0;
        std::string list;
        for (const char* word : words) {
            if (kv.value == word) return index;
            list += (index++ ? " or " : "") + std::string(word);
        }
        slip(kv.line, kv.key + " must be " + list + ", not \"" + kv.value + "\"");
    };

    SeriesFile series;
    const KeyValueLine* method_ = given("method");
    if (method_) {
        const int named = oneOf(*method_, {"least_squares", "evolution", "sampling"});
        const FitMethod asked = named == 0 ? FitMethod::LeastSquares : named == 1 ? FitMethod::Evolution : FitMethod::Sampler;
        if (asked != method)
            slip(method_->line,
                 std::string("method = ") + seriesMethodWord(asked) + ", but the call fits by " + seriesMethodWord(method));
    }
    if (const KeyValueLine* start = given("start"))
        series.start = oneOf(*start, {"previous", "model"}) == 0 ? SeriesStart::Previous : SeriesStart::Model;
    if (const KeyValueLine* recentre = given("recentre")) series.recentre = oneOf(*recentre, {"0", "1"}) == 1;
    if (const KeyValueLine* resume = given("resume")) series.resume = oneOf(*resume, {"0", "1"}) == 1;

    const KeyValueLine* model = given("model");
    if (!model) throw EngineStop{std::string(" ") + kSeriesFileName + ": no model folder (model = <folder>)"};
    series.model = common::pathInFolder(folder, model->value);
    std::error_code error;
    if (model->value.empty() || !std::filesystem::is_directory(series.model, error))
        slip(model->line, "no model folder " + model->value);
    try {
        readFitParameters(series.model);
    } catch (const EngineStop& stop) {
        slip(model->line, "model folder " + model->value + ":" + stop.line);
    }

    // The runs, named one way.
    const KeyValueLine* first = given("first");
    const KeyValueLine* count = given("count");
    const KeyValueLine* orso = given("runs");
    std::vector<const KeyValueLine*> ways;
    if (!runLines.empty()) ways.push_back(&runLines.front());
    if (first) ways.push_back(first);
    else if (count) ways.push_back(count);
    if (orso) ways.push_back(orso);
    if (ways.size() > 1) {
        const KeyValueLine* later = *std::max_element(ways.begin(), ways.end(),
                                                      [](auto a, auto b) { return a->line < b->line; });
        slip(later->line, "runs named two ways: run lines, first with count, or runs, one of them");
    }
    if (ways.empty())
        throw EngineStop{std::string(" ") + kSeriesFileName +
                         ": no run (run = <data file> [<x>], first = <curve file> with count = <n>, or runs = <file.ort>)"};
    std::vector<int> nameLines;  // the line that names each run
    std::vector<bool> ownX;      // the run's line gives its x
    if (first || count) {
        if (!first) slip(count->line, "count without first = <curve file>");
        if (!count) slip(first->line, "first without count = <n>");
        const std::optional<long long> n = wholeNumber(count->value);
        if (!n || *n < 1 || *n > 99999)
            slip(count->line, "count must be a whole number from 1 to 99999, not \"" + count->value + "\"");
        if (!runNumber(first->value))
            slip(first->line, first->value + " holds no run number before its extension");
        std::string name = first->value;
        for (long long k = 0; k < *n; ++k) {
            series.runs.push_back({name, static_cast<double>(k + 1)});
            nameLines.push_back(first->line);
            ownX.push_back(false);
            if (k + 1 == *n) break;
            const std::optional<std::string> next = nextRunName(name);
            if (!next)
                slip(first->line, "the run number " + *runNumber(name) + " of " + name + " (run " + std::to_string(k + 1) +
                                      ") has no next: run numbers go to " + std::to_string(ULLONG_MAX));
            name = *next;
        }
    }
    for (const KeyValueLine& kv : runLines) {
        SeriesRun run{kv.value, static_cast<double>(series.runs.size() + 1)};
        const std::vector<std::string> words = valueWords(kv.value);
        double x = 0.0;
        if (words.empty()) slip(kv.line, "run without a data file");
        if (words.size() > 1 && readNumber(words.back(), x)) {
            run.data = std::string(trimmedText(kv.value.substr(0, kv.value.rfind(words.back()))));
            run.x = x;
        }
        ownX.push_back(run.data != kv.value);
        series.runs.push_back(run);
        nameLines.push_back(kv.line);
    }
    const std::string entry = given("x") && given("x")->value != "run" ? given("x")->value : std::string();
    OrsoEntries entries(folder, entry);
    if (orso) {
        const std::optional<common::OrsoName> name = common::parseOrsoName(orso->value);
        if (!name || !name->dataSet.empty()) slip(orso->line, "runs must name one ORSO file (.ort), not \"" + orso->value + "\"");
        std::string fault;
        const std::vector<common::OrsoDataSetEntry>* sets = entries.sets(name->file, fault);
        if (!sets) slip(orso->line, fault);
        for (std::size_t i = 0; i < sets->size(); ++i) {
            const std::string& label = (*sets)[i].label;
            series.runs.push_back({name->file + ";" + (label.empty() ? std::to_string(i) : label), static_cast<double>(i + 1)});
            nameLines.push_back(orso->line);
            ownX.push_back(false);
        }
    }
    if (given("x") && !entry.empty()) {
        // x from a header entry of each run's data set: a number, or a date and time as seconds
        // after the first run's.
        const KeyValueLine& xLine = *given("x");
        std::optional<double> origin;
        for (std::size_t i = 0; i < series.runs.size(); ++i) {
            SeriesRun& run = series.runs[i];
            if (ownX[i]) continue;
            const std::string which = "run " + std::to_string(i + 1) + " (" + run.data + ")";
            const std::optional<common::OrsoName> name = common::parseOrsoName(run.data);
            if (!name) slip(xLine.line, "x = " + entry + " needs ORSO data: " + which + " is not an ORSO file");
            std::string fault;
            const std::vector<common::OrsoDataSetEntry>* sets = entries.sets(name->file, fault);
            const std::optional<std::size_t> index =
                sets ? common::orsoDataSetIndex(common::pathInFolder(folder, name->file) + ";" + name->dataSet) : std::nullopt;
            if (!sets || !index || *index >= sets->size()) {
                run.x = NAN;  // the run fails on its data
                continue;
            }
            const std::optional<std::string>& text = (*sets)[*index].entry;
            if (!text) slip(xLine.line, "no header entry " + entry + " in the data set of " + which);
            double value = 0.0;
            if (readNumber(trimmedText(*text), value)) {
                run.x = value;
            } else if (const std::optional<double> seconds = isoSeconds(std::string(trimmedText(*text)))) {
                if (!origin) origin = *seconds;
                run.x = *seconds - *origin;
            } else {
                slip(xLine.line, "header entry " + entry + " of " + which + " is neither a number nor a date and time: " + *text);
            }
        }
    }
    if (const KeyValueLine* from = given("from")) {
        const std::optional<long long> n = wholeNumber(from->value);
        if (!n || *n < 1 || *n > static_cast<long long>(series.runs.size()))
            slip(from->line, "from must be a whole number from 1 to " + std::to_string(series.runs.size()) + ", not \"" +
                                 from->value + "\"");
        if (series.resume) slip(std::max(from->line, given("resume")->line), "from and resume = 1 together: one of them");
        series.from = static_cast<int>(*n);
    }
    return series;
}

SeriesFile readSeriesFile(const std::string& folder, FitMethod method)
{
    std::string bytes;
    common::FileFailure failure;
    if (!common::readWholeFile(common::pathInFolder(folder, kSeriesFileName), bytes, failure))
        throw EngineStop{std::string(" Cannot read series file : ") + kSeriesFileName + " (" + failure.text + ")"};
    return parseSeriesFile(bytes, folder, method);
}

}  // namespace sepdrin
