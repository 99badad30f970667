// The frame of a read: reader choice, preparation, end-of-read message, titles, statistics.
#include "pelmora/core/read_map_file.h"

#include "map_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pelmora;

// The ending is matched with exact case: ".2D" and ".2d", "XML" and "xml", "nxs" and "nex" each
// pick their reader. Mixed case, "NXS", another ending or an empty path falls back to the detector
// reader.
TEST(ReadMapFile, ReaderByEndingLetterCaseIncluded)
{
    const std::pair<const char*, MapReader> cases[] = {
        {"xy0001.2D", MapReader::Binary}, {"xy0001.2d", MapReader::Binary}, {"map.XML", MapReader::Xml},
        {"map.xml", MapReader::Xml},      {"map.Xml", MapReader::Detector}, {"run.NXS", MapReader::Detector},
        {"run.nxs", MapReader::Nexus},    {"run.nex", MapReader::Nexus},    {"run.Nex", MapReader::Detector},
        {"xy1234.dat", MapReader::Detector}, {"", MapReader::Detector},
    };
    for (const auto& [path, reader] : cases)
        EXPECT_EQ(readerFor(path), reader) << path;
}

// With Option_duni the map is reset to 64 × 64 and cleared. profileX gets nx + 1 entries, and
// every range box is set to " 1" and " 64", the typed 20 included.
TEST(ReadMapFile, PrepareWithAutomaticRange)
{
    MapRecord record;
    record.resizeMap(128, 128);
    record.map.at(5, 5) = 9;
    MainTexts texts;
    texts.Text4 = "20";
    OpenOptions options;
    options.Option_duni = true;
    options.Text_dir = "d:\\data\\";
    options.Text_file = "xy0001.dat";
    prepareRead(record, texts, options);
    EXPECT_EQ(record.nx(), 64);
    EXPECT_EQ(record.ny(), 64);
    EXPECT_EQ(record.map.at(5, 5), 0);
    EXPECT_EQ(record.profileX.size(), 65u);
    for (const std::string* low : {&texts.Text4, &texts.Text6, &texts.Text8, &texts.Text10})
        EXPECT_EQ(*low, " 1");
    for (const std::string* high : {&texts.Text5, &texts.Text7, &texts.Text9, &texts.Text11})
        EXPECT_EQ(*high, " 64");
    // The path joins folder and file with a backslash even when the folder already ends with one.
    EXPECT_EQ(record.mapPath, "d:\\data\\\\xy0001.dat");
    EXPECT_EQ(record.dataFolder, "d:\\data\\");
    EXPECT_EQ(record.dataFileName, "xy0001.dat");
}

// With Option1 off, the map, its cells and the boxes stay as they were before the read.
TEST(ReadMapFile, PrepareWithDisplayedRangeChangesNothing)
{
    MapRecord record;
    record.resizeMap(30, 20);
    record.map.at(5, 5) = 9;
    MainTexts texts;
    texts.Text9 = "300";
    OpenOptions options;
    options.Option1 = false;
    prepareRead(record, texts, options);
    EXPECT_EQ(record.nx(), 30);
    EXPECT_EQ(record.map.at(5, 5), 9);
    EXPECT_EQ(texts.Text9, "300");
}

// Finishing sets mapLoaded and clears linePositions.xmax. It writes the counts into the Z boxes:
// "-3" with no blank, " 517" with a blank before it.
TEST(ReadMapFile, FinishKeepsZRangeWithOption4)
{
    MapRecord record;
    record.minCount = -3;
    record.maxCount = 517;
    record.linePositions = {3, 4, 5, 6};
    MainTexts texts;
    OpenOptions options;
    finishRead(record, texts, options);
    EXPECT_EQ(record.mapLoaded, 1);
    EXPECT_EQ(record.linePositions.xmax, 0);
    EXPECT_EQ(texts.Text12, "-3");
    EXPECT_EQ(texts.Text13, " 517");
    // With Option3 off the Z boxes keep their text.
    options.Option3 = false;
    texts.Text12 = "1";
    finishRead(record, texts, options);
    EXPECT_EQ(texts.Text12, "1");
}

// The cases drop the last character and end the title at the first NUL. A 16-character text keeps
// 15, "titre" keeps 4, and a leading NUL gives an empty title.
TEST(ReadMapFile, CleanedTitles)
{
    EXPECT_EQ(cleanedTitle(""), "");
    EXPECT_EQ(cleanedTitle("abcdefghijklmnop"), "abcdefghijklmno");
    EXPECT_EQ(cleanedTitle(std::string("abcd\0fghijklmnop", 16)), "abcd");
    EXPECT_EQ(cleanedTitle(std::string("abc\0", 4)), "abc");
    EXPECT_EQ(cleanedTitle(std::string("\0abc", 4)), "");
    EXPECT_EQ(cleanedTitle("titre"), "titr");
}

// The exact layout: the title, CR LF, then Min, Max and the X and Y of the largest count.
// Non-negative numbers get a blank before them; -5 gets none.
TEST(ReadMapFile, EndOfReadMessageByteForByte)
{
    MapRecord record;
    record.minCount = 0;
    record.maxCount = 517;
    CellStatistics stats;
    stats.maxX = 12;
    stats.maxY = 3;
    EXPECT_EQ(endOfReadMessage("Title", record, stats), "Title\r\n Min = 0   Max = 517   en  X= 12  et Y= 3");
    record.minCount = -5;
    EXPECT_EQ(endOfReadMessage("", record, stats), "\r\n Min =-5   Max = 517   en  X= 12  et Y= 3");
}

// reset sets minCount to 10000000 and minPositive to 10000001, yet the first cell sets both even
// when its count is larger.
TEST(Statistics, FirstCellSetsMinWhateverItsSize)
{
    MapRecord record;
    CellStatistics stats;
    stats.reset(record);
    EXPECT_EQ(record.minCount, 10000000);
    EXPECT_EQ(record.minPositive, 10000001);
    stats.note(record, 1, 1, 20000000);
    stats.note(record, 2, 1, 30000000);
    stats.note(record, 3, 1, 30000000);
    EXPECT_EQ(record.minCount, 20000000);
    EXPECT_EQ(record.minPositive, 20000000);
    EXPECT_EQ(record.maxCount, 30000000);
    // The tie at cell 3 leaves maxX at 2, so only a larger count moves the position of the
    // maximum.
    EXPECT_EQ(stats.maxX, 2);
}

// The five-argument note takes the value and its rounded count. 0.4 rounds to 0, so minPositive
// keeps its reset value; 2.6 gives 3.
TEST(Statistics, ValueRoundingToZeroNeverSetsMinPositive)
{
    MapRecord record;
    CellStatistics stats;
    stats.reset(record);
    stats.note(record, 1, 1, 0.4, 0);
    EXPECT_EQ(record.minCount, 0);
    EXPECT_EQ(record.minPositive, kMinPositiveReset);
    stats.note(record, 2, 1, 7.0, 7);
    stats.note(record, 3, 1, 2.6, 3);
    EXPECT_EQ(record.minPositive, 3);
    EXPECT_EQ(record.maxCount, 7);
}

// Halves go to the even neighbour. Values outside 32 bits and NaN give an empty result, while
// -2147483648 exactly is taken.
TEST(Statistics, RoundingHalvesToEven)
{
    const std::pair<double, std::int32_t> cases[] = {{2.5, 2}, {3.5, 4}, {1.5, 2}, {0.5, 0}, {-1.5, -2}, {-0.4, 0}};
    for (auto [v, c] : cases)
        EXPECT_EQ(roundToCount(v), c) << v;
    EXPECT_FALSE(roundToCount(2147483647.6));
    EXPECT_FALSE(roundToCount(-2147483649.0));
    EXPECT_FALSE(roundToCount(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(roundToCount(-2147483648.0), std::numeric_limits<std::int32_t>::min());
}

// With W8B ticked, its reader runs first. Then Q5M runs if ticked, otherwise the standard reader.
// A reader that returns false ends the read without the end-of-read message, and Text2 keeps its
// text.
TEST(ReadMapFile, XmlReadersRunInOrderAndSetTheBoxes)
{
    struct Case {
        bool w8b, q5m, q5mEndsEarly;
        const char* order;
        bool message;
    };
    const Case cases[] = {
        {false, false, false, "D", true}, {true, false, false, "WD", true}, {true, true, false, "WQ", true},
        {false, true, false, "Q", true},  {true, true, true, "WQ", false},
    };
    for (const Case& c : cases) {
        MapRecord record;
        record.mapPath = "d:\\data\\map.xml";
        MainTexts texts;
        texts.Text2 = "before";
        OpenOptions options;
        options.XmlW8B = c.w8b;
        options.XmlQ5M = c.q5m;
        options.Option1 = false;
        RecordedMessages sink;
        std::string order;
        XmlMapReaders xml;
        xml.w8b = [&](MapRead&) { order += "W"; return true; };
        xml.q5m = [&](MapRead& r) {
            order += "Q";
            r.record.resizeMap(3, 2);
            r.record.mapTitle = "xml title";
            return !c.q5mEndsEarly;
        };
        xml.standard = [&](MapRead& r) {
            order += "D";
            r.record.resizeMap(3, 2);
            r.record.mapTitle = "xml title";
            return true;
        };
        readMapFile(record, texts, options, sink, xml);
        EXPECT_EQ(order, c.order);
        if (c.message) {
            // After the read the X boxes show nx (3) and the Y boxes ny (2), and Text2 starts with
            // the map title.
            EXPECT_EQ(texts.Text5, " 3");
            EXPECT_EQ(texts.Text9, " 3");
            EXPECT_EQ(texts.Text7, " 2");
            EXPECT_EQ(texts.Text11, " 2");
            EXPECT_EQ(texts.Text2.substr(0, 11), "xml title\r\n");
        } else {
            EXPECT_EQ(texts.Text2, "before");
        }
    }
}
