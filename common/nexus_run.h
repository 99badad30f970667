// NeXus run files: the instrument's runs read through the NeXus C library. nxentry (NXentry)
// holds the title, start_time, start_time_seconds_since_01012000, the group nxmonitor
// (NXmonitor: monitor, effective_count_duration, channel_width, delay), the group nxdata
// (NXdata: the spectra "nxdata" [rows, channels] and their abscissa "x_axis" [channels]) and
// logs (NXlog: "value" [k, points], "time_log" [points]). Only the wanted row is read. The
// library's own error printing is silenced; every failure is reported to the caller.
#pragma once

#include "common/curve_file.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace common {

// ---------------------------------------------------------------------------------------------
// Low level: one open NeXus file, closed when the object goes.
// ---------------------------------------------------------------------------------------------

struct NexusInfo {
    int rank = 0;
    std::vector<std::int64_t> dims;   // slowest varying first
    int type = 0;                     // NX_FLOAT32, NX_INT32, NX_CHAR, ...
    std::int64_t elements() const;
};

class NexusFile {
public:
    // Opens for reading; nullptr when the file cannot be opened as a NeXus file.
    static std::unique_ptr<NexusFile> open(const std::string& path);
    ~NexusFile();
    NexusFile(const NexusFile&) = delete;
    NexusFile& operator=(const NexusFile&) = delete;

    bool openGroup(const std::string& name, const std::string& nxClass);
    bool closeGroup();
    bool openData(const std::string& name);
    bool closeData();
    std::optional<NexusInfo> info();
    // Closes the file now; false when the library reports a failure. The object is then closed
    // whatever the result.
    bool close();

    // Reads rows firstRow .. firstRow + rowCount - 1 (0-based, along the slowest dimension) of
    // the open numeric data set, each row whole, converting the stored type (only the wanted
    // rows are read from the file). False for a non-numeric set or rows outside the data.
    bool readRows(std::int64_t firstRow, std::int64_t rowCount, std::vector<float>& out);
    bool readRows(std::int64_t firstRow, std::int64_t rowCount, std::vector<double>& out);
    bool readRows(std::int64_t firstRow, std::int64_t rowCount, std::vector<std::int64_t>& out);
    // The whole open numeric data set, converted.
    bool readAll(std::vector<float>& out);
    bool readAll(std::vector<double>& out);
    bool readAll(std::vector<std::int64_t>& out);
    // Rows firstRow .. firstRow + rowCount - 1 of the open numeric data set in the type it is
    // stored in, unconverted, into `buffer` (room for rowCount whole rows of storedSize(type)
    // bytes an element). False for a non-numeric set or rows outside the data.
    bool readRowsStored(std::int64_t firstRow, std::int64_t rowCount, void* buffer);
    // Bytes of one element of a numeric NeXus type (NX_INT8 .. NX_FLOAT64), 0 for other types.
    static std::size_t storedSize(int type);
    // The open character data set (rank 1), NUL characters removed from its end; nullopt when
    // the set is not character data or is longer than `maxLength`.
    std::optional<std::string> readText(std::size_t maxLength = 65536);

private:
    explicit NexusFile(void* handle) : handle_(handle) {}
    template <typename T>
    bool readSlab(std::int64_t firstRow, std::int64_t rowCount, std::vector<T>& out);
    void* handle_ = nullptr;
};

// The text of the last NeXus library error (empty when none), for logs and tests.
std::string lastNexusError();

// ---------------------------------------------------------------------------------------------
// File names
// ---------------------------------------------------------------------------------------------

// True when the last four characters of `fileName`, upper-cased, are ".NXS" or ".NEX".
bool isNexusFileName(const std::string& fileName);

// A NeXus name as the plot viewer takes it: blanks around it dropped, then the text before the
// first ";" is the file; a suffix of more than three characters names an NXlog group, any other
// suffix is a row: its numeric value plus 1 (";" alone, ";0" and ";abc" select row 1, ";2" row 3).
struct NexusName {
    std::string file;
    int row = 1;               // 1-based row of nxdata
    std::string logName;       // not empty: log mode
};
NexusName parseNexusName(const std::string& name);

// The row suffix as the reduction program takes it: the first ";" from the second character on
// ends the file name; the row is the numeric value of the rest plus 1, whatever its length (no
// log names, no trimming). Without ";" the whole text is the file and the row is 1.
NexusName splitRowSuffix(const std::string& name);

// ---------------------------------------------------------------------------------------------
// Readers
// ---------------------------------------------------------------------------------------------

// A spectrum read from a NeXus run: the title (blank-padded to 256 characters), the abscissae
// and the values; the plot viewer takes dy = sqrt(|y|).
struct NexusSpectrum {
    std::string title;
    std::vector<float> x, y;
};

struct NexusResult {
    bool ok = false;
    std::string reason;   // what went wrong, in plain words (the viewer shows it after the file name)
};

// Row `row` (1-based) of nxentry/nxdata/nxdata with the abscissae of nxdata/x_axis. The spectra
// must be rank 2 with 1 to `capacity` channels, x_axis rank 1 with as many values; numeric
// types are converted to float. `readTitle` false skips the title. `out` is filled only on
// success.
NexusResult readNexusRow(const std::string& path, int row, NexusSpectrum& out, std::size_t capacity = 2500,
                         bool readTitle = true);

// The NXlog group `logName` of nxentry: x = time_log (minus the first value of
// start_time_seconds_since_01012000 when that field can be read), y = the first row of value.
// value may be rank 2 [k, points] or rank 1 [points]; time_log must hold as many points, at most
// `capacity`. `out` is filled only on success.
NexusResult readNexusLog(const std::string& path, const std::string& logName, NexusSpectrum& out,
                         std::size_t capacity = 2500);

// The plot viewer's reading of a NeXus name (with its suffix), as for the other data files:
// true, or false with the message " Nexus read error ". Title: the 256-character title.
bool readNexusFileForViewer(const std::string& name, CurveData& curve, std::string& message,
                            std::size_t capacity = 2500);

// What the reduction program takes from a run: the counting conditions of nxmonitor, the title
// and start_time (each blank-padded to 256 characters), the dimensions of nxdata and the counts
// of row `row` (1-based).
struct NexusRunCounts {
    std::int32_t monitor = 0;
    std::int32_t duration = 0;       // effective_count_duration, seconds
    std::int32_t channelWidth = 0;   // tenths of a microsecond
    std::int32_t delay = 0;
    std::string title;
    std::string startTime;
    std::int64_t rows = 0;
    std::int64_t channels = 0;
    std::vector<float> counts;       // channel 1 first
};
// `channelWidthRead`, when given, receives channel_width as soon as it is read, before the rest
// of the run (also when a later part then fails).
NexusResult readNexusRunCounts(const std::string& path, int row, NexusRunCounts& out, std::size_t capacity = 1024,
                               const std::function<void(std::int32_t)>& channelWidthRead = {});

// The 256-character raw count header built from a run, so that a NeXus run reads like a raw
// count file: the title, then Duration ("000000"), Monit. ("00000000"), Data width
// (channel width / 10, "00000"), File (first six characters of `fileName`), Delay ("000000"),
// Nb data (channels, "000"), Date (start_time 1-10) and Hour (start_time 12-19) written over it.
std::string nexusRawHeader(const NexusRunCounts& run, const std::string& fileName);

}  // namespace common
