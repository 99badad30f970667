// The ORSO reflectivity file (".ort"), the exchange format of reflectometry: a header of YAML
// lines each beginning "# ", then rows of numbers Qz, R, sR, sQz; later data sets each begin
// with their own "# data_set:" line. Reading one data set as a curve in k, the suite's abscissa.
#pragma once

#include "common/curve_file.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The line every ORSO file begins with, up to the version.
inline constexpr std::string_view kOrsoFirstLine = "# # ORSO reflectivity data file";

// The columns after the four that hold each point's resolution kernel, named by these followed
// by the node's number from 1: its abscissae of Qz (in Qz's unit), then as many weights.
inline constexpr std::string_view kOrsoKernelAbscissa = "kernel_Qz_";
inline constexpr std::string_view kOrsoKernelWeight = "kernel_w_";

// A name that stands for an ORSO file: the file name ends in ".ort" (any case), optionally
// followed by ";" and the data set. The set is chosen by its "data_set:" label first (a label of
// digits matches the same whole number: "01" is 1); a whole number N otherwise takes the N-th
// set counting from 0 when that set has no label of its own. Blanks around either part are
// ignored.
struct OrsoName {
    std::string file;     // the file name without the suffix
    std::string dataSet;  // the text after ";", empty for the first set
};
std::optional<OrsoName> parseOrsoName(const std::string& name);
inline bool isOrsoName(const std::string& name) { return parseOrsoName(name).has_value(); }
// The file a name stands for: an ORSO name without its data set, any other name as it is.
std::string fileOfName(const std::string& name);

// One data set read: the points in k = Qz/2 (Å⁻¹), R, its uncertainty sR (0 where the file has
// none or "nan") and the resolution sQz as a standard deviation of Qz in Å⁻¹ (NaN where the file
// has none). A row whose Qz or R is "nan" (a bin without counts) is skipped and counted. The
// title is the header's experiment title and sample name, joined by " | ". Texts are Latin-1.
struct OrsoCurve {
    std::string title;
    std::string dataSetName;   // the set's identifier, empty when it has none
    std::string experimentTitle, sample, instrument, startDate;   // empty where the file has none
    std::optional<double> incidentAngle;   // degrees: the header's incident angle, when it gives one
    std::vector<double> k, r, sR, sQz;
    std::size_t skippedRows = 0;   // rows of "nan" Qz or R, not read
    bool hasUncertainty = false;   // the file has an sR column
    bool hasResolution = false;    // the file has an sQz column
    // With OrsoReadOptions::extraColumns, the columns after the fourth: each one's name and its
    // values at the points read (as written, "nan" NaN); empty otherwise.
    std::vector<std::string> extraNames;
    std::vector<std::vector<double>> extra;
    double qzDivisor = 1.0;        // Qz's unit over 1/angstrom: 1, or 10 for 1/nm
    std::size_t size() const { return k.size(); }
};

// How a program reads: at most `capacity` points, and whether each value must fit a
// single-precision real (the programs that keep curves in single precision).
struct OrsoReadOptions {
    std::size_t capacity = std::numeric_limits<std::size_t>::max();
    bool singlePrecision = true;
    // Whether the columns after the fourth are kept (OrsoCurve::extra).
    bool extraColumns = false;
};

enum class OrsoReadError { None, Open, Format };

// Open: `description` and `code` are the system's (the program shows them as it shows any file
// it cannot open). Format: `message` names the file and the line at fault, ready to show
// ("run.ort, line 12: 2 numbers where the columns need 4").
struct OrsoReadResult {
    OrsoReadError error = OrsoReadError::None;
    std::string message;
    std::string description;
    int code = 0;
    std::size_t line = 0;
    bool ok() const { return error == OrsoReadError::None; }
};

// Reads the data set that `name` (file and optional ";" suffix) selects. `curve` is filled only
// on success.
OrsoReadResult readOrsoFile(const std::string& name, OrsoCurve& curve, const OrsoReadOptions& options = {});

// The same from the file's bytes; `fileName` is the name the messages give.
OrsoReadResult readOrsoText(std::string_view bytes, const std::string& fileName, const std::string& dataSet,
                            OrsoCurve& curve, const OrsoReadOptions& options = {});

// One data set of a file: its label (empty when it has none: the set is then named by its
// position from 0), and the header entry asked for, as text, when the set or the main header
// gives one (an entry with a "magnitude" gives that).
struct OrsoDataSetEntry {
    std::string label;
    std::optional<std::string> entry;
};

// Every data set of the file's bytes, in order, with the header entry at `entryPath` (keys
// separated by ".", as "data_source.sample.name"; empty: none asked for). `sets` is filled only
// on success.
OrsoReadResult orsoDataSets(std::string_view bytes, const std::string& fileName, const std::string& entryPath,
                            std::vector<OrsoDataSetEntry>& sets);

// The position (0 the first) of the data set that `name` selects in its file, when the file can
// be read and holds that set: two names spelled differently ("run.ort", "run.ort;0") may stand
// for one set of points.
std::optional<std::size_t> orsoDataSetIndex(const std::string& name);

// The words a program adds where it reports what it read: "" when no row was skipped, else
// "43 rows of nan skipped" (one row: "1 row of nan skipped").
std::string orsoSkippedRowsText(const OrsoCurve& curve);

// The curve in the suite's single-precision arrays: x = k, y = R, dy = sR.
CurveData orsoCurveData(const OrsoCurve& curve);

}  // namespace common
