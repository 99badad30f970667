// The record of the files read in this run: which readers note a file, and how a file is known
// again under another name, after it is replaced or moved, and once it is the program's own output.
#include "common/files_read.h"

#include "common/binary1d.h"
#include "common/curve_file.h"
#include "common/file_io.h"
#include "common/nexus_run.h"
#include "common/param_list.h"
#include "common/raw_count_file.h"
#include "common/tab_table.h"
#include "nexus_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

using testsupport::TempFolder;
using testsupport::writeFile;

struct ReaderCase {
    const char* reader;
    std::function<void(const std::string&)> write, read;
};

void writeCurve(const std::string& path) { writeFile(path, "title\r\n 1.0 2.0 0.1\r\n"); }

struct AnyTable {
    std::string message;
};
AnyTable noTable(const std::string&, const std::string&) { return {}; }

class EveryReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(EveryReader, NotesTheFileItOpened)
{
    TempFolder folder;
    const std::string path = folder.file("input"), other = folder.file("other");
    GetParam().write(path);
    GetParam().write(other);
    EXPECT_FALSE(common::readInThisRun(path));
    GetParam().read(path);
    EXPECT_TRUE(common::readInThisRun(path)) << GetParam().reader;
    EXPECT_FALSE(common::readInThisRun(other)) << GetParam().reader;
}

INSTANTIATE_TEST_SUITE_P(
    Readers, EveryReader,
    ::testing::Values(
        ReaderCase{"readWholeFile", writeCurve,
                   [](const std::string& p) { std::string b; common::readWholeFile(p, b); }},
        ReaderCase{"curve file", writeCurve,
                   [](const std::string& p) { common::CurveData c; common::readCurveFileItems(p, c, 100); }},
        ReaderCase{"binary 1-D", writeCurve,
                   [](const std::string& p) { common::CurveData c; common::readBinary1DFile(p, c); }},
        ReaderCase{"raw count file", writeCurve,
                   [](const std::string& p) { common::RawCountFile f; common::readRawCountFile(p, f); }},
        ReaderCase{"tab table", writeCurve, [](const std::string& p) { common::readTableFile(p, noTable); }},
        ReaderCase{"parameter list", writeCurve, [](const std::string& p) { common::ParamListReader::open(p); }},
        ReaderCase{"NeXus run", [](const std::string& p) { testfixture::writeRun(p, {}); },
                   [](const std::string& p) { common::NexusFile::open(p); }}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) {
        std::string name;
        for (const char* c = info.param.reader; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

TEST(FilesRead, AMissingFileIsNotNoted)
{
    TempFolder folder;
    std::string bytes;
    EXPECT_FALSE(common::readWholeFile(folder.file("none.dat"), bytes));
    writeFile(folder.file("none.dat"), "made later");
    EXPECT_FALSE(common::readInThisRun(folder.file("none.dat")));
}

// Each case reads "data.dat" and then asks about a name.
struct NameCase {
    const char* what;
    std::function<std::string(const TempFolder&)> after;  // changes the folder, gives the name asked
    bool read;
};

class KnownAgain : public ::testing::TestWithParam<NameCase> {};

TEST_P(KnownAgain, UnderAnotherNameOrAfterAChange)
{
    TempFolder folder;
    writeFile(folder.file("data.dat"), "measured\r\n");
    std::string bytes;
    ASSERT_TRUE(common::readWholeFile(folder.file("data.dat"), bytes));
    EXPECT_EQ(common::readInThisRun(GetParam().after(folder)), GetParam().read) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Names, KnownAgain,
    ::testing::Values(
        NameCase{"the same name", [](const TempFolder& f) { return f.file("data.dat"); }, true},
        NameCase{"dot and dot-dot", [](const TempFolder& f) { return f.path() + "/./sub/../data.dat"; }, true},
        NameCase{"another letter case", [](const TempFolder& f) { return f.file("DATA.DAT"); }, true},
        NameCase{"a link to it",
                 [](const TempFolder& f) {
                     std::filesystem::create_symlink(f.file("data.dat"), f.file("link.dat"));
                     return f.file("link.dat");
                 },
                 true},
        NameCase{"a second (hard) name",
                 [](const TempFolder& f) {
                     std::filesystem::create_hard_link(f.file("data.dat"), f.file("second.dat"));
                     return f.file("second.dat");
                 },
                 true},
        NameCase{"replaced by a new file",
                 [](const TempFolder& f) {
                     common::replaceFile(f.file("data.dat"), "other\r\n");
                     return f.file("data.dat");
                 },
                 true},
        NameCase{"moved away",
                 [](const TempFolder& f) {
                     std::filesystem::rename(f.file("data.dat"), f.file("moved.dat"));
                     return f.file("moved.dat");
                 },
                 true},
        NameCase{"deleted", [](const TempFolder& f) {
                     std::filesystem::remove(f.file("data.dat"));
                     return f.file("data.dat");
                 },
                 true},
        NameCase{"another file", [](const TempFolder& f) {
                     writeFile(f.file("result.dat"), "x");
                     return f.file("result.dat");
                 },
                 false},
        NameCase{"forgotten (a new run)", [](const TempFolder& f) {
                     common::forgetFilesRead();
                     return f.file("data.dat");
                 },
                 false}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return "case" + std::to_string(info.index); });

TEST(FilesRead, TheProgramsOwnOutputReadBackStaysItsOutput)
{
    TempFolder folder;
    const std::string result = folder.file("result.dat");
    common::noteOwnOutput(result);
    writeFile(result, "simulated\r\n");
    std::string bytes;
    ASSERT_TRUE(common::readWholeFile(result, bytes));
    EXPECT_FALSE(common::readInThisRun(result));
    EXPECT_TRUE(common::ownOutputOfThisRun(result));
    common::forgetFilesRead();
    EXPECT_FALSE(common::ownOutputOfThisRun(result));
    ASSERT_TRUE(common::readWholeFile(result, bytes));
    EXPECT_TRUE(common::readInThisRun(result));
}

}  // namespace
