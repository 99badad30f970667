// Reading binary 1-D files.
#include "common/binary1d.h"

#include "common/file_io.h"
#include "common/number_reading.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace common {

namespace {

constexpr std::size_t kHeaderBytes = 496;

double realAt(const std::string& bytes, std::size_t offset)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    return std::bit_cast<double>(bits);
}

// Null when a single-precision real holds `value`, else the description of the fault.
const char* badValue(double value)
{
    if (std::isnan(value))
        return "Not a number";
    if (!fitsSingle(value))
        return "Overflow";
    return nullptr;
}

}  // namespace

Binary1DResult readBinary1DFile(const std::string& fileName, CurveData& curve, std::size_t capacity)
{
    std::string bytes;
    FileFailure failure;
    if (!readWholeFile(fileName, bytes, failure))
        return {Binary1DError::Open, failure.text, failure.code};
    const char* const pastEnd = "Input past end of file";
    if (bytes.size() < kHeaderBytes)
        return {Binary1DError::Truncated, pastEnd};
    std::size_t available = (bytes.size() - kHeaderBytes) / 8;
    std::vector<double> x;
    double previous = 1.0;
    double current = 1.0;
    std::size_t stored = 0;
    while (!(previous == 0.0 && current == 0.0)) {
        if (stored == capacity)
            return {Binary1DError::TooManyPoints, {}};
        if (stored == available)
            return {Binary1DError::Truncated, pastEnd};
        previous = current;
        current = realAt(bytes, kHeaderBytes + 8 * stored);
        ++stored;
        x.push_back(current);
    }
    std::size_t n = stored - 2;
    x.resize(n);
    if (available < stored + n)
        return {Binary1DError::Truncated, pastEnd};
    CurveData read;
    read.title = fileName;
    read.x.reserve(n);
    read.y.reserve(n);
    read.dy.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double y = realAt(bytes, kHeaderBytes + 8 * (stored + i));
        for (bool inY : {false, true}) {
            if (const char* fault = badValue(inY ? y : x[i])) {
                Binary1DResult bad{Binary1DError::BadValue, fault};
                bad.point = i + 1;
                bad.inY = inY;
                return bad;
            }
        }
        read.x.push_back(toSingle(x[i]));
        read.y.push_back(toSingle(y));
        read.dy.push_back(static_cast<float>(std::sqrt(std::fabs(y))));
    }
    curve = std::move(read);
    return {};
}

bool readBinary1DFileForViewer(const std::string& fileName, CurveData& curve, std::string& message,
                               std::size_t capacity)
{
    Binary1DResult result = readBinary1DFile(fileName, curve, capacity);
    switch (result.error) {
    case Binary1DError::None:
        return true;
    case Binary1DError::Open:
        message = viewerOpenMessage(fileName, result.description);
        return false;
    case Binary1DError::TooManyPoints:
        message = viewerCapacityMessage(fileName, capacity >= 2 ? capacity - 2 : 0);
        return false;
    case Binary1DError::Truncated:
    case Binary1DError::BadValue:
        message = viewerReadMessage(fileName, result.description);
        return false;
    }
    return false;
}

}  // namespace common
