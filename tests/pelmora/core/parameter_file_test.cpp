// pelmora.par: the 21 items read and written, the start stopped by a missing or short file.
#include "pelmora/core/parameter_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using pelmora::MainTexts;
using pelmora::MapRecord;

// The 21 items as the writer puts them out, each ended by CR LF. The first six main-window texts
// are bare. The seven acquisition numbers are padded with one blank on each side. Then come the
// data folder, the file name and the save folder, bare. Last are delay, channel width, distance,
// memory offset and shift choice, padded. So the first " 1000 " is the time-out (item 7) and the
// first " 128 " is points in X (item 11).
const std::string kCanonical =
    "1\r\n128\r\n1\r\n128\r\n0\r\n1000\r\n"
    " 1000 \r\n 13 \r\n 0 \r\n 13 \r\n 128 \r\n 128 \r\n 6 \r\n"
    "d:\\data\r\nxy1234.dat\r\nd:\\data\\cuts\r\n"
    " 1347 \r\n 220 \r\n 6.2 \r\n 0 \r\n 2 \r\n";

// Reading a loose layout and writing it back must give exactly kCanonical, so the writer's layout
// does not depend on how the file was typed.
TEST(ParameterFile, ReadThenWriteGivesTheCanonicalBytes)
{
    // Blanks, commas and LF line ends are taken as the list form reads them.
    std::string loose =
        "1,128\n1\n128\n0\n1000\n1000,13,0\n  13  \n128\n128\n6\n"
        "d:\\data\nxy1234.dat\nd:\\data\\cuts\n1347, 220, 6.2\n0\n2.4\n";
    MapRecord record;
    MainTexts texts;
    ASSERT_TRUE(pelmora::parseParameterFile(loose, record, texts));
    // Item 7 in the loose text is "1000" from the line "1000,13,0", which is why the time-out
    // reads as 1000.
    EXPECT_EQ(pelmora::parameterFileText(record, texts), kCanonical);
    EXPECT_EQ(record.acquisition.timeout, 1000);
    EXPECT_EQ(record.acquisition.shiftChoice, 2);
    EXPECT_FLOAT_EQ(record.tof.distance, 6.2f);
    EXPECT_EQ(record.saveFolder, "d:\\data\\cuts");

    // Reading kCanonical and writing it again must give the same bytes, so a start followed by an
    // exit leaves the file unchanged.
    MapRecord again;
    MainTexts againTexts;
    ASSERT_TRUE(pelmora::parseParameterFile(kCanonical, again, againTexts));
    EXPECT_EQ(pelmora::parameterFileText(again, againTexts), kCanonical);
}

TEST(ParameterFile, ATextWithACommaIsQuotedAndReadsBack)
{
    MapRecord record;
    MainTexts texts;
    ASSERT_TRUE(pelmora::parseParameterFile(kCanonical, record, texts));
    // A comma would split the item in two when read, so the writer must put this folder in double
    // quotes on its own line; the file name that follows stays unquoted.
    record.dataFolder = "d:\\runs, march";
    std::string text = pelmora::parameterFileText(record, texts);
    EXPECT_NE(text.find("\r\n\"d:\\runs, march\"\r\nxy1234.dat\r\n"), std::string::npos);
    MapRecord back;
    MainTexts backTexts;
    ASSERT_TRUE(pelmora::parseParameterFile(text, back, backTexts));
    EXPECT_EQ(back.dataFolder, "d:\\runs, march");
    EXPECT_EQ(back.dataFileName, "xy1234.dat");
    // Writing the read-back record again gives the same bytes, quotes included.
    EXPECT_EQ(pelmora::parameterFileText(back, backTexts), text);
}

// Texts with double quotes: every item still reads back in its place, so the next start reads
// the whole file. A quote that the item syntax cannot hold (at the start of a text, or in a text
// that is quoted for its comma) is written as an apostrophe.
TEST(ParameterFile, TextsWithDoubleQuotesKeepEveryItemInItsPlace)
{
    // typed is what is put into the record; readBack is what a new read must find after writing.
    const struct {
        const char* typed;
        const char* readBack;
    } cases[] = {
        {"5\"", "5\""},          // inside a text: kept
        {"\"5", "'5"},            // at the start: would open a quoted item
        {"\"5\"", "'5'"},
        {"a\"b,c", "a'b,c"},      // quoted for its comma: a quote would end it
        {"  \"x", "'x"},          // blanks before an item are not kept
    };
    for (const auto& c : cases) {
        MapRecord record;
        MainTexts texts;
        ASSERT_TRUE(pelmora::parseParameterFile(kCanonical, record, texts));
        // The same text goes into a main-window text (item 5) and into the save folder (item 16),
        // so both kinds of text item are checked.
        texts.Text12 = c.typed;
        record.saveFolder = c.typed;
        MapRecord back;
        MainTexts backTexts;
        ASSERT_TRUE(pelmora::parseParameterFile(pelmora::parameterFileText(record, texts), back, backTexts)) << c.typed;
        EXPECT_EQ(backTexts.Text12, c.readBack) << c.typed;
        // Text13 (item 6) and the delay (item 17) follow the edited items; they show that the
        // quote shifted no later item.
        EXPECT_EQ(backTexts.Text13, texts.Text13) << c.typed;
        EXPECT_EQ(back.saveFolder, c.readBack) << c.typed;
        EXPECT_EQ(back.tof.delay, record.tof.delay) << c.typed;
    }
}

// Every text item written with an awkward character reads back as the file can hold it, and
// every item after it, text or number, reads back in its place.
TEST(ParameterFile, AwkwardTextsReadBackWithEveryLaterItemInPlace)
{
    // Each case pairs an awkward text with what the file can hold. CR and LF each become one
    // blank, a leading quote becomes an apostrophe, and the surrounding blanks are dropped.
    const struct {
        const char* name;
        std::string text;
        std::string readBack;
    } cases[] = {
        {"comma", "d:\\runs, march", "d:\\runs, march"},
        {"quote at the start", "\"1500", "'1500"},
        {"quote in the middle", "15\"00", "15\"00"},
        {"quote at the end", "1500\"", "1500\""},
        {"CR", "c:\\da\rta", "c:\\da ta"},
        {"LF", "c:\\da\nta", "c:\\da ta"},
        {"quoted CR LF", "\"c:\\da\r\nta\"", "'c:\\da  ta'"},
        {"leading and trailing blanks", "  x  ", "x"},
    };
    MapRecord base;
    MainTexts baseTexts;
    ASSERT_TRUE(pelmora::parseParameterFile(kCanonical, base, baseTexts));
    // A negative memory offset placed after all the texts shows that signed numbers still read in
    // place after a text that was rewritten.
    base.acquisition.memoryOffset = -7;
    for (const auto& c : cases) {
        // One text item at a time, each of the nine in turn.
        for (int slot = 0; slot < 9; ++slot) {
            MapRecord record = base;
            MainTexts texts = baseTexts;
            // The nine text items in their file order: items 1–6 are main-window texts and items
            // 14–16 are the folder, file name and save folder.
            std::string* items[] = {&texts.Text4, &texts.Text5, &texts.Text6, &texts.Text7, &texts.Text12,
                                    &texts.Text13, &record.dataFolder, &record.dataFileName, &record.saveFolder};
            *items[slot] = c.text;
            MapRecord back;
            MainTexts backTexts;
            ASSERT_TRUE(pelmora::parseParameterFile(pelmora::parameterFileText(record, texts), back, backTexts))
                << c.name << " in item " << slot + 1;
            // These pointers alias texts and record, so the next line overwrites the typed text
            // with readBack. From then on, parameterFileText(record, texts) writes what the file
            // should hold.
            std::string* expected[] = {&texts.Text4, &texts.Text5, &texts.Text6, &texts.Text7, &texts.Text12,
                                       &texts.Text13, &record.dataFolder, &record.dataFileName, &record.saveFolder};
            *expected[slot] = c.readBack;
            // The read-back record must write the same bytes as the record holding the expected
            // texts, so nothing else in the file moved.
            EXPECT_EQ(pelmora::parameterFileText(back, backTexts), pelmora::parameterFileText(record, texts))
                << c.name << " in item " << slot + 1;
            const std::string* got[] = {&backTexts.Text4, &backTexts.Text5, &backTexts.Text6,
                                        &backTexts.Text7, &backTexts.Text12, &backTexts.Text13,
                                        &back.dataFolder, &back.dataFileName, &back.saveFolder};
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(*got[i], *expected[i]) << c.name << " in item " << slot + 1 << ", item " << i + 1;
            // The numbers before and after the text items are checked here. Time-out and DMA
            // address come before the texts; delay, channel width, distance, memory offset and
            // shift choice come after.
            EXPECT_EQ(back.acquisition.timeout, 1000) << c.name;
            EXPECT_EQ(back.acquisition.dmaAddress, 6) << c.name;
            EXPECT_EQ(back.tof.delay, 1347.0f) << c.name;
            EXPECT_EQ(back.tof.channelWidth, 220.0f) << c.name;
            EXPECT_EQ(back.tof.distance, 6.2f) << c.name;
            EXPECT_EQ(back.acquisition.memoryOffset, -7) << c.name;
            EXPECT_EQ(back.acquisition.shiftChoice, 2) << c.name;
        }
    }
}

// One bad file per case: its name for the failure output and its bytes.
struct BadFile {
    const char* name;
    std::string bytes;
};

// Each bad file must make the read fail without storing anything, so a partly read file never
// changes the record.
TEST(ParameterFile, AShortFileOrANumberOutside16BitsChangesNothing)
{
    // Cutting before the last " 2 \r\n" leaves 20 items, one short of the 21 that are needed.
    std::string twenty = kCanonical.substr(0, kCanonical.rfind(" 2 \r\n"));
    std::string bigShort = kCanonical;
    // 32768 is one above the largest 16-bit signed number, so the time-out is refused.
    bigShort.replace(bigShort.find(" 1000 "), 6, " 32768 ");
    std::string bigReal = kCanonical;
    // 1E+39 is beyond the largest single-precision float, so the delay is refused.
    bigReal.replace(bigReal.find(" 1347 "), 6, " 1E+39 ");
    // Replaces the first occurrence of item in kCanonical; the items chosen occur once or appear
    // first where they are meant.
    auto replaced = [](const char* item, const char* by) {
        std::string bytes = kCanonical;
        bytes.replace(bytes.find(item), std::string(item).size(), by);
        return bytes;
    };
    for (const BadFile& bad : {BadFile{"empty", ""}, BadFile{"twenty items", twenty},
                               BadFile{"time-out 32768", bigShort}, BadFile{"delay 1E+39", bigReal},
                               BadFile{"time-out abc", replaced(" 1000 ", "abc")},
                               BadFile{"time-out 12abc", replaced(" 1000 ", "12abc")},
                               BadFile{"shift choice x", replaced(" 2 \r\n", "x\r\n")},
                               BadFile{"delay abc", replaced(" 1347 ", "abc")},
                               BadFile{"empty distance", replaced(" 6.2 ", "\"\"")}}) {
        // The record and texts are preset with values a read would change. If they survive, the
        // failing read stored nothing.
        MapRecord record;
        record.dataFolder = "kept";
        MainTexts texts;
        texts.Text5 = "64";
        EXPECT_FALSE(pelmora::parseParameterFile(bad.bytes, record, texts)) << bad.name;
        EXPECT_EQ(record.dataFolder, "kept") << bad.name;
        EXPECT_EQ(texts.Text5, "64") << bad.name;
        // The time-out keeps the record's default 0 instead of any value read before the fault.
        EXPECT_EQ(record.acquisition.timeout, 0) << bad.name;
    }
    // -32768 and 32767 are whole 16-bit numbers.
    std::string edges = kCanonical;
    // "-32768 " is one character longer than " 1000 ", so the item has no leading blank; that must
    // still read.
    edges.replace(edges.find(" 1000 "), 6, "-32768 ");
    edges.replace(edges.find(" 128 "), 5, " 32767 ");
    MapRecord record;
    MainTexts texts;
    ASSERT_TRUE(pelmora::parseParameterFile(edges, record, texts));
    EXPECT_EQ(record.acquisition.timeout, -32768);
    EXPECT_EQ(record.acquisition.pointsX, 32767);
}

// The working folder path is padded with 'w' to 40 characters, and both load and save must use it
// whole.
TEST(ParameterFile, LoadFromAFortyCharacterFolderKeepsItWhole)
{
    testsupport::TempFolder temp;
    std::string folder = temp.path() + "/";
    while (folder.size() < 40)
        folder += "w";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    testsupport::writeFile(folder + "/pelmora.par", kCanonical);

    MapRecord record;
    MainTexts texts;
    // An empty optional means the load succeeded; on failure it holds the message.
    EXPECT_EQ(pelmora::loadParameterFile(folder, record, texts), std::nullopt);
    EXPECT_EQ(record.workingFolder, folder);
    EXPECT_EQ(record.dataFileName, "xy1234.dat");

    // Saving writes into record.workingFolder, which the load set. A delay of 0.5 must be written
    // as " .5 ", with no leading zero, and be followed by the channel width.
    record.tof.delay = 0.5f;
    EXPECT_EQ(pelmora::saveParameterFile(record, texts), std::nullopt);
    std::string written = testsupport::readFile(folder + "/pelmora.par");
    EXPECT_NE(written.find("\r\n .5 \r\n 220 \r\n"), std::string::npos);
}

TEST(ParameterFile, AMissingFileStopsTheStartWithItsPath)
{
    testsupport::TempFolder temp;
    MapRecord record;
    MainTexts texts;
    // With no pelmora.par in the folder, the load returns the message that stops the start.
    auto message = pelmora::loadParameterFile(temp.path(), record, texts);
    ASSERT_TRUE(message);
    // The message names the full path, folder and file name.
    EXPECT_EQ(*message, "Fichier pelmora.par absent ou incomplet : " + temp.path() + "/pelmora.par");
    EXPECT_STREQ(pelmora::kParameterFileTitle, "Attention");
}

TEST(ParameterFile, AFailedWriteAtExitIsReportedAndKeepsTheOldFile)
{
    testsupport::TempFolder temp;
    MapRecord record;
    MainTexts texts;
    // The working folder does not exist, so the file cannot be opened for writing.
    record.workingFolder = temp.path() + "/missing";
    auto message = pelmora::saveParameterFile(record, texts);
    ASSERT_TRUE(message);
    // rfind(…, 0) == 0 checks that the message starts with this text and path; anything after it
    // is left free.
    EXPECT_EQ(message->rfind("Fichier pelmora.par non \xE9" "crit : " + temp.path() + "/missing/pelmora.par", 0), 0u);
}

}  // namespace
