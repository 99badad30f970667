#include "joining/join_parameter_file.h"
#include "joining/spectrum_slots.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace darnoch;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

JoinSettings twoSpectra()
{
    JoinSettings s;
    s.outputAngle = "1.0";
    s.saveInK = false;
    s.count = 2;
    s.spectra[1] = {"c:\\data\\tv1234.01", "0.01", "0.05", "20", "1.0", "0.0", 0};
    s.spectra[2] = {" c:\\data\\a,b.02", " .02", "0.1", "1", "2.5", "-0.001", 1};
    return s;
}

}  // namespace

TEST(JoinParameterFile, ByteForByteAndReadBack)
{
    TempFolder folder;
    const std::string path = folder.file("darnoch.par");
    ASSERT_TRUE(writeJoinParameterFile(path, twoSpectra(), nullptr));
    EXPECT_EQ(readFile(path), "1.0\r\n 0 \r\n 2 \r\n"
                              "c:\\data\\tv1234.01\r\n0.01\r\n0.05\r\n20\r\n1.0\r\n0.0\r\n 0 \r\n"
                              " c:\\data\\a,b.02\r\n .02\r\n0.1\r\n1\r\n2.5\r\n-0.001\r\n 1 \r\n");
    JoinSettings read;
    EXPECT_EQ(readJoinParameterFile(path, read, nullptr), JoinFileRead::Complete);
    EXPECT_EQ(read.outputAngle, "1.0");
    EXPECT_FALSE(read.saveInK);
    EXPECT_EQ(read.count, 2);
    EXPECT_EQ(read.spectra, twoSpectra().spectra) << "a comma in a name stays, texts as typed";

    std::string message;
    EXPECT_FALSE(writeJoinParameterFile(folder.file("none/darnoch.par"), twoSpectra(), &message));
    EXPECT_EQ(message, "Path not found: " + folder.file("none/darnoch.par") + " (folder not found)");
}

// Every text item written with each awkward character reads back as the file can hold it, and
// every item after it reads back in its place.
TEST(JoinParameterFile, AwkwardTextsReadBackWithEveryLaterItemInPlace)
{
    const struct {
        const char* name;
        std::string text;
        std::string readBack;
    } cases[] = {
        {"comma", "a,b", "a,b"},
        {"quote at the start", "\"1.5", "\"1.5"},
        {"quote in the middle", "1\"5", "1\"5"},
        {"quote at the end", "1.5\"", "1.5\""},
        {"quoted comma", "\"a,b\"", "\"a,b\""},
        {"CR", "a\rb", "a b"},
        {"LF", "a\nb", "a b"},
        {"CR LF", "\"c:\\da\r\nta\"", "\"c:\\da  ta\""},
        {"leading and trailing blanks", "  x  ", "  x  "},
    };
    TempFolder folder;
    const std::string path = folder.file("darnoch.par");
    for (const auto& c : cases) {
        // The output angle, then each of the six texts of the first spectrum.
        for (int item = 0; item < 7; ++item) {
            JoinSettings s = twoSpectra();
            SpectrumSlot& slot = s.spectra[1];
            std::string* texts[] = {&s.outputAngle, &slot.file, &slot.kmin, &slot.kmax,
                                    &slot.normalisation, &slot.angle, &slot.kshift};
            *texts[item] = c.text;
            ASSERT_TRUE(writeJoinParameterFile(path, s, nullptr));
            JoinSettings read;
            ASSERT_EQ(readJoinParameterFile(path, read, nullptr), JoinFileRead::Complete) << c.name << ", item " << item;
            *texts[item] = c.readBack;
            EXPECT_EQ(read.outputAngle, s.outputAngle) << c.name;
            EXPECT_EQ(read.saveInK, s.saveInK) << c.name;
            EXPECT_EQ(read.count, 2) << c.name;
            EXPECT_EQ(read.spectra, s.spectra) << c.name << ", item " << item;
        }
    }
}

TEST(JoinParameterFile, MissingShortAndDamagedFiles)
{
    TempFolder folder;
    const std::string path = folder.file("darnoch.par");
    JoinSettings s;
    EXPECT_EQ(readJoinParameterFile(path, s, nullptr), JoinFileRead::Missing);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.outputAngle, "1.0");
    EXPECT_TRUE(s.saveInK);

    // The file ends inside slot 2: the count and what was read stay.
    writeFile(path, "2.5\r\n 1 \r\n 3 \r\nf1\r\n0.01\r\n0.05\r\n20\r\n1.0\r\n0.0\r\n 1 \r\nf2\r\n0.2\r\n");
    EXPECT_EQ(readJoinParameterFile(path, s, nullptr), JoinFileRead::Partial);
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.outputAngle, "2.5");
    EXPECT_EQ(s.spectra[1].fileInK, 1);
    EXPECT_EQ(s.spectra[2].file, "f2");
    EXPECT_EQ(s.spectra[2].kmin, "0.2");
    EXPECT_EQ(s.spectra[2].kmax, "");

    for (const char* count : {" 12 ", "-1"}) {
        JoinSettings d;
        std::string message;
        writeFile(path, std::string("1.0\r\n 1 \r\n") + count + "\r\nf1\r\n");
        EXPECT_EQ(readJoinParameterFile(path, d, &message), JoinFileRead::Damaged);
        EXPECT_EQ(d.count, 0);
        EXPECT_EQ(message.substr(0, path.size() + 2), path + ": ") << message;
    }
}

TEST(SpectrumSlots, RingAppendAndDelete)
{
    SlotBook book;
    book.settings.count = 3;
    for (int i = 1; i <= 3; ++i) book.slot(i).file = "f" + std::to_string(i);
    book.current = 0;
    EXPECT_EQ(book.showNext(), 1);
    std::vector<int> ring;
    for (int k = 0; k < 4; ++k) ring.push_back(book.showNext());
    EXPECT_EQ(ring, (std::vector<int>{2, 3, 1, 2}));

    // "+ 1" on slot 2 of 3: slot 4 is a copy of the boxes and is shown next.
    SpectrumSlot boxes = book.slot(2);
    ASSERT_TRUE(book.append(boxes));
    EXPECT_EQ(book.showNext(), 4);
    EXPECT_EQ(book.slot(4).file, "f2");

    // Delete slot 2 of 4: spectra 3 and 4 move down, the new slot 2 is shown.
    book.current = 2;
    ASSERT_TRUE(book.removeShown());
    EXPECT_EQ(book.count(), 3);
    EXPECT_EQ(book.showNext(), 2);
    EXPECT_EQ(book.slot(2).file, "f3");
    EXPECT_EQ(book.slot(3).file, "f2");
    // Delete the last slot: the new last one is shown.
    book.current = 3;
    ASSERT_TRUE(book.removeShown());
    EXPECT_EQ(book.showNext(), 2);
    // At two (and below) nothing is removed.
    EXPECT_FALSE(book.removeShown());
    EXPECT_EQ(book.count(), 2);
    book.settings.count = 1;
    EXPECT_FALSE(book.removeShown());
    // Nine is the most.
    book.settings.count = 9;
    EXPECT_FALSE(book.append(boxes));
    EXPECT_EQ(book.count(), 9);
}
