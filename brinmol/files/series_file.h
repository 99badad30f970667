// A measurement series fitted run by run, as the fitting program sees it: the series file
// "sepdrin35.ser" it writes from the "Series" window (one model, the runs, how each run starts,
// the method), and the series table "sepdrin35.tab" the engine rewrites in the series folder as
// each run ends (one row per run: x, data file, status, iterations, reduced cost, each value and
// its sigma).
#pragma once

#include "brinmol/files/method_settings_file.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brinmol {

inline constexpr const char* kSeriesFileName = "sepdrin35.ser";
inline constexpr const char* kSeriesTableFileName = "sepdrin35.tab";
inline constexpr const char* kSeriesListingFileName = "sepdrin35.out";

// How the runs of a series are given.
enum class SeriesRuns { Files, FirstAndCount, Orso };

struct SeriesRun {
    std::string dataFile;
    std::string x;  // empty: the run's number
};

// The series as the window's boxes hold it, texts as typed.
struct SeriesSettings {
    std::string modelFolder;
    SeriesRuns runs = SeriesRuns::Files;
    std::vector<SeriesRun> files;  // SeriesRuns::Files
    std::string firstFile;         // SeriesRuns::FirstAndCount
    std::string count;
    std::string orsoFile;          // SeriesRuns::Orso
    std::string x = "run";         // "run" or an ORSO header entry
    bool startFromModel = false;   // start = model; otherwise each run from the last good one
    bool recentre = false;
    FitMethod method = FitMethod::LeastSquares;
};

// The runs typed one a line, "<data file> [<x>]", blank lines passed over.
std::vector<SeriesRun> runsOfLines(const std::string& text);

// The name the series file gives a method ("least_squares", "evolution", "sampling").
std::string seriesMethodWord(FitMethod method);

// Why the series cannot be written as it stands (no model folder, no run, a count that is not
// a whole number from 1, a text that would break its line); empty when it can.
std::string checkSeriesSettings(const SeriesSettings& settings);

// Why a series cannot start in `seriesFolder` with `modelFolder` (relative to the series folder,
// or absolute): no series folder given, a model folder without its fit parameter file, or the
// model folder itself as the series folder; empty when it can.
std::string checkSeriesFolders(const std::string& seriesFolder, const std::string& modelFolder);

// The series file's text, one "key = value" a line, CR LF.
std::string formatSeriesFile(const SeriesSettings& settings);

// The series file `existing` made to fit the runs again from run `from` on: its "from" line
// set (added at its end when it has none), a "resume" line dropped; other lines kept as they are.
std::string seriesFileFrom(const std::string& existing, int from);

// The method a series file names in its "method" line; none when it names none it knows.
std::optional<FitMethod> seriesFileMethod(const std::string& text);

// One row of the series table. Cells are the file's texts; the numbers are read from them.
enum class RunStatus { Ok, Failed, Stopped };

struct SeriesRow {
    std::vector<std::string> cells;  // as the file holds them, one per header name
    int run = 0;
    double x = 0.0;
    std::string dataFile;
    RunStatus status = RunStatus::Ok;
    std::optional<double> reducedCost;
    std::vector<std::optional<double>> values;  // one per value name; empty cell: none
    std::vector<std::optional<double>> sigmas;  // "undetermined" or an empty cell: none
};

struct SeriesTable {
    std::vector<std::string> header;      // every column name, as the file's first line
    std::vector<std::string> valueNames;  // the values' names (fitted, then tied)
    std::vector<SeriesRow> rows;
};

// Reads the table's text (TAB-separated, CR LF or LF). Returns an empty text, or why it cannot
// be read ("line 3: ..."), `table` then holding the rows read before that line.
std::string readSeriesTableText(const std::string& bytes, SeriesTable& table);

// The table of a series folder: an empty text, or what the window says instead (missing,
// unreadable, damaged), naming the file.
std::string readSeriesTable(const std::string& seriesFolder, SeriesTable& table);

// A data file as the series file names it: from the series folder when that name is shorter (a
// run's fit parameter file holds 44 columns for it), otherwise as given.
std::string seriesDataName(const std::string& file, const std::string& seriesFolder);

// The folder a run is fitted in: "0001", "0002", ... in the series folder.
std::string runFolder(const std::string& seriesFolder, int run);

// The last line of the series listing that holds more than blanks; empty when none.
std::string lastListingLine(const std::string& seriesFolder);

// Why each failed run failed, by run number, as the series listing's run lines say it
// (" Run 0002 tv0002.01 : failed, <why>").
std::map<int, std::string> failedRunCauses(const std::string& listingText);

// The listing's last line is one the engine writes as a series ends (ended, or stopped by the
// stop file); otherwise the series was refused, or ended before it could say so.
bool seriesEndLine(const std::string& lastLine);

}  // namespace brinmol
