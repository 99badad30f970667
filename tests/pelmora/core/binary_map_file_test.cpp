// The binary map file reader, through ReadMapFile.
#include "pelmora/core/binary_map_file.h"

#include "map_fixtures.h"
#include "temp_folder.h"
#include "common/number_display.h"

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

using namespace pelmora;
using pelmoratest::BinaryMap;

namespace {

// Writes the given bytes to a temporary file, points mapPath at it and reads it; sink collects
// every message shown.
struct Reading {
    testsupport::TempFolder folder;
    MapRecord record;
    MainTexts texts;
    OpenOptions options;
    RecordedMessages sink;
    void run(const std::string& bytes, const std::string& name = "map.2d")
    {
        testsupport::writeFile(folder.file(name), bytes);
        record.mapPath = folder.file(name);
        readMapFile(record, texts, options, sink);
    }
    // The message of a read refused for its content: heading, " : ", the map path, CR LF, why.
    std::vector<std::string> refused(const std::string& heading, const std::string& what) const
    {
        // The expected message list for a refused read: one message only.
        return {heading + " : " + record.mapPath + "\r\n" + what};
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> m;
        for (const auto& s : sink.shown)
            m.push_back(s.text);
        return m;
    }
};

// Headings of the two refusals for content: a file cut short, and a file damaged.
const std::string kCut = "Fichier incomplet";
const std::string kDamaged = "Fichier endommag\xE9";

}  // namespace

TEST(BinaryMapFile, Example128By128)
{
    BinaryMap file;
    file.headerBlocks = 0;
    file.nx = file.ny = 128;
    file.count = [](int x, int y) { return x == 3 && y == 7 ? 9000.0 : (x * 7 + y) % 50; };
    Reading r;
    r.run(file.bytes(), "xy0001.2D");
    ASSERT_TRUE(r.sink.shown.empty());
    EXPECT_EQ(r.record.nx(), 128);
    EXPECT_EQ(r.record.ny(), 128);
    EXPECT_EQ(r.record.pointCount, 128 * 128);
    EXPECT_EQ(r.record.map.at(3, 7), 9000);
    // (128 * 7 + 128) % 50 = 1024 % 50 = 24.
    EXPECT_EQ(r.record.map.at(128, 128), (128 * 7 + 128) % 50);
    EXPECT_EQ(r.record.maxCount, 9000);
    EXPECT_EQ(r.record.minCount, 0);
    EXPECT_EQ(r.record.minPositive, 1);
    // Text2 shows the title without its sixteenth character, which mapTitle keeps.
    EXPECT_EQ(r.texts.Text2, "Run 2d title...\r\n Min = 0   Max = 9000   en  X= 3  et Y= 7");
    EXPECT_EQ(r.texts.Text5, " 128");
    EXPECT_EQ(r.texts.Text11, " 128");
    EXPECT_EQ(r.record.mapTitle, "Run 2d title....");
}

TEST(BinaryMapFile, WithoutYEndMarkTheFirstCountEndsTheAxis)
{
    BinaryMap file;
    file.nx = 3;
    file.ny = 4;
    file.yEndMark = false;
    // The first count, 2, is below 3, the last Y value, so it is taken as the end of the Y axis.
    file.count = [](int x, int y) { return x == 1 && y == 1 ? 2.0 : 10.0 * x + y; };   // 2 < last Y value 3
    Reading r;
    std::string bytes = file.bytes();
    // One real appended after the counts fills the last cell, since the first count was used up as
    // the axis end.
    pelmoratest::putReal(bytes, 99);
    r.run(bytes);
    ASSERT_TRUE(r.sink.shown.empty());
    EXPECT_EQ(r.record.ny(), 4);
    // Cell (1, 1) holds count(1, 2) = 12. The last cell, (3, 4), gets the appended 99.
    EXPECT_EQ(r.record.map.at(1, 1), 12);   // every count moved by one place
    EXPECT_EQ(r.record.map.at(3, 3), 34);
    EXPECT_EQ(r.record.map.at(3, 4), 99);
}

TEST(BinaryMapFile, LargerFirstCountIsOneMoreYValue)
{
    BinaryMap file;
    file.nx = 2;
    file.ny = 3;
    file.yEndMark = false;
    // The first count is taken as one more Y value, so ny becomes 4.
    file.count = [](int x, int y) { return 100.0 - 10 * x - y; };   // 89 > 2, the last Y value
    Reading r;
    std::string bytes = file.bytes();
    // Four reals appended to supply the counts the added Y row needs; the last lands in cell (2,
    // 4).
    for (int i = 0; i < 4; ++i)
        pelmoratest::putReal(bytes, 5);
    r.run(bytes);
    ASSERT_TRUE(r.sink.shown.empty());
    EXPECT_EQ(r.record.ny(), 4);
    EXPECT_EQ(r.record.map.at(1, 1), 87);
    EXPECT_EQ(r.record.map.at(2, 4), 5);
}

TEST(BinaryMapFile, NonPositiveAfterXEndMarkGivesOneRow)
{
    BinaryMap file;
    file.nx = 5;
    file.ny = 1;
    Reading r;
    r.run(file.bytes());
    ASSERT_TRUE(r.sink.shown.empty());
    EXPECT_EQ(r.record.nx(), 5);
    EXPECT_EQ(r.record.ny(), 1);
    EXPECT_EQ(r.record.map.at(5, 1), 501);
}

TEST(BinaryMapFile, AxisOf1023ValuesReadsAnd1024Fails)
{
    // 1023 values are the most an axis can have; 1024 is refused as damaged.
    for (int nx : {1023, 1024}) {
        BinaryMap file;
        file.nx = nx;
        file.ny = 1;
        file.count = [](int, int) { return 1.0; };
        Reading r;
        r.run(file.bytes());
        if (nx == 1023) {
            EXPECT_TRUE(r.sink.shown.empty());
            EXPECT_EQ(r.record.nx(), 1023);
        } else {
            EXPECT_EQ(r.messages(), r.refused(kDamaged, "axe X de plus de 1023 valeurs"));
            EXPECT_EQ(r.sink.shown[0].title, "Lecture XY.dat");
            EXPECT_EQ(r.sink.shown[0].icon, platform::Icon::Information);
        }
    }
}

TEST(BinaryMapFile, HalvesToEvenAndMinPositiveBeforeRounding)
{
    BinaryMap file;
    file.nx = 2;
    file.ny = 2;
    // Values are halved to even: 2.5 gives 2, 3.5 gives 4, 0.4 gives 0.
    const double values[2][2] = {{2.5, 3.5}, {0.4, 7}};
    file.count = [&](int x, int y) { return values[x - 1][y - 1]; };
    Reading r;
    r.run(file.bytes());
    EXPECT_EQ(r.record.map.at(1, 1), 2);
    EXPECT_EQ(r.record.map.at(1, 2), 4);
    EXPECT_EQ(r.record.map.at(2, 1), 0);
    EXPECT_EQ(r.record.minCount, 0);
    // The smallest positive count, 2, comes from 2.5; 0.4 is positive but rounds to 0.
    EXPECT_EQ(r.record.minPositive, 2) << "0.4 rounds to 0 and never makes min > 0 equal 0";
    EXPECT_EQ(r.record.maxCount, 7);
}

TEST(BinaryMapFile, FileCutAtEachStage)
{
    BinaryMap file;
    file.nx = 4;
    file.ny = 3;
    const std::string whole = file.bytes();
    // The mark starts after the 16-byte title and two 8-byte values.
    const std::size_t markAt = 16 + 8 * 2;
    // Twelve counts of 8 bytes each close the 4 by 3 file.
    const std::size_t countsAt = whole.size() - 8 * 12;
    const std::string beforeMark = "fin du fichier avant la marque des axes (0.0 puis 1.0)";
    // Cuts in the title, before or inside either half of the mark, inside X and Y, and after 5 of
    // the 12 counts.
    for (auto [cut, where] : {std::pair{std::size_t(10), std::string("fin du fichier dans le titre")},
                              std::pair{std::size_t(20), beforeMark},
                              std::pair{markAt + 4, beforeMark},
                              std::pair{markAt + 8 + 3, beforeMark},
                              std::pair{markAt + 16 + 8, std::string("fin du fichier dans l'axe X")},
                              std::pair{countsAt - 4, std::string("fin du fichier dans l'axe Y")},
                              std::pair{countsAt + 8 * 5 + 2,
                                        std::string("fin du fichier apr\xE8s 5 comptages sur 12 (carte 4x3)")}}) {
        Reading r;
        r.run(whole.substr(0, cut));
        EXPECT_EQ(r.messages(), r.refused(kCut, where)) << cut;
        // A refused read writes nothing into Text2.
        EXPECT_EQ(r.texts.Text2, "") << cut;
    }
}

// A file that the disk does not give is named with why: missing, or a folder.
TEST(BinaryMapFile, AMissingFileOrAFolderIsNamedWithWhy)
{
    Reading missing;
    missing.record.mapPath = missing.folder.file("none.2d");
    readMapFile(missing.record, missing.texts, missing.options, missing.sink);
    EXPECT_EQ(missing.messages(), std::vector<std::string>{"Fichier inexistant : " + missing.record.mapPath +
                                                           " (file not found)"});
    Reading noFolder;
    noFolder.record.mapPath = noFolder.folder.file("gone/map.2d");
    readMapFile(noFolder.record, noFolder.texts, noFolder.options, noFolder.sink);
    EXPECT_EQ(noFolder.messages(), std::vector<std::string>{"Fichier inexistant : " + noFolder.record.mapPath +
                                                            " (folder not found)"});
    Reading folder;
    folder.record.mapPath = folder.folder.file("maps.2d");
    // A folder made at the map path, to be read as a file.
    ASSERT_EQ(::mkdir(folder.record.mapPath.c_str(), 0700), 0);
    readMapFile(folder.record, folder.texts, folder.options, folder.sink);
    EXPECT_EQ(folder.messages(), std::vector<std::string>{"Fichier illisible : " + folder.record.mapPath +
                                                          " (is a folder)"});
    EXPECT_EQ(folder.sink.shown[0].title, "Lecture XY.dat");
}

// A read that stops at a value with no count, or at the end of the file, into a map of the same
// size as the last one: the counts before it are the new ones, every cell from it on holds 0.
TEST(BinaryMapFile, FailedReadLeavesNoOldCounts)
{
    BinaryMap first;
    const std::string whole = first.bytes();
    BinaryMap second;
    // The NaN at (2, 2) stops the read. In reading order only (1, 1) to (1, 3) and (2, 1) come
    // before it.
    second.count = [](int x, int y) { return x == 2 && y == 2 ? std::nan("") : 7.0 * x + y; };
    BinaryMap cut;
    cut.count = [](int x, int y) { return 7.0 * x + y; };
    for (auto [bytes, refusal] :
         {std::pair{second.bytes(), std::pair{kDamaged, std::string("comptage non fini en X= 2 Y= 2 (carte 4x3)")}},
          std::pair{cut.bytes().substr(0, whole.size() - 8 * 8),
                    std::pair{kCut, std::string("fin du fichier apr\xE8s 4 comptages sur 12 (carte 4x3)")}}}) {
        Reading r;
        r.run(whole);
        // The first map holds 403 in its last cell, so any old count left behind would show.
        ASSERT_EQ(r.record.map.at(4, 3), 403);
        r.run(bytes);
        EXPECT_EQ(r.messages(), r.refused(refusal.first, refusal.second));
        for (int x = 1; x <= 4; ++x)
            for (int y = 1; y <= 3; ++y)
                EXPECT_EQ(r.record.map.at(x, y), x < 2 || (x == 2 && y < 2) ? 7 * x + y : 0) << x << " " << y;
    }
}

TEST(BinaryMapFile, MarkFoundByByteSums)
{
    BinaryMap file;
    file.nx = 3;
    file.ny = 2;
    std::string bytes = file.bytes();
    // A second mark block whose bytes add up to 303 but which is not 1.0.
    const std::size_t second = 16 + 8 * 2 + 8;
    std::string odd(8, '\0');
    odd[0] = static_cast<char>(200);
    odd[1] = static_cast<char>(103);
    bytes.replace(second, 8, odd);
    Reading r;
    r.run(bytes);
    ASSERT_TRUE(r.sink.shown.empty());
    // The reader still finds the mark, because it compares byte sums rather than the value.
    EXPECT_EQ(r.record.nx(), 3);
}

TEST(BinaryMapFile, RangeRequestsWithTheDisplayedRange)
{
    BinaryMap file;
    file.nx = 128;
    file.ny = 128;
    Reading r;
    // With Option1 cleared, the range boxes ask for a displayed range.
    r.options.Option1 = false;
    r.texts.Text9 = "200";
    r.texts.Text5 = "90";
    r.texts.Text11 = "100";
    r.texts.Text7 = "100";
    r.run(file.bytes());
    ASSERT_EQ(r.sink.shown.size(), 1u);
    EXPECT_EQ(r.sink.shown[0].text,
              "Pb : rang x demand\xE9 :200 sup\xE9rieure au rang max disponible : 128.  On passe en automatique");
    EXPECT_EQ(r.sink.shown[0].title, "");
    EXPECT_EQ(r.sink.shown[0].icon, platform::Icon::None);
    // The X range of 200 is over the 128 available, so both X boxes take 128. The Y boxes, within
    // range, keep what was typed.
    EXPECT_EQ(r.texts.Text9, " 128");
    EXPECT_EQ(r.texts.Text5, " 128");
    EXPECT_EQ(r.texts.Text11, "100");
    EXPECT_EQ(r.texts.Text7, "100");
    EXPECT_EQ(r.texts.Text2.substr(0, 17), "Run 2d title...\r\n");
}

TEST(BinaryMapFile, TitleWithCodeZero)
{
    BinaryMap file;
    file.title = std::string("Titl\0e of map 16", 16);
    Reading r;
    r.run(file.bytes());
    // A code 0 in the title ends what Text2 shows of it.
    EXPECT_EQ(r.texts.Text2.substr(0, 6), "Titl\r\n");
}

TEST(BinaryMapFile, RangeRequestsXBeforeY)
{
    BinaryMap file;
    file.nx = 10;
    file.ny = 20;
    Reading r;
    r.options.Option1 = false;
    r.texts.Text9 = "11";
    r.texts.Text11 = "21abc";
    r.run(file.bytes());
    // The X refusal comes before the Y one; each shows the box text as typed, "21abc" included.
    ASSERT_EQ(r.messages().size(), 2u);
    EXPECT_EQ(r.messages()[0], "Pb : rang x demand\xE9 :11 sup\xE9rieure au rang max disponible : 10.  On passe en automatique");
    EXPECT_EQ(r.messages()[1],
              "Pb : rang y demand\xE9 :21abc sup\xE9rieure au rang max disponible : 20.  On passe en automatique");
    EXPECT_EQ(r.texts.Text7, " 20");
    EXPECT_EQ(r.texts.Text4, "1") << "low boxes untouched";
}

namespace {

// The statistics of a whole map equal those of its cells noted one by one in reading order, the
// values tested before their rounding: a later, smaller value above the rounded maximum moves
// its position, values at most 0.5 never set min > 0.
TEST(BinaryMapFileStatistics, AsTheCellsNotedOneByOne)
{
    // Four maps: values on both sides of 0, values near 0.5, zeros then negatives, and large
    // values that fall along both axes.
    const std::vector<std::function<double(int, int)>> counts{
        [](int x, int y) { return std::fmod(x * 7.3 + y * 1.1, 50.0) - 10.0; },
        [](int x, int y) { return x == 30 && y == 4 ? 2.4 : x > 30 && y == 9 ? 2.3 : (x + y) % 3 == 0 ? 0.4 : 1.6; },
        [](int x, int y) { return x < 20 ? 0.0 : -(x * 3.0 + y); },
        [](int x, int y) { return 1e6 - x * 40.0 - y * 0.5; }};
    for (std::size_t k = 0; k < counts.size(); ++k) {
        BinaryMap file;
        file.nx = 40;
        file.ny = 30;
        file.count = counts[k];
        Reading r;
        r.run(file.bytes());
        ASSERT_TRUE(r.sink.shown.empty()) << k;

        MapRecord expected;
        CellStatistics stats;
        // Builds the expected statistics cell by cell, X outer and Y inner, as the file is read.
        stats.reset(expected);
        for (int x = 1; x <= 40; ++x)
            for (int y = 1; y <= 30; ++y) {
                const double v = file.count(x, y);
                stats.note(expected, x, y, v, *roundToCount(v));
                EXPECT_EQ(r.record.map.at(x, y), *roundToCount(v)) << k;
            }
        EXPECT_EQ(r.record.minCount, expected.minCount) << k;
        EXPECT_EQ(r.record.minPositive, expected.minPositive) << k;
        EXPECT_EQ(r.record.maxCount, expected.maxCount) << k;
        // Text2 ends with the position of the maximum that CellStatistics found.
        const std::string position = "   en  X=" + common::generalText(stats.maxX) + "  et Y=" + common::generalText(stats.maxY);
        EXPECT_EQ(r.texts.Text2.substr(r.texts.Text2.size() - position.size()), position) << k;
    }
}

}  // namespace
