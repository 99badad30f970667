#include "common/file_io.h"
#include "common/param_list.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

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
