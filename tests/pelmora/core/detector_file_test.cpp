// The detector file reader, through ReadMapFile.
#include "pelmora/core/detector_file.h"

#include "map_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace pelmora;

namespace {

struct Reading {
    testsupport::TempFolder folder;
    MapRecord record;
    MainTexts texts;
    OpenOptions options;
    RecordedMessages sink;
    explicit Reading(int n) { record.resizeMap(n, n); }
    void run(const std::string& bytes, const std::string& name = "xy0001.dat")
    {
        testsupport::writeFile(folder.file(name), bytes);
        record.mapPath = folder.file(name);
        readMapFile(record, texts, options, sink);
    }
};

}  // namespace

TEST(DetectorFile, EachLayoutPlacesCellsByXAndY)
{
    for (int n : {64, 128}) {
        for (bool fourByte : {false, true}) {
            auto value = [&](int x, int y) { return fourByte ? (x * 3 + y * 7) % 256 : x * 256 + y; };
            Reading r(n);
            r.run(pelmoratest::detectorFile(n, fourByte, value));
            ASSERT_TRUE(r.sink.shown.empty());
            bool allRight = true;
            for (int y = 1; y <= n; ++y)
                for (int x = 1; x <= n; ++x)
                    allRight = allRight && r.record.map.at(x, y) == value(x, y);
            EXPECT_TRUE(allRight) << n << " " << fourByte;
            EXPECT_EQ(r.record.pointCount, n * n);
            EXPECT_EQ(r.record.mapTitle.size(), 256u);
        }
    }
}

TEST(DetectorFile, CellBytes)
{
    Reading two(64);
    std::string bytes = pelmoratest::detectorFile(64, false, [](int, int) { return 0; });
    bytes[256 + 0] = '\x01';                 // cell (1, 1): 01 00
    bytes[256 + 2] = '\x00';
    bytes[256 + 3] = '\xFF';                 // cell (2, 1): 00 FF
    bytes[256 + 128] = '\xFF';               // cell (1, 2): FF FF at positions 129, 130
    bytes[256 + 129] = '\xFF';
    two.run(bytes);
    EXPECT_EQ(two.record.map.at(1, 1), 256);
    EXPECT_EQ(two.record.map.at(2, 1), 255);
    EXPECT_EQ(two.record.map.at(1, 2), 65535);

    Reading four(128);
    bytes = pelmoratest::detectorFile(128, true, [](int, int) { return 0; });
    bytes[256 + 0] = '\x07';                 // 07 01 02 03 reads 7
    bytes[4 * 256 + 0] = '\xFF';             // fifth record byte 1: cell (65, 2)
    four.run(bytes);
    EXPECT_EQ(four.record.map.at(1, 1), 7);
    EXPECT_EQ(four.record.map.at(65, 2), 255);
}

TEST(DetectorFile, CellWidthFromTheFirstTitleByte)
{
    const std::pair<std::string, bool> cases[] = {
        {" title", true}, {"0title", false}, {"Title", false}, {std::string("\0title", 6), false}};
    for (const auto& [title, fourByte] : cases) {
        Reading r(64);
        r.run(pelmoratest::detectorFile(64, fourByte, [](int x, int) { return x; }, title));
        EXPECT_EQ(r.record.map.at(5, 9), 5) << title;
    }
}

TEST(DetectorFile, StatisticsAndTies)
{
    Reading r(64);
    r.run(pelmoratest::detectorFile(64, false, [](int x, int y) {
        if ((x == 10 && y == 3) || (x == 2 && y == 5))
            return 50000;
        return 40000 + x + y;
    }));
    EXPECT_EQ(r.record.maxCount, 50000);
    EXPECT_EQ(r.record.minCount, 40002);
    EXPECT_EQ(r.record.minPositive, 40002);
    EXPECT_EQ(r.texts.Text2.substr(r.texts.Text2.size() - 33), " Max = 50000   en  X= 10  et Y= 3");
}

TEST(DetectorFile, AllZero)
{
    Reading r(128);
    r.run(pelmoratest::detectorFile(128, false, [](int, int) { return 0; }));
    EXPECT_EQ(r.record.maxCount, 0);
    EXPECT_EQ(r.record.minCount, 0);
    EXPECT_EQ(r.record.minPositive, kMinPositiveReset);
    EXPECT_EQ(r.texts.Text2.substr(r.texts.Text2.size() - 38), " Min = 0   Max = 0   en  X= 0  et Y= 0");
}

TEST(DetectorFile, Titles)
{
    std::string zeroAt9 = std::string("Detector") + '\0' + "rest";
    Reading r(64);
    r.run(pelmoratest::detectorFile(64, false, [](int, int) { return 1; }, zeroAt9));
    EXPECT_EQ(r.texts.Text2.substr(0, 10), "Detector\r\n");
    Reading whole(64);
    whole.run(pelmoratest::detectorFile(64, false, [](int, int) { return 1; }));
    EXPECT_EQ(whole.texts.Text2.find("\r\n"), 255u);
}

TEST(DetectorFile, ShortFileReadsMissingRecordsAsZero)
{
    Reading r(128);
    std::string bytes = pelmoratest::detectorFile(128, false, [](int, int) { return 0x0909; });
    r.run(bytes.substr(0, 256 + 256 * 10 + 7));
    ASSERT_TRUE(r.sink.shown.empty());
    EXPECT_EQ(r.record.map.at(128, 10), 0x0909);
    EXPECT_EQ(r.record.map.at(3, 11), 0x0909);
    EXPECT_EQ(r.record.map.at(4, 11), 2304) << "high byte only";
    EXPECT_EQ(r.record.map.at(5, 11), 0);
    EXPECT_EQ(r.record.map.at(128, 128), 0);
}

TEST(DetectorFile, OtherExtentsRefused)
{
    MapRecord record;
    record.resizeMap(256, 64);
    record.map.at(3, 3) = 17;
    record.mapTitle = "kept";
    MainTexts texts;
    OpenOptions options;
    options.Option1 = false;
    RecordedMessages sink;
    testsupport::TempFolder folder;
    testsupport::writeFile(folder.file("xy.dat"), pelmoratest::detectorFile(64, false, [](int, int) { return 1; }));
    record.mapPath = folder.file("xy.dat");
    readMapFile(record, texts, options, sink);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].text, "Fichier d\xE9tecteur : carte 64x64 ou 128x128 seulement");
    EXPECT_EQ(sink.shown[0].title, "Lecture XY.dat");
    EXPECT_EQ(record.map.at(3, 3), 17);
    EXPECT_EQ(record.mapTitle, "kept");
    EXPECT_EQ(texts.Text2, "");
}

TEST(DetectorFile, MissingFile)
{
    Reading r(64);
    r.record.mapPath = r.folder.file("none.dat");
    readMapFile(r.record, r.texts, r.options, r.sink);
    ASSERT_EQ(r.sink.shown.size(), 1u);
    EXPECT_EQ(r.sink.shown[0].text, "Fichier inexistant");
    EXPECT_EQ(r.sink.shown[0].icon, platform::Icon::Information);
}
