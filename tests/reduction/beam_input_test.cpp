// Reading a beam box: constants, curve files, summed data files, shifted and intermediate runs.
#include "reduction/beam_input.h"
#include "platform/trim.h"

#include "reduction/run_names.h"
#include "reduction_fixture.h"

#include <gtest/gtest.h>

using namespace reduction;
using testfixture::Context;
using testfixture::RawSpec;

namespace {

std::vector<std::uint16_t> constant(int n, std::uint16_t value)
{
    return std::vector<std::uint16_t>(n, value);
}

void readBox(Context& t, const std::string& text)
{
    t.record.BeamText = text;
    ReadBeam(t.ctx);
}

TEST(ReadBeam, TypedConstant)
{
    Context t;
    readBox(t, "  12.5 \r\n");
    EXPECT_EQ(t.record.NbPoints, 1);
    EXPECT_EQ(t.record.ConstantBeam, 1);
    EXPECT_EQ(t.record.YData[1], 12.5f);
    EXPECT_EQ(t.record.PlotYMin, 12.5f);
    EXPECT_EQ(t.record.PlotYMax, 13.5f);
    EXPECT_EQ(t.record.BeamFileName, "");
    EXPECT_EQ(t.record.BeamHeader, std::string(256, ' '));
    EXPECT_TRUE(t.view.boxes.empty());
}

// A refused constant: the beam refused as a whole, no point, and the plot's lower limit (2
// before the reading) as it was.
void expectConstantRefused(const Context& t, const std::string& typed)
{
    EXPECT_EQ(t.record.NbPoints, 0) << typed;
    EXPECT_EQ(t.record.ConstantBeam, 0) << typed;
    EXPECT_EQ(t.record.YData[1], 0.0f) << typed;
    EXPECT_EQ(t.record.PlotYMin, 2.0f) << typed;
    EXPECT_TRUE(t.record.BeamRefused) << typed;
}

TEST(ReadBeam, ConstantBeyondSinglePrecisionIsRefused)
{
    for (const char* typed : {"1E39", "1D300", "-1e39", "1e400", "5e38 counts"}) {
        Context t;
        t.record.PlotYMin = 2;
        readBox(t, std::string(" ") + typed + "\r\n");
        expectConstantRefused(t, typed);
        EXPECT_EQ(t.view.boxes, (std::vector<ReductionBox>{{std::string("Constant value out of range : ") + typed,
                                                             "Warning", BoxIcon::Exclamation}}));
    }
    Context top;
    readBox(top, "3e38");
    EXPECT_EQ(top.record.YData[1], 3e38f);
    EXPECT_EQ(top.record.NbPoints, 1);
    EXPECT_TRUE(top.view.boxes.empty());
}

// A constant is typed as one number: any other text is refused by the box's caption, and the
// beam is refused as a whole (a background is then not taken as empty).
TEST(ReadBeam, AConstantThatIsNotOneNumberIsRefused)
{
    for (const char* typed : {"12abc", "1,5", "1 5", "5O0", "-", "+.", "1e", "2.5.1"}) {
        Context t;
        t.record.BeamBox = "Bkg for reflected";
        t.record.PlotYMin = 2;
        readBox(t, std::string(" ") + typed + " \r\n");
        expectConstantRefused(t, typed);
        EXPECT_EQ(t.view.boxes, std::vector<ReductionBox>{notANumberBox("Bkg for reflected", typed)});
    }
    for (const char* typed : {"2.5", "0", "1E3", " 7 "}) {
        Context t;
        readBox(t, typed);
        EXPECT_EQ(t.record.NbPoints, 1) << typed;
        EXPECT_FALSE(t.record.BeamRefused) << typed;
        EXPECT_TRUE(t.view.boxes.empty()) << typed;
    }
    // A constant stands for counts: a negative one is refused with the range.
    for (const char* typed : {"-3", "-1e-3"}) {
        Context t;
        t.record.BeamBox = "Bkg for direct";
        readBox(t, typed);
        EXPECT_EQ(t.record.NbPoints, 0) << typed;
        EXPECT_TRUE(t.record.BeamRefused) << typed;
        EXPECT_EQ(t.view.boxes, (std::vector<ReductionBox>{{std::string("Bkg for direct : \"") + typed +
                                                                "\" is out of range (0 or more)",
                                                            "Warning", BoxIcon::Exclamation}}));
    }
    Context empty;
    readBox(empty, " \r\n");
    EXPECT_FALSE(empty.record.BeamRefused) << "an empty box means no beam";
}

// Two raw files whose Monit. or Duration fields sum beyond the range of a number: the sum is
// refused with the file that made it overflow; no header field shows an infinity.
TEST(ReadBeam, ASumBeyondRangeIsRefused)
{
    struct Case {
        const char* duration;
        const char* monitor;
        const char* message;
    };
    for (const Case& c : {Case{"003600", "9E307", "Monit. sum out of range : "},
                          Case{"9E307", "00100000", "Duration sum out of range : "},
                          Case{"-9E307", "-9E307", "Duration sum out of range : "}}) {
        testsupport::TempFolder folder;
        std::string a = folder.file("a.dat"), b = folder.file("b.dat");
        testfixture::writeRaw(a, RawSpec{.duration = c.duration, .monitor = c.monitor, .counts = constant(256, 1)});
        testfixture::writeRaw(b, RawSpec{.duration = c.duration, .monitor = c.monitor, .counts = constant(256, 1)});
        Context t;
        readBox(t, a + "\r\n" + b);
        EXPECT_EQ(t.view.boxes, (std::vector<ReductionBox>{{std::string(c.message) + platform::lowerCaseLatin1(b),
                                                             "Warning", BoxIcon::Exclamation}}));
        EXPECT_EQ(t.record.NbPoints, 0);
        EXPECT_TRUE(t.record.BeamRefused);
        EXPECT_EQ(t.record.BeamHeader.substr(24, 14), std::string(c.duration) + std::string(6 - std::string(c.duration).size(), ' ') + c.monitor + std::string(8 - std::string(c.monitor).size(), ' '));
    }
}

TEST(ReadBeam, TwoValuesAreRefused)
{
    Context t;
    readBox(t, "1\r\n2");
    EXPECT_EQ(t.record.NbPoints, 0);
    ASSERT_EQ(t.view.boxes.size(), 1u);
    EXPECT_EQ(t.view.boxes[0], (ReductionBox{"Only one constant value allowed", "Warning", BoxIcon::Exclamation}));
}

TEST(ReadBeam, BlankTextReadsNothing)
{
    Context t;
    t.record.YData[5] = 7;
    t.record.NbPoints = 9;
    t.record.ConstantBeam = 1;
    readBox(t, "   \r\n\r\n");
    EXPECT_EQ(t.record.NbPoints, 0);
    EXPECT_EQ(t.record.ConstantBeam, 0);
    EXPECT_EQ(t.record.YData[5], 0.0f);
    EXPECT_TRUE(t.view.boxes.empty());
}

TEST(ReadBeam, TwoFilesAreSummedWithTheirDurations)
{
    testsupport::TempFolder folder;
    std::string a = folder.file("tv01000.dat"), b = folder.file("tv01001.dat"), c = folder.file("tv01002.dat");
    testfixture::writeRaw(a, RawSpec{.duration = "000600", .monitor = "00001000", .counts = constant(256, 5)});
    testfixture::writeRaw(b, RawSpec{.duration = "001200", .monitor = "00002000", .counts = constant(256, 7)});
    testfixture::writeRaw(c, RawSpec{.channels = "128", .counts = constant(128, 1)});
    Context t;
    readBox(t, a + "\r\n" + b);
    ASSERT_EQ(t.record.NbPoints, 256);
    EXPECT_EQ(t.record.YData[1], 12.0f);
    EXPECT_EQ(t.record.YData[256], 12.0f);
    EXPECT_EQ(t.record.BeamHeader.substr(24, 6), "001800");
    EXPECT_EQ(t.record.BeamHeader.substr(30, 8), "00003000");
    EXPECT_EQ(t.record.BeamHeader.substr(0, 24), testfixture::rawHeaderText(RawSpec{}).substr(0, 24));
    EXPECT_EQ(t.record.BeamDuration, 1800.0);
    EXPECT_EQ(t.record.BeamMonitor, 3000.0);
    EXPECT_EQ(t.record.BeamFileName, platform::lowerCaseLatin1(a));
    EXPECT_EQ(t.record.ConstantBeam, 0);

    Context other;
    readBox(other, a + "\r\n" + c);
    EXPECT_EQ(other.record.NbPoints, 0);
    EXPECT_EQ(other.view.boxes,
              (std::vector<ReductionBox>{{"Different number of points in different files", "Warning",
                                          BoxIcon::Exclamation}}));
}

TEST(ReadBeam, SumsBeyondTheirFieldsKeepTheirNumbers)
{
    testsupport::TempFolder folder;
    std::string a = folder.file("a.dat"), b = folder.file("b.dat");
    testfixture::writeRaw(a, RawSpec{.duration = "999000", .monitor = "99999999", .counts = constant(256, 1)});
    testfixture::writeRaw(b, RawSpec{.duration = "002000", .monitor = "00000002", .counts = constant(256, 1)});
    Context t;
    readBox(t, a + "\r\n" + b);
    EXPECT_EQ(t.record.BeamDuration, 1001000.0);
    EXPECT_EQ(t.record.BeamMonitor, 100000001.0);
    EXPECT_EQ(t.record.BeamHeader.substr(24, 6), "100100");
    EXPECT_EQ(t.record.BeamHeader.substr(30, 8), "10000000");
    EXPECT_EQ(t.record.BeamHeader.size(), 256u);
}

TEST(ReadBeam, SumsBeyondSixtyFourBitsKeepTheLeadingCharactersOfTheSum)
{
    struct Case {
        const char* duration[2];
        const char* monitor[2];
        const char* durationField;
        const char* monitorField;
    };
    const Case cases[] = {
        {{"000600", "000600"}, {"1E30", "1E30"}, "001200", "20000000"},
        {{"1E25", "1E25"}, {"00000001", "00000002"}, "200000", "00000003"},
        {{"9E18", "9E18"}, {"9E300", "9E300"}, "180000", "18000000"},
        {{"-1E30", "000001"}, {"1E19", "-1E19"}, "-10000", "00000000"},
    };
    for (const Case& c : cases) {
        testsupport::TempFolder folder;
        std::string a = folder.file("a.dat"), b = folder.file("b.dat");
        testfixture::writeRaw(a, RawSpec{.duration = c.duration[0], .monitor = c.monitor[0], .counts = constant(256, 1)});
        testfixture::writeRaw(b, RawSpec{.duration = c.duration[1], .monitor = c.monitor[1], .counts = constant(256, 1)});
        Context t;
        readBox(t, a + "\r\n" + b);
        ASSERT_EQ(t.record.NbPoints, 256) << c.monitor[0];
        EXPECT_EQ(t.record.BeamHeader.substr(24, 6), c.durationField) << c.duration[0];
        EXPECT_EQ(t.record.BeamHeader.substr(30, 8), c.monitorField) << c.monitor[0];
        EXPECT_EQ(t.record.BeamHeader.size(), 256u);
    }
}

TEST(ReadBeam, AnEmptyLineEndsTheListAfterItsMessage)
{
    testsupport::TempFolder folder;
    std::string a = folder.file("a.dat"), b = folder.file("b.dat");
    testfixture::writeRaw(a, RawSpec{.counts = constant(256, 2)});
    testfixture::writeRaw(b, RawSpec{.counts = constant(256, 3)});
    Context t;
    readBox(t, a + "\r\n\r\n" + b);
    EXPECT_EQ(t.boxTexts(), std::vector<std::string>{"Error at opening "});
    EXPECT_EQ(t.record.NbPoints, 256);
    EXPECT_EQ(t.record.YData[10], 2.0f);
}

TEST(ReadBeam, UpperCaseNamesOpenAsTypedAndAreKeptLowerCase)
{
    testsupport::TempFolder folder;
    std::string typed = folder.file("TV01234.DAT");
    testfixture::writeRaw(typed, RawSpec{.counts = constant(256, 4)});
    Context t;
    readBox(t, typed);
    EXPECT_EQ(t.record.NbPoints, 256);
    EXPECT_EQ(t.record.BeamFileName, platform::lowerCaseLatin1(folder.file("tv01234.dat")));
    // Only the lower-case name exists: it is read too.
    testfixture::writeRaw(folder.file("tv00001.dat"), RawSpec{.counts = constant(256, 1)});
    readBox(t, folder.file("TV00001.DAT"));
    EXPECT_EQ(t.record.NbPoints, 256);
    EXPECT_TRUE(t.view.boxes.empty());
}

// ---------------------------------------------------------------------------------------------
// Curve files
// ---------------------------------------------------------------------------------------------

struct CurveCase {
    const char* label;
    std::string content;
    int points;               // -1: "Error while reading "
    std::vector<float> y;
    std::string message;      // besides the error
};

void PrintTo(const CurveCase& c, std::ostream* out) { *out << c.label; }

class CurveBeam : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveBeam, ReadsTheSecondColumn)
{
    const CurveCase& c = GetParam();
    testsupport::TempFolder folder;
    std::string name = folder.file("curve.txt");
    testsupport::writeFile(name, c.content);
    Context t;
    readBox(t, name);
    if (c.points < 0) {
        EXPECT_EQ(t.boxTexts(), std::vector<std::string>{"Error while reading " + platform::lowerCaseLatin1(name)});
        EXPECT_EQ(t.record.NbPoints, 0);
        EXPECT_EQ(t.record.ConstantBeam, 0);
        EXPECT_TRUE(t.record.BeamRefused);
        return;
    }
    if (!c.message.empty()) {
        EXPECT_EQ(t.boxTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(t.record.NbPoints, 0);
        EXPECT_EQ(t.record.ConstantBeam, 0);
        return;
    }
    EXPECT_TRUE(t.view.boxes.empty());
    ASSERT_EQ(t.record.NbPoints, c.points);
    EXPECT_EQ(t.record.ConstantBeam, 1);
    float lo = 1e7f, hi = -1;
    for (int i = 0; i < c.points; ++i) {
        EXPECT_EQ(t.record.YData[i + 1], c.y[i]);
        lo = std::min(lo, c.y[i]);
        hi = std::max(hi, c.y[i]);
    }
    EXPECT_EQ(t.record.PlotYMin, lo);
    EXPECT_EQ(t.record.PlotYMax, c.points == 1 ? lo + 1 : hi);
    EXPECT_EQ(t.record.BeamFileName, "");
}

std::string manyRows(int n)
{
    std::string s = "title\r\n";
    for (int i = 0; i < n; ++i)
        s += "1 2 3\r\n";
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurveBeam,
    ::testing::Values(CurveCase{"three_rows", "t\r\n1 5 0\r\n2 3 0\r\n3 9,1\r\n", 3, {5, 3, 9}, ""},
                      CurveCase{"one_row", "t\r\n1 5 0\r\n", 1, {5}, ""},
                      CurveCase{"title_only", "t\r\n", 0, {}, "Empty file"},
                      CurveCase{"empty_file", "", -1, {}, ""},
                      CurveCase{"not_numeric", "t\r\n1 x 0\r\n", -1, {}, ""},
                      CurveCase{"inside_a_row", "t\r\n1 5 0\r\n2 3\r\n", -1, {}, ""},
                      CurveCase{"rows_1024", manyRows(1024), 1024, std::vector<float>(1024, 2.0f), ""},
                      CurveCase{"rows_1025", manyRows(1025), -1, {}, ""},
                      // A y beyond single precision is no count (it used to plot to Ymax = inf).
                      CurveCase{"beyond_single",
                                "TV0001 beam\r\n .4000E-02  .1000E+01  .3000E-01\r\n"
                                " .6000E-02  .9997E+40  .2999E-01\r\n",
                                -1, {}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ReadBeam, MissingCurveFileIsAReadingError)
{
    Context t;
    readBox(t, "/no/such/Curve");
    EXPECT_EQ(t.boxTexts(), std::vector<std::string>{"Error while reading /no/such/curve (folder not found)"});
    EXPECT_EQ(t.record.NbPoints, 0);
}

// A binary file named in a beam box (a binary 1-D file ".1D", whole, cut short or holding 1e39)
// reads as a curve file's title alone: it is named as not being a curve file, not as an empty
// one; a curve file with its title alone is still "Empty file".
TEST(ReadBeam, ABinaryFileIsNotACurveFile)
{
    testsupport::TempFolder folder;
    std::string binary(496, '\0');
    double values[] = {1.0, 2.0, 0.0, 0.0, 1e39, 5.0};
    binary.append(reinterpret_cast<const char*>(values), sizeof values);
    for (std::size_t length : {binary.size(), std::size_t{500}}) {
        const std::string name = folder.file("run.1d");
        testsupport::writeFile(name, binary.substr(0, length));
        Context t;
        readBox(t, name);
        EXPECT_EQ(t.boxTexts(), std::vector<std::string>{"Error while reading " + platform::lowerCaseLatin1(name) +
                                                         " : not a curve file (binary data)"});
        EXPECT_TRUE(t.record.BeamRefused);
        EXPECT_EQ(t.record.NbPoints, 0);
    }
    const std::string titleOnly = folder.file("title.txt");
    testsupport::writeFile(titleOnly, "TV0001 title\r\n");
    Context t;
    readBox(t, titleOnly);
    EXPECT_EQ(t.boxTexts(), std::vector<std::string>{"Empty file"});
}

TEST(ReadBeam, PathsAreCurveFilesNotConstants)
{
    testsupport::TempFolder folder;
    testsupport::CurrentFolder here(folder.path());
    testsupport::writeFile(folder.file("c"), "t\r\n1 5 0\r\n2 6 0\r\n");
    for (std::string text : {folder.file("c"), std::string("./c"), std::string("../") + folder.path().substr(
                                 folder.path().rfind('/') + 1) + "/c"}) {
        Context t;
        readBox(t, text);
        EXPECT_EQ(t.record.NbPoints, 2) << text;
        EXPECT_EQ(t.record.ConstantBeam, 1) << text;
        EXPECT_EQ(t.record.YData[2], 6.0f) << text;
    }
}

// ---------------------------------------------------------------------------------------------
// Reflected beam: shifted and intermediate runs
// ---------------------------------------------------------------------------------------------

class Runs : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int run = 1000; run <= 1010; ++run)
            testfixture::writeRaw(name(run), RawSpec{.duration = "000100", .counts = constant(256, run - 999)});
    }
    std::string name(int run) const { return folder.file("tv0" + std::to_string(run) + ".dat"); }
    std::string lower(int run) const { return platform::lowerCaseLatin1(name(run)); }
    testsupport::TempFolder folder;
};

TEST_F(Runs, IntermediateRunsAreEachAddedOnce)
{
    Context t;
    t.controls.SumIntFiles = true;
    t.controls.Reflected = name(1000) + "\r\n" + name(1003) + "\r\n" + name(1005);
    readBox(t, t.controls.Reflected);
    ASSERT_EQ(t.record.NbPoints, 256);
    // runs 1000..1005 hold 1..6 counts per channel
    EXPECT_EQ(t.record.YData[1], 21.0f);
    EXPECT_EQ(t.record.BeamDuration, 600.0);
    EXPECT_EQ(t.record.BeamHeader.substr(24, 6), "000600");
    EXPECT_EQ(t.view.log, "\r\n" + lower(1001) + "\r\n" + lower(1002) + "\r\n" + lower(1004));
    std::vector<std::string> expected{"events",        "events",          "Label23:shown",  "log:" + lower(1001),
                                      "events",        "log:" + lower(1002), "events",        "Label23:hidden",
                                      "events",        "Label23:shown",   "log:" + lower(1004), "events",
                                      "Label23:hidden"};
    EXPECT_EQ(t.view.events, expected);
    EXPECT_FALSE(t.view.running);
}

TEST_F(Runs, IntermediateRunsOnlyForTheReflectedBox)
{
    Context t;
    t.controls.SumIntFiles = true;
    t.controls.Reflected = "other";
    readBox(t, name(1000) + "\r\n" + name(1003));
    EXPECT_EQ(t.record.YData[1], 5.0f);
    EXPECT_TRUE(t.view.log.empty());
}

TEST_F(Runs, MissingIntermediateRunEndsTheBeam)
{
    std::remove(name(1002).c_str());
    Context t;
    t.controls.SumIntFiles = true;
    t.controls.Reflected = name(1000) + "\r\n" + name(1004);
    readBox(t, t.controls.Reflected);
    // The run's name in small letters, the folder's too: the reason is the file's or the folder's.
    ASSERT_EQ(t.boxTexts().size(), 1u);
    EXPECT_TRUE(t.boxTexts()[0].starts_with("Error at opening " + lower(1002) + " (")) << t.boxTexts()[0];
    EXPECT_TRUE(t.boxTexts()[0].ends_with(" not found)")) << t.boxTexts()[0];
    EXPECT_EQ(t.record.YData[1], 3.0f);
    EXPECT_FALSE(t.view.running);
}

TEST_F(Runs, RunOffsetShiftsTheReflectedBeamOnly)
{
    Context t;
    t.record.RunOffset = 2;
    t.controls.Reflected = name(1000);
    readBox(t, name(1000));
    EXPECT_EQ(t.record.YData[1], 3.0f);
    EXPECT_EQ(t.record.BeamFileName, lower(1002));
    EXPECT_EQ(t.view.log, "\r\n" + lower(1002));
    Context other;
    other.record.RunOffset = 2;
    other.controls.Reflected = name(1001);
    readBox(other, name(1000));
    EXPECT_EQ(other.record.YData[1], 1.0f);
    EXPECT_TRUE(other.view.log.empty());
}

TEST(ReadBeamShift, SuffixAndExtensionAreKept)
{
    testsupport::TempFolder folder;
    testfixture::ReductionRun run;
    run.rows = {{1, 1}, {2, 2}, {3, 3}};
    testfixture::writeReductionRun(folder.file("tv01236.nxs"), run);
    Context t;
    t.record.RunOffset = 2;
    t.controls.Reflected = folder.file("TV01234.nxs;1");
    readBox(t, t.controls.Reflected);
    EXPECT_EQ(t.record.NbPoints, 2);
    EXPECT_EQ(t.record.YData[1], 2.0f);
    EXPECT_EQ(t.record.BeamFileName, platform::lowerCaseLatin1(folder.file("tv01236.nxs;1")));
    EXPECT_EQ(t.view.log, "\r\n" + platform::lowerCaseLatin1(folder.file("tv01236.nxs;1")));
}

}  // namespace
