#include "common/binary1d.h"
#include "common/raw_count_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace common;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

std::string binary1D(const std::vector<double>& values, char headerFill = 'h')
{
    std::string bytes(496, headerFill);
    for (double v : values) {
        unsigned char b[8];
        std::memcpy(b, &v, 8);   // the test machine is little-endian, as the format
        bytes.append(reinterpret_cast<const char*>(b), 8);
    }
    return bytes;
}

std::string rawFile(const std::string& nbData, int records = 3, unsigned char high = 0x12, unsigned char low = 0x34)
{
    std::string header(256, ' ');
    header.replace(0, 6, "TV1234");
    header.replace(61, 3, nbData);
    std::string bytes = header;
    for (int r = 2; r <= records; ++r) {
        for (int k = 0; k < 128; ++k) {
            bytes += static_cast<char>(k == 0 ? high : 0);
            bytes += static_cast<char>(k == 0 ? low : static_cast<unsigned char>(k + (r == 3 ? 128 : 0)));
        }
    }
    return bytes;
}

}  // namespace

TEST(Binary1D, ReadsTheXListUpToTwoZerosThenY)
{
    TempFolder folder;
    std::string path = folder.file("s.1D");
    writeFile(path, binary1D({1.0, 0.0, 2.0, 0.0, 0.0, 4.0, 0.0, 9.0}));
    CurveData curve;
    std::string message;
    ASSERT_TRUE(readBinary1DFileForViewer(path, curve, message)) << message;
    EXPECT_EQ(curve.title, path);
    EXPECT_EQ(curve.x, (std::vector<float>{1, 0, 2}));
    EXPECT_EQ(curve.y, (std::vector<float>{4, 0, 9}));
    EXPECT_EQ(curve.dy, (std::vector<float>{2, 0, 3}));

    writeFile(path, binary1D({0.0, 0.0}));
    ASSERT_TRUE(readBinary1DFileForViewer(path, curve, message));
    EXPECT_EQ(curve.size(), 0u);

    writeFile(path, binary1D({1.0, 0.0, 0.0, -4.0}));   // negative y: dy from its magnitude
    ASSERT_TRUE(readBinary1DFileForViewer(path, curve, message));
    EXPECT_EQ(curve.dy, std::vector<float>{2});
}

TEST(Binary1D, CapacityAndBadFiles)
{
    TempFolder folder;
    std::string path = folder.file("big.1D");
    std::vector<double> values;
    for (int i = 1; i <= 2498; ++i)
        values.push_back(i);
    values.push_back(0);
    values.push_back(0);
    for (int i = 1; i <= 2498; ++i)
        values.push_back(i);
    writeFile(path, binary1D(values));
    CurveData curve;
    std::string message;
    ASSERT_TRUE(readBinary1DFileForViewer(path, curve, message)) << message;
    EXPECT_EQ(curve.size(), 2498u);
    EXPECT_EQ(curve.x.back(), 2498.0f);

    struct Case {
        std::vector<double> values;
        std::string suffix;
    } cases[] = {
        {std::vector<double>(2600, 1.0), ": number of data point >  2498"},
        {{1.0, 2.0, 0.0}, ": Read error : Input past end of file"},
        {{1.0, 2.0, 0.0, 0.0, 5.0}, ": Read error : Input past end of file"},
    };
    for (const Case& c : cases) {
        writeFile(path, binary1D(c.values));
        CurveData kept;
        kept.x = {42};
        EXPECT_FALSE(readBinary1DFileForViewer(path, kept, message));
        EXPECT_EQ(message, path + c.suffix);
        EXPECT_EQ(kept.x, std::vector<float>{42});
    }
    writeFile(path, std::string(100, 'x'));
    EXPECT_EQ(readBinary1DFile(path, curve).error, Binary1DError::Truncated);
    EXPECT_FALSE(readBinary1DFileForViewer(folder.file("none.1D"), curve, message));
    EXPECT_EQ(message, folder.file("none.1D") + "File not found");
}

TEST(Binary1D, RefusesAValueBeyondSinglePrecision)
{
    // Such a value was once read as an infinity in silence; it is refused with the read message.
    TempFolder folder;
    std::string path = folder.file("v.1D");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> values;
        const char* description;
        std::size_t point;
        bool inY;
    } cases[] = {
        {{1.0, 2.0, 0.0, 0.0, 4.0, 1e40}, "Overflow", 2, true},
        {{1.0, 2.0, 0.0, 0.0, -3.0e81, 4.0}, "Overflow", 1, true},
        {{1.0, 2.0, 0.0, 0.0, 4.0, -inf}, "Overflow", 2, true},
        {{1.0, 2.0, 0.0, 0.0, nan, 4.0}, "Not a number", 1, true},
        {{1.0, 3.5e38, 0.0, 0.0, 4.0, 4.0}, "Overflow", 2, false},
        {{inf, 2.0, 0.0, 0.0, 4.0, 4.0}, "Overflow", 1, false},
        {{1.0, nan, 0.0, 0.0, 4.0, 1e300}, "Not a number", 2, false},   // x before y of a point
        {{1.0, 2.0, 0.0, 0.0, 1e300, nan}, "Overflow", 1, true},         // the first point at fault
    };
    for (const Case& c : cases) {
        writeFile(path, binary1D(c.values));
        CurveData kept;
        kept.x = {42};
        Binary1DResult r = readBinary1DFile(path, kept);
        EXPECT_EQ(r.error, Binary1DError::BadValue);
        EXPECT_EQ(r.description, c.description);
        EXPECT_EQ(r.point, c.point);
        EXPECT_EQ(r.inY, c.inY);
        EXPECT_EQ(kept.x, std::vector<float>{42});
        std::string message;
        EXPECT_FALSE(readBinary1DFileForViewer(path, kept, message));
        EXPECT_EQ(message, path + ": Read error : " + c.description);
    }
    // The largest value a single-precision real holds is read as it is.
    writeFile(path, binary1D({-3.4028234663852886e38, 0.0, 0.0, 3.4028234663852886e38}));
    CurveData curve;
    ASSERT_TRUE(readBinary1DFile(path, curve).ok());
    EXPECT_EQ(curve.x, std::vector<float>{-std::numeric_limits<float>::max()});
    EXPECT_EQ(curve.y, std::vector<float>{std::numeric_limits<float>::max()});
    // So is a value above it that rounds to it (up to the midpoint towards 2^128): 3.4028235E+38
    // as a double, the value FLT_MAX's own text reads as.
    const double midpoint = 340282356779733661637539395458142568448.0;
    writeFile(path, binary1D({-3.4028235e38, 0.0, 0.0, std::nextafter(midpoint, 0.0)}));
    ASSERT_TRUE(readBinary1DFile(path, curve).ok());
    EXPECT_EQ(curve.x, std::vector<float>{-std::numeric_limits<float>::max()});
    EXPECT_EQ(curve.y, std::vector<float>{std::numeric_limits<float>::max()});
    writeFile(path, binary1D({1.0, 0.0, 0.0, midpoint}));
    EXPECT_EQ(readBinary1DFile(path, curve).description, "Overflow");
}

TEST(RawCountFile, DecodesCountsHighByteFirst)
{
    EXPECT_EQ(rawCount(0x12, 0x34), 4660);
    EXPECT_EQ(rawCount(0xFF, 0xFF), 65535);
    EXPECT_EQ(rawCount(0x00, 0x01), 1);
    TempFolder folder;
    std::string path = folder.file("tv1234.dat");
    writeFile(path, rawFile("120", 3, 0xFF, 0xFF));
    RawCountFile file;
    ASSERT_TRUE(readRawCountFile(path, file).ok());
    EXPECT_EQ(file.channelCount, 120);
    EXPECT_EQ(file.header.size(), 256u);
    EXPECT_EQ(file.counts[0], 65535);
    EXPECT_EQ(file.counts[5], 5);
    EXPECT_EQ(file.counts[128], 65535);   // channel 129: first pair of record 3
    EXPECT_EQ(file.counts[129], 129);
    EXPECT_EQ(file.counts[255], 255);

    CurveData curve;
    std::string message;
    ASSERT_TRUE(readRawCountFileForViewer(path, curve, message));
    ASSERT_EQ(curve.size(), 120u);
    EXPECT_EQ(curve.title, file.header);
    EXPECT_EQ(curve.x[119], 120.0f);
    EXPECT_EQ(curve.y[0], 65535.0f);
    EXPECT_FLOAT_EQ(curve.dy[3], std::sqrt(3.0f));
}

TEST(RawCountFile, RefusesBadHeadersAndShortFiles)
{
    TempFolder folder;
    std::string path = folder.file("tv0001.dat");
    struct Case {
        std::string bytes;
        RawReadError error;
    } cases[] = {
        {rawFile("000"), RawReadError::BadChannelCount},
        {rawFile("   "), RawReadError::BadChannelCount},
        {rawFile("abc"), RawReadError::BadChannelCount},
        {rawFile("257"), RawReadError::BadChannelCount},
        {rawFile("-12"), RawReadError::BadChannelCount},
        {rawFile("128", 2), RawReadError::Truncated},
        {rawFile("128").substr(0, 700), RawReadError::Truncated},
        {std::string(100, ' '), RawReadError::Truncated},
    };
    for (const Case& c : cases) {
        writeFile(path, c.bytes);
        RawCountFile file;
        file.channelCount = 7;
        EXPECT_EQ(readRawCountFile(path, file).error, c.error);
        EXPECT_EQ(file.channelCount, 7);
    }
    writeFile(path, rawFile("000"));
    CurveData curve;
    std::string message;
    EXPECT_FALSE(readRawCountFileForViewer(path, curve, message));
    EXPECT_EQ(message, path + ": Read error : ");
    // The viewer's message says what is wrong, but for a count that reads as 0 (as its reading always
    // did): a short file names its length and what its header needs.
    struct Told {
        std::string bytes;
        std::string description;
    } told[] = {
        {rawFile("abc"), ""},
        {rawFile("257"), "Nb data \"257\" is not a channel count from 1 to 256"},
        {rawFile("-12"), "Nb data \"-12\" is not a channel count from 1 to 256"},
        {rawFile("128", 2), "the file ends after 512 bytes, before its 2 count records (768 bytes)"},
        {rawFile("128").substr(0, 700), "the file ends after 700 bytes, before its 2 count records (768 bytes)"},
        {std::string(100, ' '), "the file holds 100 bytes, less than its 256-byte header record"},
    };
    for (const Told& t : told) {
        writeFile(path, t.bytes);
        EXPECT_FALSE(readRawCountFileForViewer(path, curve, message));
        EXPECT_EQ(message, path + ": Read error : " + t.description);
    }
    EXPECT_FALSE(readRawCountFileForViewer(folder.file("none.dat"), curve, message));
    EXPECT_EQ(message, folder.file("none.dat") + "File not found");
    writeFile(path, rawFile("256"));
    RawCountFile file;
    EXPECT_TRUE(readRawCountFile(path, file).ok());
    EXPECT_EQ(file.channelCount, 256);
}

TEST(RawCountFile, RecordThreeOnlyAbove128ChannelsWhenAsked)
{
    TempFolder folder;
    std::string path = folder.file("tv0002.dat");
    struct Case {
        const char* nbData;
        int records;
        bool ok;
    } cases[] = {{"128", 2, true}, {"129", 2, false}, {"129", 3, true}, {"001", 2, true}, {"128", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nbData) + " in " + std::to_string(c.records) + " records");
        writeFile(path, rawFile(c.nbData, c.records, 0x01, 0x02));
        RawCountFile file;
        EXPECT_EQ(readRawCountFile(path, file, RawRecords::AsChannelsNeed).ok(), c.ok);
        if (c.ok && c.records == 2) {
            EXPECT_EQ(file.counts[0], 258);
            EXPECT_EQ(file.counts[128], 0);   // no record 3: channels 129..256 are 0
            EXPECT_EQ(file.counts.size(), 256u);
        }
    }
}

TEST(RawCountFile, HeaderFields)
{
    std::string header(256, ' ');
    setRawHeaderField(header, kRawDuration, "003600");
    setRawHeaderField(header, kRawFile, "c:\\");   // shorter text: only its characters
    setRawHeaderField(header, kRawNbData, "1234");  // longer text: first characters
    EXPECT_EQ(header.size(), 256u);
    EXPECT_EQ(rawHeaderField(header, kRawDuration), "003600");
    EXPECT_EQ(rawHeaderValue(header, kRawDuration), 3600);
    EXPECT_EQ(header.substr(0, 6), "c:\\   ");
    EXPECT_EQ(rawHeaderField(header, kRawNbData), "123");
}
