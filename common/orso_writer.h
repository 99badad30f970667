// Writing ORSO reflectivity files: the header of what the suite knows of a curve (unknown
// entries written as null), then one row per point Qz, R, sR, sQz.
#pragma once

#include "common/file_io.h"

#include <optional>
#include <string>
#include <vector>

namespace common {

// A file the data came from, with its time stamp ("2026-12-15T10:00:00"; empty: null), the
// incident angle it was measured at (stitched data) and a comment (empty: none).
struct OrsoSourceFile {
    std::string file;
    std::string timestamp;
    std::optional<double> incidentAngle;  // degrees
    std::string comment;
};

// A resolution of a header value: its full width at half maximum of a Gaussian.
struct OrsoResolution {
    double fwhm = 0;
};

// The header of one data set. Texts are Latin-1 as the suite keeps them (written as UTF-8); an
// empty text is written as null.
struct OrsoHeader {
    std::string owner;           // data_source.owner.name
    std::string title;           // data_source.experiment.title
    std::string instrument;
    std::string facility;        // data_source.experiment.facility (empty: not written)
    std::string startDate;       // "yyyy-mm-ddThh:mm:ss" or "yyyy-mm-dd"
    std::string probe = "neutron";
    std::string sample;          // data_source.sample.name
    std::optional<double> incidentAngle;                 // degrees
    std::optional<double> incidentAngleMin, incidentAngleMax;  // degrees, a range (stitched data)
    std::optional<OrsoResolution> incidentAngleResolution;     // degrees
    std::optional<double> wavelengthMin, wavelengthMax;  // Å
    std::optional<OrsoResolution> wavelengthResolution;  // Å
    std::string polarization;    // "unpolarized", ... (empty: not written)
    std::string scheme;          // "energy-dispersive", ... (empty: not written)
    std::vector<OrsoSourceFile> dataFiles;
    std::vector<OrsoSourceFile> additionalFiles;
    std::string software;        // reduction.software.name
    std::string version;
    std::string timestamp;       // reduction.timestamp
    std::string computer;
    std::vector<std::string> corrections;
    std::string dataSet;         // the set's identifier, empty for none
};

// A column after the four leading ones: its entry in the header's `columns` (a YAML flow
// mapping, "{name: ..., unit: ..., physical_quantity: ...}") and its value at each point.
struct OrsoColumn {
    std::string entry;
    std::vector<double> values;
};

// The points: Qz and sQz in 1/angstrom, R and sR; a NaN sR or sQz is written "nan" (unknown).
struct OrsoPoints {
    std::vector<double> qz, r, sR, sQz;
};

// Further columns, which readers that do not know them skip, follow the four on the same rows
// (none: the four alone); every set of a file has the same.
struct OrsoDataSet {
    OrsoHeader header;
    OrsoPoints points;
    std::vector<OrsoColumn> extra;
};

// The whole file: the first line, the recommended line "# # <title> | <date> | <sample> | R(Qz)",
// the first set's full header; each later set begins with its "data_set:" line and repeats its
// data_source. In a file of several sets a set without a name is labelled by its position, from
// 0, as readers number them. Lines end with LF.
std::string orsoFileText(const std::vector<OrsoDataSet>& sets);

// Why the sets cannot be written as the reader reads them back, naming the set, the point and
// the value ("data set 0, point 3: R = -0.002 is below 0"); empty when they can. Refused: no set,
// a set without points, a Qz or R that is not a number, a value that is infinite, beyond single
// precision, and a Qz, sR or sQz below 0 (R may be, where a background was subtracted); further
// columns that differ from the first set's, or hold a value that is infinite.
std::string orsoWriteRefusal(const std::vector<OrsoDataSet>& sets);

// Writes the file (replacing an existing one through a temporary file). A refusal is a failure
// whose text is orsoWriteRefusal's, with code 0; nothing is then written.
bool writeOrsoFile(const std::string& path, const std::vector<OrsoDataSet>& sets, FileFailure& failure);

// The name of the ORSO file written beside a curve file: its whole name followed by ".ort".
inline std::string orsoNameBeside(const std::string& curveFileName) { return curveFileName + ".ort"; }

// Date and time in the format's form from the suite's texts: a date "dd/mm/yyyy" (also with "-"
// or "."), or "yyyy-mm-dd", and a time "hh:mm:ss" (empty: the date alone). Empty when the date
// is in neither form.
std::string orsoDateTime(const std::string& date, const std::string& time);

// The local time now in the format's form.
std::string orsoNow();

// The suite's version, written as the reduction software's version.
const char* suiteVersion();

// The entries of a header that the program writing it knows of itself: the owner (the login),
// the reduction software `software` with the suite's version, the time stamp now and the
// computer's name.
void setReductionOfThisRun(OrsoHeader& header, const std::string& software);

// The last modification of a file (Windows or Linux form) in the format's form; empty when the
// file cannot be reached.
std::string orsoFileTime(const std::string& path);

}  // namespace common
