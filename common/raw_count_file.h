// The raw count file of the instrument: 256-byte records; record 1 a text header with fixed
// columns, records 2 and 3 the counts of channels 1-128 and 129-256, two bytes each, unsigned,
// high byte first.
#pragma once

#include "common/curve_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace common {

constexpr std::size_t kRawRecordBytes = 256;
constexpr int kRawMaxChannels = 256;

// Columns (1-based) and widths of the header fields.
struct RawHeaderField {
    std::size_t column;
    std::size_t width;
};
inline constexpr RawHeaderField kRawFile{1, 6};
inline constexpr RawHeaderField kRawTitle{7, 6};
inline constexpr RawHeaderField kRawSample{13, 12};
inline constexpr RawHeaderField kRawDuration{25, 6};
inline constexpr RawHeaderField kRawMonitor{31, 8};
inline constexpr RawHeaderField kRawDate{39, 10};
inline constexpr RawHeaderField kRawHour{49, 8};
inline constexpr RawHeaderField kRawDataWidth{57, 5};
inline constexpr RawHeaderField kRawNbData{62, 3};
inline constexpr RawHeaderField kRawDelay{65, 6};

// The text of a header field (blank-padded when the header is short).
std::string rawHeaderField(const std::string& header, RawHeaderField field);
// The numeric value of a header field's text.
double rawHeaderValue(const std::string& header, RawHeaderField field);
// Writes `text` over a field: at most the field's width, fewer characters when the text is
// shorter; the header keeps its length.
void setRawHeaderField(std::string& header, RawHeaderField field, const std::string& text);

// The count of one channel from its two bytes, high byte first (0x12 0x34 -> 4660).
inline std::uint16_t rawCount(unsigned char high, unsigned char low)
{
    return static_cast<std::uint16_t>(high * 256 + low);
}

struct RawCountFile {
    std::string header;                   // record 1, 256 characters
    int channelCount = 0;                 // "Nb data", 1 to 256
    std::vector<std::uint16_t> counts;    // channels 1..256 (index 0 is channel 1)
};

enum class RawReadError { None, Open, BadChannelCount, Truncated };

struct RawReadResult {
    RawReadError error = RawReadError::None;
    std::string description;   // error description for Open ("File not found", ...); what is wrong
                               // for BadChannelCount and Truncated
    std::string header;        // record 1 when it could be read, also when a later check failed
    int code = 0;              // the system's error number for Open
    bool ok() const { return error == RawReadError::None; }
};

// Which count records a reading needs: the viewer's reading needs both count records whatever
// "Nb data" says; the reduction and the calculator need record 3 only above 128 channels (the
// channels it would hold are then 0).
enum class RawRecords { Both, AsChannelsNeed };

// Reads the header and the count records. The channel count is the numeric value of columns
// 62-64 rounded to a whole number; below 1 or above 256 it is BadChannelCount. A file without
// the records it needs is Truncated. `file` is filled only on success.
RawReadResult readRawCountFile(const std::string& fileName, RawCountFile& file,
                               RawRecords records = RawRecords::Both);

// The points of a raw count file as the plot viewer shows them: title the whole header,
// x = channel number, y = count, dy = sqrt(count), for channels 1..channelCount.
CurveData rawCountCurve(const RawCountFile& file);

// The plot viewer's reading: true, or false with the message to show (open failure: file name
// and description; any other failure: file name, ": Read error : " and an empty description).
bool readRawCountFileForViewer(const std::string& fileName, CurveData& curve, std::string& message);

}  // namespace common
