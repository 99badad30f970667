// The detector file reader, through ReadMapFile.
#include "pelmora/core/detector_file.h"

#include "case_name.h"
#include "map_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pelmora;

namespace {

// Each reading owns a temporary folder and a record sized n by n. run writes the given bytes there
// under a name and reads them through readMapFile, which reports into sink.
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
    // Both map sizes with both cell widths. 4-byte values stay below 256, while 2-byte ones use x
    // * 256 + y so that every cell differs.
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
            // pointCount counts every cell, and the title is kept at its full 256 bytes.
            EXPECT_EQ(r.record.pointCount, n * n);
            EXPECT_EQ(r.record.mapTitle.size(), 256u);
        }
    }
}

TEST(DetectorFile, CellBytes)
{
    Reading two(64);
    std::string bytes = pelmoratest::detectorFile(64, false, [](int, int) { return 0; });
    // Offsets count from 256, where the cells start after the title. Two-byte cells read high byte
    // first, so 01 00 is 256 and 00 FF is 255.
    bytes[256 + 0] = '\x01';                 // cell (1, 1): 01 00
    bytes[256 + 2] = '\x00';
    bytes[256 + 3] = '\xFF';                 // cell (2, 1): 00 FF
    // With 64 cells of 2 bytes a row takes 128 bytes, so byte 128 starts the second row; FF FF
    // reads as 65535, unsigned.
    bytes[256 + 128] = '\xFF';               // cell (1, 2): FF FF at positions 129, 130
    bytes[256 + 129] = '\xFF';
    two.run(bytes);
    EXPECT_EQ(two.record.map.at(1, 1), 256);
    EXPECT_EQ(two.record.map.at(2, 1), 255);
    EXPECT_EQ(two.record.map.at(1, 2), 65535);

    Reading four(128);
    bytes = pelmoratest::detectorFile(128, true, [](int, int) { return 0; });
    bytes[256 + 0] = '\x07';                 // 07 01 02 03 reads 7
    // Four-byte cells keep only their first byte.
    bytes[4 * 256 + 0] = '\xFF';             // fifth record byte 1: cell (65, 2)
    four.run(bytes);
    EXPECT_EQ(four.record.map.at(1, 1), 7);
    EXPECT_EQ(four.record.map.at(65, 2), 255);
}

TEST(DetectorFile, CellWidthFromTheFirstTitleByte)
{
    // A leading space selects 4-byte cells, and a digit, a letter or a NUL selects 2-byte ones.
    // Each file is built to match its title, so cell (5, 9) reads 5 only when the width was chosen
    // right.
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
    // (10, 3) and (2, 5) share the maximum, and the read-out names (10, 3), the one met first when
    // rows go by y. The minimum, 40002, is cell (1, 1).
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
    // With no positive cell, minPositive keeps its reset value and the read-out gives position 0,
    // 0.
    EXPECT_EQ(r.record.minPositive, kMinPositiveReset);
    EXPECT_EQ(r.texts.Text2.substr(r.texts.Text2.size() - 38), " Min = 0   Max = 0   en  X= 0  et Y= 0");
}

TEST(DetectorFile, Titles)
{
    // The title text stops at the NUL, so the line break comes right after Detector. A title with
    // no NUL breaks at 255.
    std::string zeroAt9 = std::string("Detector") + '\0' + "rest";
    Reading r(64);
    r.run(pelmoratest::detectorFile(64, false, [](int, int) { return 1; }, zeroAt9));
    EXPECT_EQ(r.texts.Text2.substr(0, 10), "Detector\r\n");
    Reading whole(64);
    whole.run(pelmoratest::detectorFile(64, false, [](int, int) { return 1; }));
    EXPECT_EQ(whole.texts.Text2.find("\r\n"), 255u);
}

struct ShortCase {
    int n;              // the map size chosen
    bool fourByte;      // cell width the title selects
    std::size_t bytes;  // length of the file
    const char* fits;   // end of the message; nullptr: the file is long enough and is read
};

// Prints a case as its size, width and length in gtest output.
void PrintTo(const ShortCase& c, std::ostream* out)
{
    *out << c.n << (c.fourByte ? " 4-byte " : " 2-byte ") << c.bytes;
}

class ShortDetectorFile : public testing::TestWithParam<ShortCase> {};

// A file holding fewer data bytes than the chosen map needs stops the read with a message that
// names the file and the size its length fits; the map and its title stay as they were (the
// window puts back the statistics and the boxes, as after any failed read).
TEST_P(ShortDetectorFile, StopsNamingTheSizeItsLengthFits)
{
    const ShortCase& c = GetParam();
    Reading r(c.n);
    // A marked cell, a title and a read-out text, all of which must survive a refused read.
    r.record.map.at(3, 3) = 17;
    r.record.mapTitle = "kept";
    r.texts.Text2 = "earlier map";
    // A 128 by 128 file of 0x0909 cells, cut or padded with 0x09 bytes to the case length. Any
    // cell that is read then holds 0x0909, or 9 when the cells are 4 bytes wide.
    std::string bytes = pelmoratest::detectorFile(128, c.fourByte, [](int, int) { return 0x0909; });
    bytes.resize(c.bytes, '\x09');
    r.run(bytes, "xy0004.dat");
    if (!c.fits) {
        EXPECT_TRUE(r.sink.shown.empty());
        EXPECT_EQ(r.record.map.at(c.n, c.n), c.fourByte ? 9 : 0x0909);
        return;
    }
    ASSERT_EQ(r.sink.shown.size(), 1u);
    const std::string size = std::to_string(c.n) + "x" + std::to_string(c.n);
    EXPECT_EQ(r.sink.shown[0].text, "Fichier d\xE9tecteur trop court pour une carte " + size + " : " +
                                        r.folder.file("xy0004.dat") + "\r\n" + c.fits);
    EXPECT_EQ(r.sink.shown[0].title, "Lecture XY.dat");
    EXPECT_EQ(r.sink.shown[0].icon, platform::Icon::Information);
    EXPECT_EQ(r.record.map.at(3, 3), 17);
    EXPECT_EQ(r.record.map.at(1, 1), 0);
    EXPECT_EQ(r.record.mapTitle, "kept");
    EXPECT_EQ(r.texts.Text2, "earlier map");
}

// A whole map is 256 title bytes plus its cells: 8448 and 33024 bytes for 2-byte maps of 64 and
// 128, 16640 and 65792 for 4-byte ones. A length that reaches a 64 by 64 map of the same width but
// falls short of the chosen map is said to have that map's length; anything shorter is called less
// than it.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ShortDetectorFile,
    testing::Values(ShortCase{128, false, 8448, " 8448 octets, longueur d'une carte 64x64"},   // a whole 64 x 64 file
                    ShortCase{128, false, 33023, " 33023 octets, longueur d'une carte 64x64"}, // one byte short
                    ShortCase{128, false, 2823, " 2823 octets, moins qu'une carte 64x64"},
                    ShortCase{64, false, 8447, " 8447 octets, moins qu'une carte 64x64"},
                    ShortCase{128, true, 16640, " 16640 octets, longueur d'une carte 64x64"},
                    ShortCase{128, true, 33024, " 33024 octets, longueur d'une carte 64x64"},  // 2-byte length, 4-byte title
                    ShortCase{64, true, 16639, " 16639 octets, moins qu'une carte 64x64"},
                    ShortCase{64, false, 100, " 100 octets, moins qu'une carte 64x64"},        // not even a title
                    ShortCase{64, false, 0, " 0 octets, moins qu'une carte 64x64"},
                    ShortCase{128, false, 33024, nullptr},                                      // whole files are read
                    ShortCase{128, true, 65792, nullptr},
                    ShortCase{64, false, 8448, nullptr}),
    [](const auto& info) {
        return testsupport::caseName(info.index, std::to_string(info.param.n) + (info.param.fourByte ? "x4 " : "x2 ") +
                                                     std::to_string(info.param.bytes));
    });

TEST(DetectorFile, OtherExtentsRefused)
{
    MapRecord record;
    // A 256 by 64 map is refused whatever the file holds, and the map, its title and the read-out
    // stay as they were.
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

TEST(DetectorFile, MissingFileOrFolder)
{
    Reading r(64);
    r.record.mapPath = r.folder.file("none.dat");
    readMapFile(r.record, r.texts, r.options, r.sink);
    ASSERT_EQ(r.sink.shown.size(), 1u);
    // The message gives the path and the reason in brackets; a folder standing where the file
    // should be is reported as unreadable.
    EXPECT_EQ(r.sink.shown[0].text, "Fichier inexistant : " + r.record.mapPath + " (file not found)");
    EXPECT_EQ(r.sink.shown[0].icon, platform::Icon::Information);

    Reading folder(64);
    folder.record.mapPath = folder.folder.file("runs");
    ASSERT_EQ(::mkdir(folder.record.mapPath.c_str(), 0700), 0);
    readMapFile(folder.record, folder.texts, folder.options, folder.sink);
    ASSERT_EQ(folder.sink.shown.size(), 1u);
    EXPECT_EQ(folder.sink.shown[0].text, "Fichier illisible : " + folder.record.mapPath + " (is a folder)");
    EXPECT_EQ(folder.sink.shown[0].title, "Lecture XY.dat");
}

// A file longer than the chosen map is another map or another kind of file: refused, naming the
// size its length fits, or the length expected; the map and its title stay as they were.
TEST(DetectorFile, LongerThanTheChosenMapIsRefused)
{
    struct Case {
        int n;
        std::string bytes;
        const char* end;
    };
    // A file starting with the bytes in nexusStart is handled like any other file of the wrong
    // length.
    const std::string nexusStart("\x89HDF\r\n\x1A\n", 8);
    // A length that is exactly a 128 by 128 map, of either width, is named as that map. Any other
    // length, such as 8448 plus one byte, names the length expected for the chosen map instead.
    for (const Case& c : {Case{64, pelmoratest::detectorFile(128, false, [](int, int) { return 1; }),
                               " 33024 octets, longueur d'une carte 128x128"},
                          Case{64, pelmoratest::detectorFile(128, true, [](int, int) { return 1; }),
                               " 65792 octets, longueur d'une carte 128x128"},
                          Case{64, pelmoratest::detectorFile(64, false, [](int, int) { return 1; }) + "x",
                               " 8449 octets au lieu de 8448"},
                          Case{128, nexusStart + std::string(40000, '\0'), " 40008 octets au lieu de 33024"},
                          Case{128, pelmoratest::BinaryMap{}.bytes() + std::string(40000, '\x11'),
                               " 40192 octets au lieu de 33024"}}) {
        Reading r(c.n);
        r.record.map.at(3, 3) = 17;
        r.record.mapTitle = "kept";
        r.run(c.bytes, "xy0004.dat");
        ASSERT_EQ(r.sink.shown.size(), 1u) << c.end;
        const std::string size = std::to_string(c.n) + "x" + std::to_string(c.n);
        EXPECT_EQ(r.sink.shown[0].text, "Fichier d\xE9tecteur trop long pour une carte " + size + " : " +
                                            r.record.mapPath + "\r\n" + c.end);
        EXPECT_EQ(r.sink.shown[0].title, "Lecture XY.dat");
        EXPECT_EQ(r.record.map.at(3, 3), 17);
        EXPECT_EQ(r.record.mapTitle, "kept");
        EXPECT_EQ(r.texts.Text2, "");
    }
}
