#include "common/file_io.h"
#include "common/param_list.h"

#include "temp_folder.h"

#include "common/number_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

using namespace common;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

TEST(ParamList, ItemsEndAtCommasAndLineEnds)
{
    struct Case {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"3\r\nlocal\r\nbrinmol.par\r\n", {"3", "local", "brinmol.par"}},
        {"3, local ,  a.par,b.par\n", {"3", "local", "a.par", "b.par"}},
        {"  c:\\data\\tv1234.00  \r\n\r\nx\r\n", {"c:\\data\\tv1234.00", "", "x"}},
        {"\"a, b\" , c\r\n", {"a, b", "c"}},
        {"last line without end", {"last line without end"}},
        {"a,\r\nb\r", {"a", "", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitListItems(c.text), c.items) << c.text;
}

TEST(ParamList, NumbersLinesAndTheEndOfTheFile)
{
    ParamListReader reader(std::string("Comment, with comma\r\n 1 \r\n1.5 2.5,3\r\n\r\n  -.5\r\nTrue\r\n"));
    EXPECT_EQ(reader.line(), "Comment, with comma");
    EXPECT_EQ(reader.numberItem(), 1.0);
    EXPECT_EQ(reader.numberItem(), 1.5);
    EXPECT_EQ(reader.numberItem(), 2.5);
    EXPECT_EQ(reader.numberItem(), 3.0);
    EXPECT_EQ(reader.numberItem(), -0.5);   // the blank line before it is skipped
    EXPECT_EQ(reader.item(), "True");
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.failed());
    EXPECT_FALSE(reader.item());
    EXPECT_FALSE(reader.numberItem());
    EXPECT_FALSE(reader.line());
    EXPECT_TRUE(reader.failed());
}

TEST(ParamList, WriterPrintsOneItemPerLineWithCrLf)
{
    ParamListWriter writer;
    writer.text("Comment");
    writer.integer(1);
    writer.integer(-1);
    writer.number(0.5);
    writer.number(2.5f);
    writer.boolean(true);
    writer.boolean(false);
    writer.empty();
    EXPECT_EQ(writer.bytes(), "Comment\r\n 1 \r\n-1 \r\n .5 \r\n 2.5 \r\nTrue\r\nFalse\r\n\r\n");
}

TEST(ParamList, RealsAtTheEdgesOfTheirRangeReadBack)
{
    // Each real is written as its general text; read back, it is finite, and the value itself
    // where `exact`, else within the rounding of its 15 (7) digits. The four doubles nearest the
    // largest one would round at 15 digits to 1.79769313486232E+308, beyond the range of a double:
    // they keep the digits that read back as themselves.
    const double top = std::numeric_limits<double>::max();
    struct Case {
        double value;
        const char* text;
        bool exact;
    } doubles[] = {
        {top, " 1.7976931348623157E+308", true},
        {-top, "-1.7976931348623157E+308", true},
        {std::nextafter(top, 0.0), " 1.7976931348623155E+308", true},
        {-std::nextafter(std::nextafter(top, 0.0), 0.0), "-1.7976931348623153E+308", true},
        {1.7976931348623151e308, " 1.7976931348623151E+308", true},
        {1.797693134862315e308, " 1.79769313486231E+308", false},
        {1.79769313486231e308, " 1.79769313486231E+308", true},
        {-1e308, "-1E+308", true},
        {std::numeric_limits<double>::min(), " 2.2250738585072E-308", false},
        {std::numeric_limits<double>::denorm_min(), " 4.94065645841247E-324", true},
        {-std::numeric_limits<double>::denorm_min(), "-4.94065645841247E-324", true},
        {0.0, " 0", true},
        {0.5, " .5", true},
        {-1.5, "-1.5", true},
        {0.1 + 0.2, " .3", false},
        {123456789012345.0, " 123456789012345", true},
        {1e15, " 1E+15", true},
        {1e-5, " 1E-05", true},
    };
    for (const Case& c : doubles) {
        ParamListWriter writer;
        writer.number(c.value);
        EXPECT_EQ(writer.bytes(), std::string(c.text) + " \r\n") << c.text;
        ParamListReader reader(writer.bytes());
        const std::optional<double> read = reader.numberItem();
        ASSERT_TRUE(read) << c.text;
        EXPECT_TRUE(std::isfinite(*read)) << c.text;
        if (c.exact)
            EXPECT_EQ(*read, c.value) << c.text;
        else
            EXPECT_NEAR(*read, c.value, std::fabs(c.value) * 5e-15) << c.text;
        EXPECT_EQ(*read == 0.0, c.value == 0.0) << c.text;
    }

    const float largest = std::numeric_limits<float>::max();
    struct SingleCase {
        float value;
        const char* text;
        bool exact;
    } singles[] = {
        {largest, " 3.402823E+38", false},
        {-largest, "-3.402823E+38", false},
        {std::nextafter(largest, 0.0f), " 3.402823E+38", false},
        {std::numeric_limits<float>::min(), " 1.175494E-38", false},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45", true},
        {2.5f, " 2.5", true},
        {-0.1f, "-.1", true},
    };
    for (const SingleCase& c : singles) {
        ParamListWriter writer;
        writer.number(c.value);
        EXPECT_EQ(writer.bytes(), std::string(c.text) + " \r\n") << c.text;
        ParamListReader reader(writer.bytes());
        const std::optional<double> read = reader.numberItem();
        ASSERT_TRUE(read) << c.text;
        EXPECT_TRUE(fitsSingle(*read)) << c.text;
        const float single = static_cast<float>(*read);
        if (c.exact)
            EXPECT_EQ(single, c.value) << c.text;
        else
            EXPECT_NEAR(single, c.value, std::fabs(c.value) * 5e-7f) << c.text;
    }

    // Reading stays as it was: a text beyond the range of a double is read as 0.
    ParamListReader beyond(std::string(" 1.79769313486232E+308 \r\n"));
    EXPECT_EQ(beyond.numberItem(), 0.0);
}

TEST(ParamList, SaveReplacesTheFileAndReadsBack)
{
    TempFolder folder;
    std::string path = folder.file("tovrel.par");
    writeFile(path, "old\r\n");
    ParamListWriter writer;
    writer.text("new");
    writer.integer(3);
    std::string error;
    ASSERT_TRUE(writer.save(path, &error)) << error;
    EXPECT_EQ(readFile(path), "new\r\n 3 \r\n");
    auto reader = ParamListReader::open(path);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->item(), "new");
    EXPECT_EQ(reader->numberItem(), 3.0);
}

TEST(ParamList, FailuresLeaveTheOldFileAndReportTheError)
{
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(ParamListReader::open(folder.file("missing.par"), &error));
    EXPECT_EQ(error, "File not found");
    EXPECT_FALSE(ParamListReader::open(folder.file("no/such/folder.par"), &error));
    EXPECT_EQ(error, "Path not found");

    ParamListWriter writer;
    writer.text("new");
    EXPECT_FALSE(writer.save(folder.file("no/such/folder.par"), &error));

    // A folder that cannot be written to keeps the old file whole.
    std::string sub = folder.file("locked");
    ::mkdir(sub.c_str(), 0755);
    writeFile(sub + "/a.par", "old\r\n");
    ::chmod(sub.c_str(), 0555);
    if (::access((sub + "/probe").c_str(), F_OK) != 0 && ::geteuid() != 0) {
        EXPECT_FALSE(writer.save(sub + "/a.par", &error));
        EXPECT_EQ(error, "Permission denied");
        EXPECT_EQ(readFile(sub + "/a.par"), "old\r\n");
    }
    ::chmod(sub.c_str(), 0755);
}

TEST(FileIo, WindowsFormPathsAreMapped)
{
    TempFolder folder;
    testsupport::ScopedEnv drive("SUITE_DRIVE_M", folder.path().c_str());
    ASSERT_TRUE(replaceFile("m:\\curve.00", "abc"));
    std::string bytes;
    ASSERT_TRUE(readWholeFile("M:\\curve.00", bytes));
    EXPECT_EQ(bytes, "abc");
    EXPECT_FALSE(readWholeFile(folder.path(), bytes));
    EXPECT_EQ(bytes, "abc");   // unchanged after a failure
}

TEST(ParamList, LineNumbersBooleansAndSkippedRemainders)
{
    EXPECT_EQ(lineNumbers("  .5000E+00, 2  3.5 comment"), (std::vector<double>{0.5, 2, 3.5, 0}));
    EXPECT_EQ(lineNumbers(""), std::vector<double>{});
    struct Case {
        const char* item;
        std::optional<bool> value;
    } cases[] = {{"True", true}, {"false", false}, {"#TRUE#", true}, {" -1 ", true}, {"0", false}, {"yes", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(parseBooleanItem(c.item), c.value) << c.item;
    ParamListReader reader(std::string("1 2 3 rest\r\n4\r\n"));
    EXPECT_EQ(reader.numberItem(), 1.0);
    reader.skipRestOfLine();
    EXPECT_EQ(reader.numberItem(), 4.0);
    EXPECT_TRUE(reader.atEnd());
}

// Every awkward text, written as a list item or as a whole line between two plain items, reads
// back as the file can hold it, and the item after it still reads back in its place.
TEST(ParamList, AwkwardTextsKeepEveryItemInItsPlace)
{
    struct Case {
        const char* name;
        std::string text;
        std::string asListItem;   // read back by item()
        std::string asLine;       // read back by line()
    } cases[] = {
        {"plain", "c:\\data", "c:\\data", "c:\\data"},
        {"comma", "1,5", "1,5", "1,5"},
        {"blanks around a comma", "  a, b  ", "a, b", "  a, b  "},
        {"quote at the start", "\"1500", "'1500", "\"1500"},
        {"quotes at the start and inside", "\"15\"00", "'15'00", "\"15\"00"},
        {"quote in the middle", "15\"00", "15\"00", "15\"00"},
        {"quote at the end", "1500\"", "1500\"", "1500\""},
        {"quote and comma", "a\"b,c\"", "a'b,c'", "a\"b,c\""},
        {"quoted text with a comma", "\"a,b\"", "'a,b'", "\"a,b\""},
        {"CR", "a\rb", "a b", "a b"},
        {"LF", "a\nb", "a b", "a b"},
        {"CR LF inside quotes", "\"c:\\da\r\nta\"", "'c:\\da  ta'", "\"c:\\da  ta\""},
        {"CR LF at the end", "a\r\n", "a", "a  "},
        {"line end and comma", "\r\na,b", "a,b", "  a,b"},
        {"leading and trailing blanks", "  x  ", "x", "  x  "},
        {"tabs", "\tx\t", "x", "\tx\t"},
        {"blanks only", "   ", "", "   "},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        ParamListWriter writer;
        writer.text("first");
        writer.listText(c.text);
        writer.lineText(c.text);
        writer.text("next");
        ParamListReader reader(writer.bytes());
        EXPECT_EQ(reader.item(), "first") << c.name;
        EXPECT_EQ(reader.item(), c.asListItem) << c.name;
        EXPECT_EQ(reader.line(), c.asLine) << c.name;
        EXPECT_EQ(reader.item(), "next") << c.name;
        EXPECT_TRUE(reader.atEnd()) << c.name;
        // What was read back is written and read back unchanged.
        ParamListWriter again;
        again.listText(c.asListItem);
        again.text("next");
        ParamListReader second(again.bytes());
        EXPECT_EQ(second.item(), c.asListItem) << c.name;
        EXPECT_EQ(second.item(), "next") << c.name;
    }
}
