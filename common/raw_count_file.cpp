// Reading raw count files.
#include "common/raw_count_file.h"

#include "common/file_io.h"
#include "common/numtext.h"

#include <cmath>

namespace common {

std::string rawHeaderField(const std::string& header, RawHeaderField field)
{
    return fixedField(header, field.column, field.width);
}

double rawHeaderValue(const std::string& header, RawHeaderField field)
{
    return numericValue(rawHeaderField(header, field));
}

void setRawHeaderField(std::string& header, RawHeaderField field, const std::string& text)
{
    std::size_t start = field.column - 1;
    if (header.size() < start + field.width)
        header.resize(start + field.width, ' ');
    std::size_t count = std::min(field.width, text.size());
    header.replace(start, count, text, 0, count);
}

RawReadResult readRawCountFile(const std::string& fileName, RawCountFile& file, RawRecords records)
{
    std::string bytes;
    FileFailure failure;
    if (!readWholeFile(fileName, bytes, failure))
        return {RawReadError::Open, failure.text, {}, failure.code};
    if (bytes.size() < kRawRecordBytes)
        return {RawReadError::Truncated,
                "the file holds " + std::to_string(bytes.size()) + " bytes, less than its 256-byte header record", {}};
    RawCountFile read;
    read.header = bytes.substr(0, kRawRecordBytes);
    double channels = std::nearbyint(rawHeaderValue(read.header, kRawNbData));
    if (!(channels >= 1 && channels <= kRawMaxChannels))
        return {RawReadError::BadChannelCount,
                "Nb data \"" + rawHeaderField(read.header, kRawNbData) + "\" is not a channel count from 1 to 256",
                read.header};
    std::size_t countRecords = (records == RawRecords::Both || channels > 128) ? 2 : 1;
    if (bytes.size() < (1 + countRecords) * kRawRecordBytes)
        return {RawReadError::Truncated,
                "the file ends after " + std::to_string(bytes.size()) + " bytes, before its " +
                    std::to_string(countRecords) + " count record" + (countRecords > 1 ? "s" : "") + " (" +
                    std::to_string((1 + countRecords) * kRawRecordBytes) + " bytes)",
                read.header};
    read.channelCount = static_cast<int>(channels);
    read.counts.assign(kRawMaxChannels, 0);
    for (std::size_t i = 0; i < countRecords * kRawRecordBytes / 2; ++i) {
        std::size_t at = kRawRecordBytes + 2 * i;
        read.counts[i] = rawCount(static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]));
    }
    RawReadResult result;
    result.header = read.header;
    file = std::move(read);
    return result;
}

CurveData rawCountCurve(const RawCountFile& file)
{
    CurveData curve;
    curve.title = file.header;
    for (int i = 1; i <= file.channelCount && i <= static_cast<int>(file.counts.size()); ++i) {
        float count = file.counts[static_cast<std::size_t>(i - 1)];
        curve.x.push_back(static_cast<float>(i));
        curve.y.push_back(count);
        curve.dy.push_back(std::sqrt(count));
    }
    return curve;
}

bool readRawCountFileForViewer(const std::string& fileName, CurveData& curve, std::string& message)
{
    RawCountFile file;
    RawReadResult result = readRawCountFile(fileName, file);
    if (result.error == RawReadError::Open) {
        message = viewerOpenMessage(fileName, result.description);
        return false;
    }
    if (!result.ok()) {
        // A header whose Nb data reads as 0 has no further description.
        const bool noCount = result.error == RawReadError::BadChannelCount &&
                             std::nearbyint(rawHeaderValue(result.header, kRawNbData)) == 0;
        message = viewerReadMessage(fileName, noCount ? std::string() : result.description);
        return false;
    }
    curve = rawCountCurve(file);
    return true;
}

}  // namespace common
