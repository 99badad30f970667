// The series file "sepdrin35.ser" of a series folder: the one model of every run, the runs (a
// data file and the x the table shows it against), how each run starts, and where a series
// fitted before takes up again. Grammar of "sepdrin35.cfg".
#pragma once

#include "engine/files/method_settings.h"

#include <optional>
#include <string>
#include <vector>

namespace sepdrin {

// Each run from the last good run's values, or every run from the model's.
enum class SeriesStart { Previous, Model };

struct SeriesRun {
    std::string data;  // the data file as the series names it (from the series folder, or absolute)
    double x = 0.0;    // NaN where the header entry of a data file that cannot be read is not known
};

struct SeriesFile {
    std::string model;  // the model folder, as a path
    std::vector<SeriesRun> runs;
    SeriesStart start = SeriesStart::Previous;
    bool recentre = false;
    int from = 0;        // fit again from this run on (1 the first); 0: not asked for
    bool resume = false;  // go on from the first run without a row in the table
};

// The series `bytes` gives a call of `method` in `folder`. A slip throws EngineStop with the one
// listing line that names the line: a line that is not key = value, an unknown key, a key given
// twice where once is allowed, runs named two ways or not at all, a count or a run that is not a
// whole number in its range, a model folder without a fit parameter file, a method other than
// the one called, an x header entry that a run's ORSO data set does not give, a data name too
// long for the fit parameter file of its run's folder.
SeriesFile parseSeriesFile(const std::string& bytes, const std::string& folder, FitMethod method);

// The same from the folder's "sepdrin35.ser".
SeriesFile readSeriesFile(const std::string& folder, FitMethod method);

// The data file of the run after `name` in a series as tovrel's repeated reduction names its
// curve files: the run number, the digits directly before the extension of the file part (from
// its first "."), one higher, written with at least as many digits. None without such digits, and
// none after the largest run number, 18446744073709551615 (a count that would pass it is a slip).
std::optional<std::string> nextRunName(const std::string& name);

// A name that does not depend on the folder it is read from: from the root, or a drive's.
bool absoluteName(const std::string& name);

// The data name of a run as the fit parameter file of its folder (a sub-folder of the series
// folder) names it: an absolute name as it is, a relative one from the folder above.
std::string dataNameFromRunFolder(const std::string& name);

// Seconds since 1970-01-01 of an ISO 8601 date and time ("2024-05-03T10:15:00", optionally
// with fractions of a second and "Z" or an offset "+02:00"; a date alone is its midnight).
std::optional<double> isoSeconds(const std::string& text);

}  // namespace sepdrin
