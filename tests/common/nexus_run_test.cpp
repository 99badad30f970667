#include "common/nexus_run.h"
#include "common/raw_count_file.h"

#include "nexus_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>

using namespace common;
using testfixture::NexusWriter;
using testfixture::RunSpec;
using testfixture::writeRun;
using testsupport::TempFolder;

TEST(NexusRun, NamesAndSuffixes)
{
    struct Case {
        const char* name;
        const char* file;
        int row;
        const char* log;
    } cases[] = {
        {"run.nxs", "run.nxs", 1, ""},          {"  run.nxs  ", "run.nxs", 1, ""},
        {"run.nxs;0", "run.nxs", 1, ""},        {"run.nxs;2", "run.nxs", 3, ""},
        {"run.nxs;abc", "run.nxs", 1, ""},      {"run.nxs;", "run.nxs", 1, ""},
        {"run.nxs;temperature", "run.nxs", 1, "temperature"},
    };
    for (const Case& c : cases) {
        NexusName n = parseNexusName(c.name);
        EXPECT_EQ(n.file, c.file) << c.name;
        EXPECT_EQ(n.row, c.row) << c.name;
        EXPECT_EQ(n.logName, c.log) << c.name;
    }
    NexusName r = splitRowSuffix("c:\\data\\run.nxs;12");
    EXPECT_EQ(r.file, "c:\\data\\run.nxs");
    EXPECT_EQ(r.row, 13);
    EXPECT_EQ(splitRowSuffix(";2").file, ";2");
    EXPECT_EQ(splitRowSuffix("tv1234.dat;temperature").row, 1);
    EXPECT_TRUE(isNexusFileName("c:\\data\\run.NeX"));
    EXPECT_TRUE(isNexusFileName("run.nxs"));
    EXPECT_FALSE(isNexusFileName("run.nxs2"));
    EXPECT_FALSE(isNexusFileName("run.nxs "));
}

TEST(NexusRun, ViewerReadsTheSelectedRow)
{
    TempFolder folder;
    std::string path = folder.file("run.nxs");
    writeRun(path, RunSpec{});
    struct Case {
        std::string suffix;
        float first;
    } cases[] = {{"", 0}, {";0", 0}, {";1", -16}, {";2", 200}, {";abc", 0}};
    for (const Case& c : cases) {
        CurveData curve;
        std::string message;
        ASSERT_TRUE(readNexusFileForViewer(path + c.suffix, curve, message)) << c.suffix;
        ASSERT_EQ(curve.size(), 5u);
        EXPECT_EQ(curve.y[0], c.first) << c.suffix;
        EXPECT_EQ(curve.y[4], c.first == -16 ? 104 : c.first + 4) << c.suffix;
        EXPECT_EQ(curve.x[4], 2.0f);
        EXPECT_EQ(curve.title.size(), 256u);
        EXPECT_EQ(curve.title.substr(0, 25), "TV1234.00 reflected beam ");
    }
    CurveData curve;
    std::string message;
    ASSERT_TRUE(readNexusFileForViewer(path + ";1", curve, message));
    EXPECT_EQ(curve.dy[0], 4.0f);   // square root of the magnitude of -16
}

TEST(NexusRun, ViewerReadsALogWithTheStartTimeOffset)
{
    TempFolder folder;
    std::string path = folder.file("run.nxs");
    writeRun(path, RunSpec{});
    CurveData curve;
    std::string message;
    ASSERT_TRUE(readNexusFileForViewer(path + ";temperature", curve, message)) << message;
    EXPECT_EQ(curve.x, (std::vector<float>{10, 20, 30, 40}));
    EXPECT_EQ(curve.y, (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f}));

    // Without the start time field the abscissae are the plain time_log values.
    std::string plain = folder.file("plain.nxs");
    {
        NexusWriter w(plain);
        w.group("nxentry", "NXentry");
        w.text("title", "log run");
        w.group("humidity", "NXlog");
        w.data("value", NX_FLOAT32, {3}, std::vector<float>{7, 8, 9});
        w.data("time_log", NX_INT32, {3}, std::vector<int>{5, 6, 7});
        w.up();
        w.up();
    }
    ASSERT_TRUE(readNexusFileForViewer(plain + ";humidity", curve, message)) << message;
    EXPECT_EQ(curve.x, (std::vector<float>{5, 6, 7}));
    EXPECT_EQ(curve.y, (std::vector<float>{7, 8, 9}));
    EXPECT_FALSE(readNexusFileForViewer(plain + ";pressure", curve, message));
    EXPECT_EQ(message, " Nexus read error : " + plain + ": no log pressure");
}

TEST(NexusRun, BadFilesFailWithoutTouchingTheCallersData)
{
    TempFolder folder;
    struct Case {
        const char* what;
        RunSpec spec;
        std::string suffix;
        std::size_t capacity;
    } cases[] = {
        {"row beyond the spectra", RunSpec{}, ";3", 2500},
        {"negative row", RunSpec{}, ";-5", 2500},
        {"rank 3", [] { RunSpec s; s.rank3 = true; return s; }(), "", 2500},
        {"x_axis too short", [] { RunSpec s; s.xAxisLength = 4; return s; }(), "", 2500},
        {"title of 300 characters", [] { RunSpec s; s.title = std::string(300, 't'); return s; }(), "", 2500},
        {"more channels than the capacity", RunSpec{}, "", 4},
        {"log longer than the capacity", RunSpec{}, ";temperature", 3},
    };
    for (const Case& c : cases) {
        std::string path = folder.file("bad.nxs");
        std::remove(path.c_str());
        writeRun(path, c.spec);
        CurveData curve;
        curve.title = "previous";
        std::string message;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(readNexusFileForViewer(path + c.suffix, curve, message, c.capacity)) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        // Every failure names the file after the words it always showed, and what went wrong.
        EXPECT_EQ(message.rfind(" Nexus read error : " + path + ": ", 0), 0u) << c.what << ": " << message;
        EXPECT_EQ(curve.title, "previous") << c.what;
    }
    std::string text = folder.file("text.nxs");
    testsupport::writeFile(text, "not a NeXus file\r\n");
    for (const std::string& path : {text, folder.file("missing.nxs")}) {
        CurveData curve;
        std::string message;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(readNexusFileForViewer(path, curve, message)) << path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << path;
        EXPECT_EQ(message, " Nexus read error : " + path + ": cannot open the file");
    }
    std::string noEntry = folder.file("noentry.nxs");
    {
        NexusWriter w(noEntry);
        w.group("entry", "NXentry");
        w.up();
    }
    NexusSpectrum spectrum;
    NexusResult r = readNexusRow(noEntry, 1, spectrum);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "no group nxentry");
}

TEST(NexusRun, LogTimesBeyondTheStartTimesRangeFail)
{
    // A damaged log: times at the ends of the 64-bit range against a start time of the other
    // sign. The difference does not exist in 64 bits: the reader's NeXus error, nothing else.
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t time, start;
        bool ok;
        float x;
    } cases[] = {
        {top, -1, false, 0},          {top - 5, -1000, false, 0}, {bottom, 1, false, 0},
        {bottom + 5, 1000, false, 0}, {top, 0, true, 9.2233720e18f}, {bottom, -1, true, -9.2233720e18f},
        {-5, 1000, true, -1005},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const std::string path = folder.file("log.nxs");
        std::remove(path.c_str());
        {
            NexusWriter w(path);
            w.group("nxentry", "NXentry");
            w.text("title", "damaged log");
            w.data("start_time_seconds_since_01012000", NX_INT64, {1}, std::vector<std::int64_t>{c.start});
            w.group("humidity", "NXlog");
            w.data("value", NX_FLOAT32, {2}, std::vector<float>{7, 8});
            w.data("time_log", NX_INT64, {2}, std::vector<std::int64_t>{0, c.time});
            w.up();
            w.up();
        }
        CurveData curve;
        curve.title = "previous";
        std::string message;
        const bool ok = readNexusFileForViewer(path + ";humidity", curve, message);
        EXPECT_EQ(ok, c.ok) << c.time << " " << c.start;
        if (ok) {
            EXPECT_FLOAT_EQ(curve.x.at(1), c.x) << c.time << " " << c.start;
        } else {
            EXPECT_EQ(message, " Nexus read error : " + path + ": time_log value beyond the start time's range");
            EXPECT_EQ(curve.title, "previous");
        }
    }
}

TEST(NexusRun, OtherStoredTypesAreConverted)
{
    TempFolder folder;
    std::string path = folder.file("double.nxs");
    RunSpec spec;
    spec.doubles = true;
    writeRun(path, spec);
    NexusSpectrum spectrum;
    ASSERT_TRUE(readNexusRow(path, 3, spectrum).ok);
    EXPECT_EQ(spectrum.y, (std::vector<float>{200, 201, 202, 203, 204}));
}

TEST(NexusRun, ReductionReadsCountsAndBuildsTheRawHeader)
{
    TempFolder folder;
    std::string path = folder.file("run.nxs");
    RunSpec spec;
    spec.title = "abcdefghijklmnopqrstuvwxyz0123";   // 30 characters
    spec.channels = 7;
    spec.channelWidth = 320;
    writeRun(path, spec);
    NexusRunCounts run;
    NexusResult r = readNexusRunCounts(path, 2, run);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(run.monitor, 123456);
    EXPECT_EQ(run.duration, 3600);
    EXPECT_EQ(run.channelWidth, 320);
    EXPECT_EQ(run.delay, 1500);
    EXPECT_EQ(run.rows, 3);
    EXPECT_EQ(run.channels, 7);
    EXPECT_EQ(run.counts, (std::vector<float>{-16, 101, 102, 103, 104, 105, 106}));

    std::string header = nexusRawHeader(run, "c:\\data\\run.nxs");
    ASSERT_EQ(header.size(), 256u);
    EXPECT_EQ(rawHeaderField(header, kRawFile), "c:\\dat");
    EXPECT_EQ(header.substr(6, 18), "ghijklmnopqrstuvwx");
    EXPECT_EQ(rawHeaderField(header, kRawDuration), "003600");
    EXPECT_EQ(rawHeaderField(header, kRawMonitor), "00123456");
    EXPECT_EQ(rawHeaderField(header, kRawDate), "2009-03-02");
    EXPECT_EQ(rawHeaderField(header, kRawHour), "14:05:33");
    EXPECT_EQ(rawHeaderField(header, kRawDataWidth), "00032");
    EXPECT_EQ(rawHeaderField(header, kRawNbData), "007");
    EXPECT_EQ(rawHeaderField(header, kRawDelay), "001500");
    EXPECT_EQ(header.substr(70), std::string(186, ' '));

    NexusRunCounts kept;
    EXPECT_FALSE(readNexusRunCounts(path, 4, kept).ok);
    EXPECT_FALSE(readNexusRunCounts(path, 1, kept, 6).ok);
    EXPECT_TRUE(kept.counts.empty());
}

TEST(NexusRun, LowLevelReaderReadsOnlyTheWantedRows)
{
    TempFolder folder;
    std::string path = folder.file("run.nxs");
    RunSpec spec;
    spec.rows = 4;
    writeRun(path, spec);
    auto file = NexusFile::open(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->openGroup("nxentry", "NXentry"));
    ASSERT_TRUE(file->openGroup("nxdata", "NXdata"));
    ASSERT_TRUE(file->openData("nxdata"));
    auto info = file->info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->rank, 2);
    EXPECT_EQ(info->dims, (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(info->type, NX_FLOAT32);
    std::vector<float> rows;
    ASSERT_TRUE(file->readRows(2, 2, rows));
    EXPECT_EQ(rows, (std::vector<float>{200, 201, 202, 203, 204, 300, 301, 302, 303, 304}));
    EXPECT_FALSE(file->readRows(3, 2, rows));
    EXPECT_FALSE(file->readText());
    EXPECT_TRUE(file->closeData());
    EXPECT_FALSE(file->openData("missing"));
    EXPECT_TRUE(file->close());
}
