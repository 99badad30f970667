// Series fits: each run's folder written from the model, fitted through the single call, and its
// row put in the series table as it ends.
#include "engine/series/series_fit.h"

#include "engine/problem/leaflet_tables.h"

#include "common/file_io.h"
#include "common/fit_folder_lock.h"
#include "common/fixed_fields.h"
#include "common/number_display.h"
#include "engine/files/chain_file.h"
#include "engine/files/fit_parameters.h"
#include "engine/files/key_value_lines.h"
#include "engine/files/listing.h"
#include "engine/files/method_progress.h"
#include "engine/files/model_additions.h"
#include "engine/files/problem_identity.h"
#include "engine/problem/problem_entries.h"
#include "engine/files/result_files.h"
#include "engine/files/uncertainty_file.h"
#include "engine/calls/fit_call.h"
#include "engine/calls/method_end.h"
#include "engine/calls/method_calls.h"
#include "engine/fitting/least_squares.h"
#include "engine/calls/stop_file.h"
#include "engine/fitting/uncertainties.h"
#include "engine/model/worker_pool.h"
#include "engine/series/series_file.h"
#include "platform/paths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

namespace sepdrin {

namespace {

constexpr const char* kAdditionsFileName = "sepdrin35.mdl";
constexpr const char* kListingName = "sepdrin35.out";
// The fields of the fit parameter file as the fitting program writes them.
constexpr std::string_view kPatternF3 = " 00000.000; -0000.000";
constexpr std::string_view kPatternF6 = " 00.000000; -0.000000";
constexpr std::size_t kFieldWidth = 10;
constexpr const char* kFixedColumns[] = {"run", "x", "data", "status", "iterations", "reduced_cost"};
constexpr std::size_t kFixedCount = 6;
// The listing's line of the model the table's rows were fitted with.
constexpr std::string_view kModelLine = " Model problem    : ";

std::string printed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The lines of a text with their own ends ("\r\n", "\n" or none), so that a line not changed is
// written back byte for byte.
struct TextLines {
    std::vector<std::string> text, ends;

    explicit TextLines(const std::string& bytes)
    {
        std::size_t at = 0;
        while (at < bytes.size()) {
            std::size_t end = bytes.find('\n', at);
            const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
            if (end == std::string::npos) end = bytes.size();
            std::size_t cut = end;
            if (cut > at && bytes[cut - 1] == '\r') --cut;
            text.push_back(bytes.substr(at, cut - at));
            ends.push_back(bytes.substr(cut, next - cut));
            at = next;
        }
    }
    std::string joined() const
    {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) out += text[i] + ends[i];
        return out;
    }
};

// The value's name and its layer line (from 1) when it has one: "thickness_3" is thickness, 3.
std::pair<std::string, int> splitName(const std::string& name)
{
    const std::size_t bar = name.rfind('_');
    if (bar == std::string::npos) return {name, 0};
    try {
        return {name.substr(0, bar), std::stoi(name.substr(bar + 1))};
    } catch (const std::exception&) {
        return {name, 0};
    }
}

void putField(std::string& line, std::size_t column, double value, std::string_view pattern, const std::string& name)
{
    const std::string field = common::formatPattern(value, pattern);
    if (field.size() != kFieldWidth)
        throw EngineStop{" The start " + name + " = " + printed("%.10g", value) + " does not fit its field of " +
                         kParameterFileName};
    if (line.size() < column - 1 + kFieldWidth) line.resize(column - 1 + kFieldWidth, ' ');
    line.replace(column - 1, kFieldWidth, field);
}

// The model's start values under their series names.
NamedValues modelValues(const FitParameterFile& model, const std::string& additions)
{
    NamedValues values;
    for (std::size_t i = 0; i < model.lines.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        values["thickness_" + n] = model.lines[i].thickness;
        values["roughness_" + n] = model.lines[i].roughness;
        values["Nb1_" + n] = model.lines[i].nb1;
        values["Nb2_" + n] = model.lines[i].nb2;
    }
    values["coef"] = model.settings.coef;
    values["resolution"] = model.settings.angularSpread;
    for (const KeyValueLine& kv : keyValueLines(additions)) {
        const std::vector<std::string> words = valueWords(kv.value);
        double v = 0.0;
        if (kv.pair && (kv.key == "background" || kv.key == "background_2") && !words.empty() && readNumber(words[0], v))
            values[kv.key == "background" ? "background_1" : "background_2"] = v;
    }
    return values;
}

// A series refused before its first run: the table and the listing of the rows it holds stay as
// they were, the reason added to the listing as its last line.
bool refuseSeries(const std::string& folder, const std::string& line)
{
    std::string listing;
    common::readWholeFile(platform::joinPath(folder, kListingName), listing);
    if (!listing.empty() && listing.back() != '\n') listing += "\r\n";
    common::replaceFile(platform::joinPath(folder, kListingName), listing + line + "\r\n");
    return false;
}

// What a run's fit left: read from its folder's files.
struct RunResult {
    std::string status = "failed";
    std::string why;
    std::string iterations, reducedCost;
    std::vector<std::string> names, values, sigmas;
    NamedValues numbers;
};

// The last line of a listing that holds more than blanks: why a call stopped.
std::string lastListingLine(const std::string& folder)
{
    std::string bytes;
    if (!common::readWholeFile(platform::joinPath(folder, kListingName), bytes)) return "no fit listing";
    const std::vector<std::string> lines = common::splitLines(bytes);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (!trimmedText(*it).empty()) return std::string(trimmedText(*it));
    return "the fit stopped";
}

// The values, σ, iterations and reduced cost of a run that ran to its end.
bool readRunResult(const std::string& folder, RunResult& r)
{
    std::string ou2, ou3, listing;
    if (!common::readWholeFile(platform::joinPath(folder, kResultFileName), ou2) ||
        !common::readWholeFile(platform::joinPath(folder, kUncertaintyFileName), ou3)) {
        r.why = "no result files";
        return false;
    }
    double reduced = NAN;
    long long counter = 0;
    readResultCost(ou2, reduced, counter);
    r.iterations = std::to_string(counter);
    r.reducedCost = printed("%.6E", reduced);
    if (common::splitLines(ou3).empty()) {
        r.why = "no values in " + std::string(kUncertaintyFileName);
        return false;
    }
    const UncertaintyFile values = readUncertaintyValues(ou3);
    auto valueLine = [&](const UncertaintyEntry& e) {
        std::string name = e.name;
        if (name != "coef" && name != "resolution") name += "_" + std::to_string(e.line);
        r.names.push_back(name);
        r.values.push_back(printed("%.10g", e.value));
        r.sigmas.push_back(e.determined ? printed("%.5E", e.sigma) : std::string("undetermined"));
        r.numbers[name] = e.value;
    };
    for (const UncertaintyEntry& e : values.entries) valueLine(e);
    for (const UncertaintyEntry& e : values.tied) valueLine(e);
    if (common::readWholeFile(platform::joinPath(folder, kListingName), listing) &&
        listing.find(std::string("Stopped          : stop file ") + kStopFileName) != std::string::npos)
        r.status = "stopped";
    else
        r.status = "ok";
    return true;
}

// One row of the table: its cells as written, the values by name.
struct Row {
    std::vector<std::string> fixed;
    std::map<std::string, std::pair<std::string, std::string>> values;  // value and σ cells
    std::string listingLine;
};

class Series {
public:
    Series(const std::string& folder, FitMethod method, const std::function<void(FitCall&, const MethodSettings&)>& body,
           SeriesFile file)
        : folder_(folder), method_(method), body_(body), file_(std::move(file))
    {
        common::readWholeFile(platform::joinPath(file_.model, kParameterFileName), modelIn_);
        hasCfg_ = common::readWholeFile(platform::joinPath(file_.model, kMethodSettingsFileName), modelCfg_);
        hasAdditions_ = common::readWholeFile(platform::joinPath(file_.model, kAdditionsFileName), modelAdditions_);
        model_ = parseFitParameters(modelIn_);
        modelStart_ = modelValues(model_, hasAdditions_ ? modelAdditions_ : std::string());
        // A slip of the model's additions or method settings would fail every run alike: the
        // series stops before its first.
        try {
            FitCall model(file_.model);
            model.parameters() = model_;
            model.additions() = readModelAdditions(file_.model, model_);
            resolveLeaflets(model.additions());
            problem_ = modelProblem(model, readMethodSettings(file_.model, method_));
            // A double fit's second data file, named from the model folder, is named from the
            // run folders by its whole path (every run fits its own first data file beside it).
            const std::string second = model.dataFile(2);
            if (model_.settings.isDoubleFit() && !second.empty() && !absoluteName(second))
                secondData_ = std::filesystem::absolute(common::pathInFolder(file_.model, second)).lexically_normal().string();
        } catch (const EngineStop& stop) {
            throw EngineStop{" Model folder " + file_.model + " :" + stop.line};
        }
    }

    bool run()
    {
        // The model folder marked as a fit's while the series runs: no other program fits there.
        const common::FitFolderLock modelMark(file_.model);
        if (!modelMark.held()) return refuseSeries(folder_, " A fit runs in the model folder : " + file_.model);
        try {
            keepEarlierRows();
        } catch (const EngineStop& stop) {
            return refuseSeries(folder_, stop.line);
        }
        ProgressReport report(true);
        // Removes a stop file of an earlier call; the series looks for its own before each run.
        StopFileWatch stop(folder_);
        const std::string stopFile = common::pathInFolder(folder_, kStopFileName);
        auto stopThere = [&] {
            std::error_code error;
            return std::filesystem::exists(stopFile, error);
        };
        std::vector<std::size_t> toFit;
        for (std::size_t i = 0; i < file_.runs.size(); ++i)
            if (!rows_.count(static_cast<int>(i + 1))) toFit.push_back(i);
        ProgressReport::setRunsDone(static_cast<long long>(rows_.size()), static_cast<long long>(file_.runs.size()));
        writeTableAndListing(false);
        bool stopped = false;
        // A table or listing that can no longer be written (a full disk) ends the series: a run
        // fitted then would keep no row.
        auto ended = [&] { return stopThere() || unwritten_.load(); };
        if (file_.start == SeriesStart::Model) {
            const int threads = std::max(1, std::min<int>(reflectivity::evaluationThreads(), static_cast<int>(toFit.size())));
            std::atomic<std::size_t> next{0};
            std::atomic<bool> stopSeen{false};
            auto work = [&] {
                // Each run's fit on this thread alone: the runs fill the cores.
                const reflectivity::ThreadsOfThisThread alone(1);
                for (std::size_t k = next.fetch_add(1); k < toFit.size(); k = next.fetch_add(1)) {
                    if (stopSeen.load() || ended()) {
                        stopSeen.store(true);
                        break;
                    }
                    fitRun(toFit[k], modelStart_);
                }
            };
            std::vector<std::thread> helpers;
            for (int t = 1; t < threads; ++t) {
                try {
                    helpers.emplace_back(work);
                } catch (const std::system_error&) {
                    break;
                }
            }
            work();
            for (std::thread& t : helpers) t.join();
            stopped = stopSeen.load();
        } else {
            for (std::size_t i : toFit) {
                if (ended()) {
                    stopped = true;
                    break;
                }
                fitRun(i, startBefore(static_cast<int>(i + 1)));
            }
        }
        // Runs with no row left unfitted by a stop.
        stopped = stopped || rows_.size() < file_.runs.size();
        writeTableAndListing(true, stopped);
        stop.remove();
        return !stopped && !unwritten_.load();
    }

private:
    // The rows of the table already there that this series keeps: with resume every row, with
    // from those before it, otherwise none.
    void keepEarlierRows()
    {
        if (!file_.resume && file_.from == 0) return;
        std::string table, listing;
        if (!common::readWholeFile(platform::joinPath(folder_, kSeriesTableName), table)) return;
        const std::vector<std::string> lines = common::splitLines(table);
        if (lines.empty()) return;
        const std::vector<std::string> header = cells(lines[0]);
        if (header.size() < kFixedCount || !std::equal(header.begin(), header.begin() + kFixedCount, kFixedColumns)) return;
        for (std::size_t c = kFixedCount; c + 1 < header.size(); c += 2) names_.push_back(header[c]);
        std::map<int, std::string> listed;
        std::optional<ProblemEntries> fitted;
        if (common::readWholeFile(platform::joinPath(folder_, kListingName), listing))
            for (const std::string& line : common::splitLines(listing)) {
                if (line.rfind(" Run ", 0) == 0 && line.size() > 9) listed[std::atoi(line.substr(5, 4).c_str())] = line;
                if (line.rfind(kModelLine, 0) == 0)
                    fitted = readProblemLine("# problem " + line.substr(kModelLine.size()));
            }
        // Rows of another model are not mixed with this one's: the series is refused, naming
        // what changed. A listing from before the model was written into it cannot tell.
        if (fitted) {
            const std::string changed = problemDifference(*fitted, problem_);
            if (!changed.empty() && keptRowIn(lines))
                throw EngineStop{std::string(" Cannot fit again ") + (file_.resume ? "(resume = 1)" : "from run " +
                                 std::to_string(file_.from)) + ": the table's rows were fitted with another model: " +
                                 changed + "; Start fits the whole series"};
        }
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> c = cells(lines[i]);
            if (c.size() < kFixedCount) continue;
            const int run = std::atoi(c[0].c_str());
            if (run < 1 || run > static_cast<int>(file_.runs.size()) || (file_.from != 0 && run >= file_.from)) continue;
            Row row;
            row.fixed.assign(c.begin(), c.begin() + kFixedCount);
            for (std::size_t k = 0; k < names_.size() && kFixedCount + 2 * k + 1 < c.size(); ++k)
                if (!c[kFixedCount + 2 * k].empty())
                    row.values[names_[k]] = {c[kFixedCount + 2 * k], c[kFixedCount + 2 * k + 1]};
            row.listingLine = listed.count(run) ? listed[run] : runLine(run, row.fixed[3], {});
            rows_[run] = std::move(row);
        }
    }

    // A row of the table's `lines` that the series keeps.
    bool keptRowIn(const std::vector<std::string>& lines) const
    {
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> c = cells(lines[i]);
            if (c.size() < kFixedCount) continue;
            const int run = std::atoi(c[0].c_str());
            if (run >= 1 && run <= static_cast<int>(file_.runs.size()) && (file_.from == 0 || run < file_.from)) return true;
        }
        return false;
    }

    // What the rows of the table depend on besides their data: the method and how the runs
    // start, the values fitted, the model's problem as a chain names it (its data aside), with
    // start = model the starts, and the method settings as the model's file gives them.
    ProblemEntries modelProblem(const FitCall& model, const MethodSettings& settings) const
    {
        ProblemEntries e{{"method", method_ == FitMethod::LeastSquares ? "least_squares"
                                    : method_ == FitMethod::Evolution   ? "evolution"
                                                                        : "sampling"},
                         {"start", file_.start == SeriesStart::Previous ? "previous" : "model"},
                         {"recentre", file_.recentre ? "1" : "0"}};
        std::string fitted;
        for (const FittedParameter& p : fittedParameterList(model_.settings, model_.lines))
            fitted += (fitted.empty() ? "" : ",") + valueName(p);
        e.push_back({"fitted", fitted.empty() ? "none" : fitted});
        if (file_.start == SeriesStart::Model)
            for (const FittedParameter& p : fittedParameterList(model_.settings, model_.lines))
                if (auto at = modelStart_.find(valueName(p)); at != modelStart_.end())
                    e.push_back({"start_" + at->first, shortestNumber(at->second)});
        for (const auto& entry : problemEntries(model, settings, file_.model))
            if (entry.first.rfind("data_", 0) != 0 && entry.first.rfind("checksum_", 0) != 0) e.push_back(entry);
        if (hasCfg_)
            for (const KeyValueLine& kv : keyValueLines(modelCfg_)) {
                std::string value;
                for (const std::string& w : valueWords(kv.value)) value += (value.empty() ? "" : "%20") + w;
                if (kv.pair) e.push_back({std::string("cfg_") + kv.key, value});
            }
        return e;
    }

    static std::vector<std::string> cells(const std::string& line)
    {
        std::vector<std::string> out;
        std::size_t at = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', at);
            out.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        return out;
    }

    // The start of run `run` with start = previous: the values of the last good run before it,
    // the model's before the first.
    NamedValues startBefore(int run)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int earlier = run - 1; earlier >= 1; --earlier) {
            auto at = rows_.find(earlier);
            if (at == rows_.end() || at->second.fixed[3] != "ok") continue;
            NamedValues start;
            for (const auto& [name, cells] : at->second.values) {
                double v = 0.0;
                if (readNumber(cells.first, v)) start[name] = v;
            }
            return start;
        }
        return modelStart_;
    }

    std::string runLine(int run, const std::string& status, const std::string& why) const
    {
        const std::string& data = file_.runs[static_cast<std::size_t>(run - 1)].data;
        char number[16];
        std::snprintf(number, sizeof number, "%04d", run);
        return std::string(" Run ") + number + " " + data + " : " + status + (why.empty() ? "" : ", " + why);
    }

    // The run's folder from the model, its fit through the single call, its row.
    void fitRun(std::size_t index, const NamedValues& start)
    {
        const int run = static_cast<int>(index + 1);
        char name[16];
        std::snprintf(name, sizeof name, "%04d", run);
        const std::string runFolder = platform::joinPath(folder_, name);
        const SeriesRun& series = file_.runs[index];
        RunResult result;
        try {
            const NamedValues& values = file_.start == SeriesStart::Previous ? start : modelStart_;
            std::error_code error;
            std::filesystem::remove_all(runFolder, error);
            if (!std::filesystem::create_directories(runFolder, error))
                throw EngineStop{" Cannot make the run's folder " + std::string(name) + " (" + error.message() + ")"};
            auto write = [&](const char* file, const std::string& text) {
                std::string why;
                if (!common::replaceFile(platform::joinPath(runFolder, file), text, &why))
                    throw EngineStop{" Cannot write " + std::string(name) + "/" + file + " (" + why + ")"};
            };
            write(kParameterFileName, runParameterText(modelIn_, dataNameFromRunFolder(series.data), values,
                                                       model_.settings.isDoubleFit(), model_.settings.fixedAngle == 1,
                                                       secondData_));
            // A data name longer than the parameter file's field is given whole in the settings.
            const std::string inRun = dataNameFromRunFolder(series.data);
            if (inRun.size() > kNameColumns || secondData_.size() > kNameColumns)
                write(kMethodSettingsFileName, runSettingsText(modelCfg_, inRun, secondData_));
            else if (hasCfg_) write(kMethodSettingsFileName, modelCfg_);
            if (hasAdditions_) write(kAdditionsFileName, runAdditionsText(modelAdditions_, values, modelStart_, file_.recentre));
            // The series shows its progress as the runs done: each run writes its files once.
            const ProgressFilesHeld held;
            if (runMethod(runFolder, method_, body_)) readRunResult(runFolder, result);
            else result.why = lastListingLine(runFolder);
        } catch (const EngineStop& stop) {
            result.why = std::string(trimmedText(stop.line));
        } catch (const std::exception& error) {
            result.why = error.what();
        }
        if (result.status == "failed" && result.why.empty()) result.why = "the fit stopped";
        // The data file named as the series names it, from the series folder, as in the table.
        const std::string inRun = dataNameFromRunFolder(series.data);
        if (inRun != series.data)
            for (std::size_t at = result.why.find(inRun); at != std::string::npos; at = result.why.find(inRun, at + series.data.size()))
                result.why.replace(at, inRun.size(), series.data);
        Row row;
        row.fixed = {std::to_string(run), printed("%.10g", series.x), series.data, result.status, "", ""};
        if (result.status != "failed") {
            row.fixed[4] = result.iterations;
            row.fixed[5] = result.reducedCost;
            for (std::size_t k = 0; k < result.names.size(); ++k)
                row.values[result.names[k]] = {result.values[k], result.sigmas[k]};
        }
        row.listingLine = runLine(run, result.status, result.status == "failed" ? result.why : std::string());
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& n : result.names)
            if (std::find(names_.begin(), names_.end(), n) == names_.end()) names_.push_back(n);
        rows_[run] = std::move(row);
        ProgressReport::setRunsDone(static_cast<long long>(rows_.size()), static_cast<long long>(file_.runs.size()));
        // Rewritten whole as runs end, but not more often than kTableInterval: runs of a few
        // milliseconds side by side would otherwise spend more on the table than on their fits.
        // The series' end writes it as it ends.
        const auto now = std::chrono::steady_clock::now();
        if (now - tableWritten_ >= kTableInterval) {
            writeTableAndListing(false);
            tableWritten_ = now;
        }
    }

    // The table and the listing as they stand (mutex_ held, or no run under way). A file that
    // cannot be written sets unwritten_, and the listing's end names it.
    void writeTableAndListing(bool ended, bool stopped = false)
    {
        std::string table;
        for (const char* column : kFixedColumns) table += std::string(table.empty() ? "" : "\t") + column;
        for (const std::string& n : names_) table += "\t" + n + "\tsigma_" + n;
        table += "\r\n";
        for (const auto& [run, row] : rows_) {
            std::string line = row.fixed.front();
            for (std::size_t c = 1; c < row.fixed.size(); ++c) line += "\t" + row.fixed[c];
            for (const std::string& n : names_) {
                auto at = row.values.find(n);
                line += at == row.values.end() ? std::string("\t\t") : "\t" + at->second.first + "\t" + at->second.second;
            }
            table += line + "\r\n";
        }
        common::FileFailure failure;
        if (!common::replaceFile(platform::joinPath(folder_, kSeriesTableName), table, failure) && unwrittenWhy_.empty()) {
            unwrittenWhy_ = std::string("cannot write ") + kSeriesTableName + " (" + failure.text + ")";
            unwritten_.store(true);
        }

        long long failed = 0;
        std::string listing = " Series of " + std::to_string(file_.runs.size()) + " runs, start " +
                              (file_.start == SeriesStart::Previous ? "previous" : "model") + ", recentre " +
                              (file_.recentre ? "1" : "0") + "\r\n";
        listing += std::string(kModelLine) + problemLineText(problem_).substr(std::string("# problem ").size());
        for (const auto& [run, row] : rows_) {
            listing += row.listingLine + "\r\n";
            if (row.fixed[3] == "failed") ++failed;
        }
        if (ended && !unwrittenWhy_.empty()) {
            listing += " Series ended: " + unwrittenWhy_ + ": " + std::to_string(rows_.size()) + " runs of " +
                       std::to_string(file_.runs.size()) + " fitted, " + std::to_string(failed) + " failed\r\n";
        } else if (ended) {
            listing += std::string(stopped ? " Series stopped by the stop file sepdrin35.stp: " : " Series ended: ") +
                       std::to_string(rows_.size()) + " runs of " + std::to_string(file_.runs.size()) + " fitted, " +
                       std::to_string(failed) + " failed\r\n";
        }
        if (!common::replaceFile(platform::joinPath(folder_, kListingName), listing, failure) && unwrittenWhy_.empty()) {
            unwrittenWhy_ = std::string("cannot write ") + kListingName + " (" + failure.text + ")";
            unwritten_.store(true);
        }
    }

    std::string folder_;
    FitMethod method_;
    const std::function<void(FitCall&, const MethodSettings&)>& body_;
    SeriesFile file_;
    std::string modelIn_, modelCfg_, modelAdditions_;
    std::string secondData_;  // a double fit's second data name for the runs; empty: the model's
    bool hasCfg_ = false, hasAdditions_ = false;
    FitParameterFile model_;
    NamedValues modelStart_;
    ProblemEntries problem_;
    std::mutex mutex_;
    static constexpr std::chrono::milliseconds kTableInterval{200};
    std::chrono::steady_clock::time_point tableWritten_{};  // by a run's end (mutex_ held)
    std::vector<std::string> names_;  // of the values, in the order of the first run's files
    std::atomic<bool> unwritten_{false};  // the table or listing could not be written
    std::string unwrittenWhy_;            // which, and why (mutex_ held)
    std::map<int, Row> rows_;
};

}  // namespace

std::string runParameterText(const std::string& modelText, const std::string& dataName, const NamedValues& start,
                             bool doubleFit, bool fixedAngle, const std::string& secondDataName)
{
    TextLines lines(modelText);
    if (lines.text.empty()) throw EngineStop{std::string(" No line in ") + kParameterFileName};
    auto putName = [&](std::string& line, const std::string& name) {
        line = line.size() > kNameColumns ? name + std::string(kNameColumns - name.size(), ' ') + line.substr(kNameColumns)
                                          : name;
    };
    // A longer data name: its first columns here, the whole in the run's settings.
    putName(lines.text[0], dataName.substr(0, std::min(dataName.size(), kNameColumns)));
    if (!secondDataName.empty() && lines.text.size() > 3)
        putName(lines.text[3], secondDataName.substr(0, std::min(secondDataName.size(), kNameColumns)));
    // The curves and profiles a run writes stay in its folder, under their file part: the
    // model's names would send every run's curve to one file.
    for (std::size_t line : {1u, 2u, 4u, 5u}) {
        if (line >= lines.text.size()) break;
        const std::string field = lines.text[line].substr(0, std::min(lines.text[line].size(), kNameColumns));
        const std::string name(trimmedText(field));
        const std::size_t cut = name.find_last_of("/\\:");
        if (cut != std::string::npos && cut + 1 < name.size()) putName(lines.text[line], name.substr(cut + 1));
    }
    for (const auto& [name, value] : start) {
        const auto [kind, line] = splitName(name);
        if (name == "coef") {
            if (lines.text.size() >= 15) putField(lines.text[14], 11, value, kPatternF6, name);
        } else if (name == "resolution") {
            const std::size_t at = fixedAngle ? 8 : 7;
            if (lines.text.size() > at) putField(lines.text[at], 11, value, kPatternF6, name);
        } else if (line >= 1 && static_cast<std::size_t>(16 + line) < lines.text.size()) {
            std::string& row = lines.text[static_cast<std::size_t>(16 + line)];
            if (kind == "thickness") putField(row, 71, value, kPatternF3, name);
            else if (kind == "roughness") putField(row, 91, value, kPatternF3, name);
            else if (kind == "Nb2") putField(row, 31, value, kPatternF6, name);
            else if (kind == "Nb1") {
                putField(row, 21, value, kPatternF6, name);
                // A double fit whose two Nb move together fits Nb1 alone.
                if (doubleFit && !start.count("Nb2_" + std::to_string(line))) putField(row, 31, value, kPatternF6, name);
            }
        }
    }
    return lines.joined();
}

std::string runSettingsText(const std::string& modelText, const std::string& dataName, const std::string& secondDataName)
{
    TextLines lines(modelText);
    std::vector<bool> drop(lines.text.size(), false);
    for (const KeyValueLine& kv : keyValueLines(modelText))
        if (kv.pair && (kv.key == "data_file_1" || (kv.key == "data_file_2" && !secondDataName.empty())) &&
            kv.line >= 1 && static_cast<std::size_t>(kv.line) <= lines.text.size())
            drop[static_cast<std::size_t>(kv.line - 1)] = true;
    std::string text;
    for (std::size_t i = 0; i < lines.text.size(); ++i)
        if (!drop[i]) text += lines.text[i] + lines.ends[i];
        else if (i == 0 && lines.text[0].rfind("\xEF\xBB\xBF", 0) == 0) text += "\xEF\xBB\xBF";
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    text += "data_file_1 = " + dataName + "\r\n";
    return secondDataName.empty() ? text : text + "data_file_2 = " + secondDataName + "\r\n";
}

std::string runAdditionsText(const std::string& modelText, const NamedValues& start, const NamedValues& modelStart,
                             bool recentre)
{
    TextLines lines(modelText);
    // The text after the byte-order mark is what the line numbers count.
    for (const KeyValueLine& kv : keyValueLines(modelText)) {
        if (!kv.pair || kv.line < 1 || static_cast<std::size_t>(kv.line) > lines.text.size()) continue;
        std::vector<std::string> words = valueWords(kv.value);
        std::string name;
        std::size_t valueWord = 0, boundWord = 0;
        if (kv.key == "background" || kv.key == "background_2") {
            name = kv.key == "background" ? "background_1" : "background_2";
            boundWord = 1;
        } else if (kv.key == "bounds" && words.size() == 3) {
            name = words[0];
            valueWord = std::string::npos;
            boundWord = 1;
        } else {
            continue;
        }
        const auto now = start.find(name);
        const auto was = modelStart.find(name);
        if (now == start.end()) continue;
        bool changed = false;
        if (valueWord == 0 && !words.empty() && now->second != (was == modelStart.end() ? NAN : was->second)) {
            words[0] = printed("%.10g", now->second);
            changed = true;
        }
        if (recentre && was != modelStart.end() && words.size() >= boundWord + 2 && now->second != was->second) {
            // A thickness and a roughness are not below 0: their moved bounds stop there.
            const bool fromZero = name.rfind("thickness_", 0) == 0 || name.rfind("roughness_", 0) == 0;
            for (std::size_t b = boundWord; b < boundWord + 2; ++b) {
                double bound = 0.0;
                if (!readNumber(words[b], bound)) continue;
                bound = now->second + (bound - was->second);
                words[b] = printed("%.10g", fromZero && !(bound > 0.0) ? 0.0 : bound);
                changed = true;
            }
        }
        if (!changed) continue;
        std::string line = kv.key + " =";
        for (const std::string& w : words) line += " " + w;
        std::string& text = lines.text[static_cast<std::size_t>(kv.line - 1)];
        // A byte-order mark before the first line stays.
        text = (kv.line == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0 ? std::string("\xEF\xBB\xBF") : std::string()) + line;
    }
    return lines.joined();
}

bool runSeries(const std::string& folder, FitMethod method,
               const std::function<void(FitCall&, const MethodSettings&)>& body)
{
    std::optional<Series> series;
    try {
        series.emplace(folder, method, body, readSeriesFile(folder, method));
    } catch (const EngineStop& stop) {
        return refuseSeries(folder, stop.line);
    }
    return series->run();
}

}  // namespace sepdrin
