// Reading one data file of a beam: raw count files and NeXus runs.
#include "reduction/data_file.h"

#include "common/raw_count_file.h"
#include "reduction_fixture.h"

#include <gtest/gtest.h>

using namespace reduction;
using testfixture::Context;
using testfixture::RawSpec;

namespace {

// Gives 3, 6, ..., 3n, so entry i of a count table read from it is 3i; for example, ramp(256) ends
// with 768.
std::vector<std::uint16_t> ramp(int n)
{
    std::vector<std::uint16_t> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(static_cast<std::uint16_t>(i * 3));
    return v;
}

// channels is the text of the header's channel field, records is the number of data records
// written after the header, and expectedCount 0 means the read is refused with the warning below.
struct RawCase {
    const char* label;
    std::string channels;
    int records;
    int expectedCount;   // 0: "Error while reading "
};

// Lets gtest print a failing case by its label rather than as raw bytes.
void PrintTo(const RawCase& c, std::ostream* out) { *out << c.label; }

class RawChannels : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawChannels, ReadsAsTheChannelCountNeeds)
{
    const RawCase& c = GetParam();
    testsupport::TempFolder folder;
    RawSpec spec;
    spec.channels = c.channels;
    spec.records = c.records;
    // Always 256 counts, so whether a case reads depends only on the channel field and on how many
    // records follow the header.
    spec.counts = ramp(256);
    std::string name = folder.file("tv01234.dat");
    testfixture::writeRaw(name, spec);
    Context t;
    ReadDataFile(t.ctx, name);
    EXPECT_EQ(t.record.FileChannelCount, c.expectedCount);
    if (c.expectedCount == 0) {
        EXPECT_EQ(t.boxTexts(), std::vector<std::string>{"Error while reading " + name});
        EXPECT_EQ(t.view.boxes[0].title, "Warning");
        EXPECT_EQ(t.view.boxes[0].icon, BoxIcon::Exclamation);
    } else {
        EXPECT_TRUE(t.view.boxes.empty());
        // FileCounts is indexed from 1: index 1 holds the first count (3) and index expectedCount
        // holds 3*expectedCount, for example 387 for 129 channels.
        EXPECT_EQ(t.record.FileCounts[1], 3.0f);
        EXPECT_EQ(t.record.FileCounts[c.expectedCount], 3.0f * c.expectedCount);
        EXPECT_EQ(t.record.FileHeader, testfixture::rawHeaderText(spec));
    }
}

// The cases show that 128 channels fit in one record while 129 need a second one. Fields of 000,
// 300, a negative number, blanks or letters are all refused. A header with no records is refused
// even for a valid count of 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawChannels,
    ::testing::Values(RawCase{"c128_two_records", "128", 1, 128}, RawCase{"c129_three_records", "129", 2, 129},
                      RawCase{"c129_two_records", "129", 1, 0}, RawCase{"c256", "256", 2, 256},
                      RawCase{"c000", "000", 2, 0}, RawCase{"c300", "300", 2, 0}, RawCase{"minus5", "-5 ", 2, 0},
                      RawCase{"blanks", "   ", 2, 0}, RawCase{"text", "abc", 2, 0},
                      RawCase{"header_only", "007", 0, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// A 256-byte record holding two channels: 0x12 0x34 reads as 4660 (high byte first), and 0xFF 0xFF
// reads as 65535, not -1. The 252 zero bytes fill out the record.
TEST(ReadDataFile, BytesAreUnsignedHighFirst)
{
    testsupport::TempFolder folder;
    std::string bytes = testfixture::rawHeaderText(RawSpec{.channels = "002", .counts = {}});
    bytes += std::string("\x12\x34\xFF\xFF", 4) + std::string(252, '\0');
    std::string name = folder.file("a.dat");
    testsupport::writeFile(name, bytes);
    Context t;
    ReadDataFile(t.ctx, name);
    ASSERT_EQ(t.record.FileChannelCount, 2);
    EXPECT_EQ(t.record.FileCounts[1], 4660.0f);
    EXPECT_EQ(t.record.FileCounts[2], 65535.0f);
}

TEST(ReadDataFile, ChannelWidthOfTheWindowIsCheckedNotChanged)
{
    struct Case {
        std::string width;
        bool label;
    };
    // The window says 64. "00064" and "64.0 " count as equal to it, and only "00032" raises the
    // mismatch label. In every case the window's width and the width box are left as they were.
    for (const Case& c : {Case{"00064", false}, Case{"00032", true}, Case{"64.0 ", false}}) {
        testsupport::TempFolder folder;
        std::string name = folder.file("w.dat");
        testfixture::writeRaw(name, RawSpec{.width = c.width, .channels = "010", .counts = ramp(10)});
        Context t;
        t.controls.ChannelWidth = "64";
        ReadDataFile(t.ctx, name);
        EXPECT_EQ(t.view.channelWidthLabel, c.label) << c.width;
        EXPECT_EQ(t.controls.ChannelWidth, "64");
        EXPECT_TRUE(t.view.channelWidth.empty());
        EXPECT_EQ(t.record.FileChannelCount, 10);
    }
}

TEST(ReadDataFile, MismatchShownBeforeABadChannelCount)
{
    testsupport::TempFolder folder;
    std::string name = folder.file("w.dat");
    testfixture::writeRaw(name, RawSpec{.width = "00032", .channels = "000", .counts = {}});
    Context t;
    ReadDataFile(t.ctx, name);
    // Label14 is the mismatch label. Its event comes before the error box, so the width check runs
    // even though the channel count of 000 then fails.
    EXPECT_EQ(t.view.events, (std::vector<std::string>{"Label14", "box:Error while reading " + name}));
}

TEST(ReadDataFile, MissingFileGivesOneOpeningWarning)
{
    testsupport::TempFolder folder;
    Context t;
    ReadDataFile(t.ctx, folder.file("none.dat"));
    // The message for a missing file names the path and adds " (file not found)"; an empty name
    // gives the bare prefix.
    EXPECT_EQ(t.boxTexts(), std::vector<std::string>{"Error at opening " + folder.file("none.dat") + " (file not found)"});
    EXPECT_EQ(t.record.FileChannelCount, 0);
    Context empty;
    ReadDataFile(empty.ctx, "");
    EXPECT_EQ(empty.boxTexts(), std::vector<std::string>{"Error at opening "});
}

TEST(ReadDataFile, RawFileWithRowSuffixOrNexusLikeNameIsRaw)
{
    testsupport::TempFolder folder;
    // None of these names ends in .nxs: ".nxs.dat" ends in .dat and ".nexus" is not .nxs. Each is
    // read as a raw file. The ";2" row suffix is dropped before opening and selects nothing for
    // raw data.
    for (std::string file : {"r.dat", "a.nxs.dat", "b.nexus"}) {
        std::string name = folder.file(file);
        testfixture::writeRaw(name, RawSpec{.channels = "004", .counts = ramp(4)});
        Context t;
        ReadDataFile(t.ctx, name + ";2");
        EXPECT_EQ(t.record.FileChannelCount, 4) << file;
        EXPECT_TRUE(t.view.boxes.empty()) << file;
    }
}

TEST(ReadDataFile, NameAsTypedIsOpenedFirstThenLowerCase)
{
    testsupport::TempFolder folder;
    testfixture::writeRaw(folder.file("TV01234.DAT"), RawSpec{.channels = "004", .counts = ramp(4)});
    Context t;
    // The first argument is the lower-case name and the second the name as typed. Only the typed
    // upper-case file exists, so the typed name is the one opened.
    ReadDataFile(t.ctx, folder.file("tv01234.dat"), folder.file("TV01234.DAT"));
    EXPECT_EQ(t.record.FileChannelCount, 4);
    testfixture::writeRaw(folder.file("tv00007.dat"), RawSpec{.channels = "005", .counts = ramp(5)});
    // Here only the lower-case file exists, so the read falls back to it. When neither exists, the
    // message names the lower-case path.
    ReadDataFile(t.ctx, folder.file("tv00007.dat"), folder.file("TV00007.DAT"));
    EXPECT_EQ(t.record.FileChannelCount, 5);
    ReadDataFile(t.ctx, folder.file("tv00008.dat"), folder.file("TV00008.DAT"));
    EXPECT_EQ(t.boxTexts(), std::vector<std::string>{"Error at opening " + folder.file("tv00008.dat") + " (file not found)"});
}

// ---------------------------------------------------------------------------------------------
// NeXus runs
// ---------------------------------------------------------------------------------------------

TEST(ReadDataFile, NexusRowSuffixSelectsTheRow)
{
    testsupport::TempFolder folder;
    testfixture::ReductionRun run;
    run.rows = {{1, 2, 3}, {10, 20, 30}, {100, 200, 300}};
    std::string name = folder.file("tv01234.nxs");
    testfixture::writeReductionRun(name, run);
    struct Case {
        std::string suffix;
        float first;
    };
    // A ";n" suffix picks row n counting from 0, and no suffix reads row 0. Each row is {r, 2r,
    // 3r}, so count 3 is three times count 1.
    for (const Case& c : {Case{"", 1}, Case{";0", 1}, Case{";2", 100}, Case{";1", 10}}) {
        Context t;
        ReadDataFile(t.ctx, name + c.suffix);
        ASSERT_EQ(t.record.FileChannelCount, 3) << c.suffix;
        EXPECT_EQ(t.record.FileCounts[1], c.first) << c.suffix;
        EXPECT_EQ(t.record.FileCounts[3], 3 * c.first) << c.suffix;
    }
}

TEST(ReadDataFile, NexusHeaderReadsLikeARawHeader)
{
    testsupport::TempFolder folder;
    testfixture::ReductionRun run;
    run.title = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    run.duration = 3600;
    run.monitor = 123456;
    run.delay = 1500;
    run.rows = {std::vector<float>(7, 1.0f)};
    std::string name = folder.file("tv01234.nxs");
    testfixture::writeReductionRun(name, run);
    Context t;
    ReadDataFile(t.ctx, name);
    ASSERT_EQ(t.record.FileChannelCount, 7);
    const std::string& h = t.record.FileHeader;
    // The NeXus header is built as a fixed 256-character raw header. Characters 0-5 come from the
    // start of the name, 6-23 from title characters 6-23, then the duration in 6 digits and the
    // monitor in 8. The date and time are as the run writer stored them. Then come the width in 5
    // digits, the channel count in 3 and the delay in 6.
    ASSERT_EQ(h.size(), 256u);
    EXPECT_EQ(h.substr(0, 6), name.substr(0, 6));
    EXPECT_EQ(h.substr(6, 18), "GHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(h.substr(24, 6), "003600");
    EXPECT_EQ(h.substr(30, 8), "00123456");
    EXPECT_EQ(h.substr(38, 10), "2009-03-02");
    EXPECT_EQ(h.substr(48, 8), "14:05:33");
    EXPECT_EQ(h.substr(56, 5), "00064");
    EXPECT_EQ(h.substr(61, 3), "007");
    EXPECT_EQ(h.substr(64, 6), "001500");
    EXPECT_TRUE(t.view.boxes.empty());
}

TEST(ReadDataFile, NexusChannelWidthReplacesTheWindowsWidth)
{
    testsupport::TempFolder folder;
    struct Case {
        int tenths;
        bool changed;
    };
    // Run widths are in tenths: 640 is 64.0 and matches the window, while 320 becomes 32. The
    // window then shows " 32" with a leading space, Text2 is set before Label14 is raised, and the
    // header's width field also says 00032.
    for (const Case& c : {Case{640, false}, Case{320, true}}) {
        testfixture::ReductionRun run;
        run.channelWidth = c.tenths;
        std::string name = folder.file("w" + std::to_string(c.tenths) + ".nxs");
        testfixture::writeReductionRun(name, run);
        Context t;
        t.controls.ChannelWidth = "64";
        ReadDataFile(t.ctx, name);
        EXPECT_EQ(t.record.FileChannelCount, 3);
        if (c.changed) {
            EXPECT_EQ(t.controls.ChannelWidth, " 32");
            EXPECT_EQ(t.view.events, (std::vector<std::string>{"Text2: 32", "Label14"}));
            EXPECT_TRUE(t.view.channelWidthLabel);
            EXPECT_EQ(t.record.FileHeader.substr(56, 5), "00032");
        } else {
            EXPECT_EQ(t.controls.ChannelWidth, "64");
            EXPECT_TRUE(t.view.events.empty());
        }
    }
}

TEST(ReadDataFile, NexusFailuresGiveOneMessageWithoutTitleOrIcon)
{
    testsupport::TempFolder folder;
    testfixture::ReductionRun noMonitor;
    noMonitor.withMonitorGroup = false;
    testfixture::writeReductionRun(folder.file("nomon.nxs"), noMonitor);
    testfixture::writeReductionRun(folder.file("ok.nxs"), {});
    testsupport::writeFile(folder.file("text.nxs"), "not a nexus file\r\n");
    // Four ways to fail: a missing file, a run without its monitor group, a file that is not
    // NeXus, and row 3, which is past the last row of the default run. Each ends with zero
    // channels and exactly one box carrying the text "Nexus Read Error", no title and no icon.
    for (std::string name : {folder.file("missing.nxs"), folder.file("nomon.nxs"), folder.file("text.nxs"),
                             folder.file("ok.nxs") + ";3"}) {
        Context t;
        ReadDataFile(t.ctx, name);
        EXPECT_EQ(t.record.FileChannelCount, 0) << name;
        ASSERT_EQ(t.view.boxes.size(), 1u) << name;
        EXPECT_EQ(t.view.boxes[0], (ReductionBox{"Nexus Read Error", "", BoxIcon::None})) << name;
    }
}

// The channel width is taken over as soon as it is read: a run that fails later (here a row
// beyond its spectra) still leaves the window at the run's width, then gives its message.
TEST(ReadDataFile, NexusChannelWidthIsTakenBeforeALaterFailure)
{
    testsupport::TempFolder folder;
    testfixture::ReductionRun run;
    run.channelWidth = 320;
    std::string name = folder.file("w320.nxs");
    testfixture::writeReductionRun(name, run);
    Context t;
    t.controls.ChannelWidth = "64";
    ReadDataFile(t.ctx, name + ";3");
    EXPECT_EQ(t.record.FileChannelCount, 0);
    EXPECT_EQ(t.controls.ChannelWidth, " 32");
    // The width change and label come first, and the failure box is the last event.
    EXPECT_EQ(t.view.events, (std::vector<std::string>{"Text2: 32", "Label14", "box:Nexus Read Error"}));
    EXPECT_TRUE(t.view.channelWidthLabel);
}

// A title longer than the 256-character header keeps its start; the run is read.
TEST(ReadDataFile, NexusTitleLongerThanTheHeaderIsCut)
{
    testsupport::TempFolder folder;
    testfixture::ReductionRun run;
    run.title = "TV0042.00 long title ";
    while (run.title.size() < 300)
        run.title += "abcdefghij";
    std::string name = folder.file("long.nxs");
    testfixture::writeReductionRun(name, run);
    Context t;
    t.controls.ChannelWidth = "64";
    ReadDataFile(t.ctx, name);
    EXPECT_EQ(t.record.FileChannelCount, 3);
    EXPECT_TRUE(t.view.boxes.empty());
    ASSERT_EQ(t.record.FileHeader.size(), 256u);
    EXPECT_EQ(t.record.FileHeader.substr(6, 18), run.title.substr(6, 18));
    // From character 70 on, the header holds title characters 70-255: 186 of them, which fills the
    // header to exactly 256.
    EXPECT_EQ(t.record.FileHeader.substr(70), run.title.substr(70, 186));
}

TEST(ReadDataFile, UpperCaseExtensionIsNexus)
{
    testsupport::TempFolder folder;
    testfixture::writeReductionRun(folder.file("RUN.NXS"), {});
    Context t;
    // The typed name in capitals still ends in .NXS and is read as NeXus, giving the default run's
    // three channels.
    ReadDataFile(t.ctx, folder.file("run.nxs"), folder.file("RUN.NXS"));
    EXPECT_EQ(t.record.FileChannelCount, 3);
    EXPECT_TRUE(t.view.boxes.empty());
}

}  // namespace
