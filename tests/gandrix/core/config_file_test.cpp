#include "gandrix/core/config_file.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "temp_folder.h"

using namespace gandrix;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

// Initial settings of the main window for set k.
DataSet windowSet(int k)
{
    DataSet s;
    s.Defined = 1;
    s.FileName = "m:\\data\\tv9999.00";
    s.XMult = s.YMult = s.XPower = s.YPower = 1;
    s.ColourIndex = k;
    s.Colour = ColourTable[static_cast<size_t>(k)];
    return s;
}

struct Viewer {
    TempFolder folder;
    ViewerState state;
    LimitBoxTexts boxes{&state};
    RecordedMessages messages;
    Viewer() { state.WorkingFolder = folder.path(); }

    void threeSets()
    {
        state.set(1) = windowSet(1);
        state.set(1).FileName = "c:\\data\\tv1234.00";
        state.set(1).FirstLine = "TV1234.00 reflectivity, sample A";
        state.set(1).LogY = 1;
        state.set(2) = windowSet(2);
        state.set(2).FileName = "run.nxs;2";
        state.set(2).XKind = 1;
        state.set(2).Theta = 0.5f;
        state.set(2).YPower = -1;
        state.set(2).Dy = 0.25f;
        state.set(2).Symbol = 3;
        state.set(2).Bars = 1;
        state.set(2).SymbolSize = 40;
        state.set(3) = windowSet(3);
        state.set(3).FileName = "spectrum.1d";
        state.set(3).YShift = -2.5f;
        state.set(3).XShift = 1e-5f;
        state.set(3).Style = 6;
        state.SetCount = 3;
        state.CurrentSet = 2;
        boxes.setAutoScales(false);
        boxes.setText(LimitBox::Xmin, "1.0000E-02");
        boxes.setText(LimitBox::Xmax, "2.0000E-01");
        boxes.setText(LimitBox::Ymin, "-7.0000E+00");
        boxes.setText(LimitBox::Ymax, "0.0000E+00");
    }
};

const std::string ThreeSetsFile =
    " 3 \r\n 0 \r\n1.0000E-02\r\n2.0000E-01\r\n-7.0000E+00\r\n0.0000E+00\r\n"
    " 1 \r\nc:\\data\\tv1234.00\r\nTV1234.00 reflectivity, sample A\r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\n 1 \r\n"
    " 0 \r\n 1 \r\n 0 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 25 \r\n 0 \r\n 0 \r\n"
    " 0 \r\nrun.nxs;2\r\n\r\n 1 \r\n 0 \r\n .5 \r\n 1 \r\n 1 \r\n 0 \r\n 1 \r\n .25 \r\n-1 \r\n"
    " 0 \r\n 3 \r\n 1 \r\n 0 \r\n 255 \r\n 40 \r\n 0 \r\n 0 \r\n"
    " 0 \r\nspectrum.1d\r\n\r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\n 1 \r\n 0 \r\n 1 \r\n 0 \r\n 1 \r\n"
    " 0 \r\n 0 \r\n 0 \r\n 6 \r\n 16711680 \r\n 25 \r\n 1E-05 \r\n-2.5 \r\n";

}  // namespace

TEST(ConfigFile, ThreeSetsByteForByteAndBack)
{
    Viewer v;
    v.threeSets();
    ConfigTitles titles = defaultConfigTitles();
    titles[2] = "Kiessig fringes";
    ASSERT_TRUE(WriteConfig(DefaultConfigName, v.state, v.boxes, titles, v.messages));
    const std::string bytes = readFile(v.folder.file("gandri.par"));
    EXPECT_EQ(bytes, ThreeSetsFile);
    size_t lines = 0;
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 6u + 3 * 20);
    EXPECT_EQ(readFile(v.folder.file("refconfig.par")),
              "Config 1\r\nConfig 2\r\nKiessig fringes\r\nConfig 4\r\nConfig 5\r\n");

    Viewer back;
    back.state.WorkingFolder = v.folder.path();
    back.state.CurrentSet = 1;
    const ConfigReadOutcome outcome = ReadConfig(DefaultConfigName, back.state, back.boxes);
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.setsRead, 3);
    EXPECT_EQ(*outcome.listItems, (std::vector<std::string>{" 1", " 2", " 3"}));
    EXPECT_EQ(back.state.SetCount, 3);
    EXPECT_EQ(back.state.CurrentSet, 1);
    EXPECT_FALSE(back.boxes.autoScales());
    EXPECT_EQ(back.boxes.text(LimitBox::Ymin), "-7.0000E+00");
    EXPECT_EQ(back.boxes.text(LimitBox::Y0), "-7.0000E+00");  // change rules ran
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const DataSet &a = v.state.set(k), &b = back.state.set(k);
        EXPECT_EQ(b.Defined, 1);
        EXPECT_EQ(b.FileName, a.FileName);
        EXPECT_EQ(b.FirstLine, a.FirstLine);
        EXPECT_EQ(b.XKind, a.XKind);
        EXPECT_EQ(b.Theta, a.Theta);
        EXPECT_EQ(b.Dy, a.Dy);
        EXPECT_EQ(b.YPower, a.YPower);
        EXPECT_EQ(b.Symbol, a.Symbol);
        EXPECT_EQ(b.Style, a.Style);
        EXPECT_EQ(b.Colour, a.Colour);
        EXPECT_EQ(b.ColourIndex, k);
        EXPECT_EQ(b.SymbolSize, a.SymbolSize);
        EXPECT_EQ(b.XShift, a.XShift);
        EXPECT_EQ(b.YShift, a.YShift);
    }
    EXPECT_EQ(back.state.set(4).Defined, 0);
    EXPECT_EQ(back.state.set(5).XMult, 1);

    // Written again, the file is the same bytes.
    ASSERT_TRUE(WriteConfig("gandri3.par", back.state, back.boxes, titles, back.messages));
    EXPECT_EQ(readFile(v.folder.file("gandri3.par")), ThreeSetsFile);
    EXPECT_EQ(slotConfigName(3), "gandri3.par");
}

TEST(ConfigFile, FirstRunWithoutFile)
{
    Viewer v;
    v.state.set(1) = windowSet(1);
    v.state.set(1).XMult = 3;
    v.state.SetCount = v.state.CurrentSet = 1;
    const ConfigReadOutcome outcome = ReadConfig(DefaultConfigName, v.state, v.boxes);
    EXPECT_FALSE(outcome.opened);
    EXPECT_FALSE(outcome.listItems.has_value());
    EXPECT_EQ(v.state.SetCount, 1);
    EXPECT_EQ(v.state.set(1).FileName, "m:\\data\\tv9999.00");
    EXPECT_EQ(v.state.set(1).XMult, 1);
    EXPECT_TRUE(v.boxes.autoScales());
}

TEST(ConfigFile, ReadingEdgeCases)
{
    const std::string head = " 1 \r\n 1 \r\n0\r\n1\r\n0\r\n1\r\n";
    // The 20 lines of one set with the given file name and colour.
    auto oneSet = [](const std::string& fileName, const std::string& colour) {
        return " 0 \r\n" + fileName + "\r\nfirst, line\r\n 0 \r\n 0 \r\n" +
               " 0 \r\n 1 \r\n 1 \r\n 0 \r\n 1 \r\n 0 \r\n 1 \r\n 0 \r\n 1 \r\n 0 \r\n 0 \r\n" + colour +
               "\r\n 25 \r\n 0 \r\n 0 \r\n";
    };
    {
        SCOPED_TRACE("unknown colour and a file name with a comma");
        Viewer v;
        writeFile(v.folder.file("gandri.par"), head + oneSet("c:\\data\\a,b.dat", " 1193046 "));
        const auto outcome = ReadConfig(DefaultConfigName, v.state, v.boxes);
        EXPECT_TRUE(outcome.complete);
        EXPECT_EQ(v.state.set(1).ColourIndex, 1);
        EXPECT_EQ(v.state.set(1).Colour, 0x123456u);
        EXPECT_EQ(v.state.set(1).FileName, "c:\\data\\a,b.dat");
        EXPECT_EQ(v.state.set(1).FirstLine, "first, line");
    }
    {
        SCOPED_TRACE("a count of 12 reads ten sets");
        Viewer v;
        std::string bytes = " 12 \r\n 1 \r\n0\r\n1\r\n0\r\n1\r\n";
        for (int k = 1; k <= 12; ++k) bytes += oneSet("set" + std::to_string(k), " 0 ");
        writeFile(v.folder.file("gandri.par"), bytes);
        const auto outcome = ReadConfig(DefaultConfigName, v.state, v.boxes);
        EXPECT_FALSE(outcome.complete);
        EXPECT_EQ(outcome.setsRead, 10);
        EXPECT_EQ(v.state.SetCount, 10);
        EXPECT_EQ(outcome.listItems->size(), 10u);
        EXPECT_EQ(v.state.set(10).FileName, "set10");
    }
    {
        SCOPED_TRACE("shorter than announced");
        Viewer v;
        for (int k = 1; k <= 4; ++k) v.state.set(k) = windowSet(k);
        v.state.SetCount = 4;
        std::string second = oneSet("second", " 255 ");
        writeFile(v.folder.file("gandri.par"),
                  " 3 \r\n 1 \r\n0\r\n1\r\n0\r\n1\r\n" + oneSet("first", " 0 ") + second.substr(0, 40));
        const auto outcome = ReadConfig(DefaultConfigName, v.state, v.boxes);
        EXPECT_EQ(outcome.setsRead, 1);
        EXPECT_EQ(v.state.SetCount, 1);
        EXPECT_EQ(*outcome.listItems, std::vector<std::string>{" 1"});
        EXPECT_EQ(v.state.set(2).Defined, 0);
        EXPECT_EQ(v.state.set(2).FileName, "second");  // read before the stop, stays
    }
    {
        SCOPED_TRACE("a value that is not a number");
        Viewer v;
        writeFile(v.folder.file("gandri.par"), " 1 \r\n 1 \r\n0\r\n1\r\n0\r\n1\r\n abc \r\n");
        const auto outcome = ReadConfig(DefaultConfigName, v.state, v.boxes);
        EXPECT_EQ(outcome.setsRead, 0);
        EXPECT_EQ(*outcome.listItems, std::vector<std::string>{"1"});
        EXPECT_EQ(v.state.SetCount, 1);
    }
}

TEST(ConfigFile, FirstLineControlsWrittenAsBlanks)
{
    Viewer v;
    v.state.set(1) = windowSet(1);
    v.state.set(1).FirstLine = std::string("File tv1234\r\nTitle\0x", 20);
    v.state.SetCount = 1;
    ASSERT_TRUE(WriteConfig(DefaultConfigName, v.state, v.boxes, defaultConfigTitles(), v.messages));
    Viewer back;
    back.state.WorkingFolder = v.folder.path();
    ASSERT_TRUE(ReadConfig(DefaultConfigName, back.state, back.boxes).complete);
    EXPECT_EQ(back.state.set(1).FirstLine, "File tv1234  Title x");
}

TEST(ConfigFile, WriteFailureIsReported)
{
    Viewer v;
    v.state.set(1) = windowSet(1);
    v.state.SetCount = 1;
    v.state.WorkingFolder = v.folder.file("missing");
    EXPECT_FALSE(WriteConfig(DefaultConfigName, v.state, v.boxes, defaultConfigTitles(), v.messages));
    ASSERT_EQ(v.messages.shown.size(), 2u);  // the configuration and the titles file
    EXPECT_EQ(v.messages.shown[0], v.folder.file("missing/gandri.par") + ": Write error : Path not found");
    EXPECT_EQ(v.messages.shown[1], v.folder.file("missing/refconfig.par") + ": Write error : Path not found");
}

// A configuration file is not written while a set's box, or a limit box the limits are taken
// from, holds a text that is not a number: the file keeps what it held.
TEST(ConfigFile, TextsThatAreNotNumbersAreNotWritten)
{
    struct Case {
        const char* what;
        int set;               // 0: a limit box
        bool autoScales;
        const char* message;   // empty: written
    };
    const Case cases[] = {
        {"Y multiplier of set 2", 2, true, "Y Mult. by : \"abc\" is not a number (curve 2)"},
        {"Xmin without Auto scales", 0, false, "Xmin : \"abc\" is not a number"},
        {"Xmin with Auto scales: not used", 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Viewer v;
        v.state.set(1) = windowSet(1);
        v.state.set(2) = windowSet(2);
        v.state.SetCount = 2;
        v.boxes.setAutoScales(c.autoScales);
        if (c.set) v.state.set(c.set).Untyped[static_cast<std::size_t>(NumberBox::YMult)] = "abc";
        else v.boxes.setText(LimitBox::Xmin, "abc");
        const std::string path = v.folder.file(DefaultConfigName);
        testsupport::writeFile(path, "before");
        const bool written = WriteConfig(DefaultConfigName, v.state, v.boxes, defaultConfigTitles(), v.messages);
        if (*c.message) {
            EXPECT_FALSE(written);
            EXPECT_EQ(v.messages.shown, std::vector<std::string>{c.message});
            EXPECT_EQ(testsupport::readFile(path), "before");
            EXPECT_FALSE(std::filesystem::exists(v.folder.file(ConfigTitlesName)));
        } else {
            EXPECT_TRUE(written);
            EXPECT_TRUE(v.messages.shown.empty());
        }
    }
}

TEST(ConfigFile, Titles)
{
    TempFolder folder;
    ConfigTitles titles = readConfigTitles(folder.path());
    EXPECT_EQ(titles, defaultConfigTitles());
    EXPECT_EQ(readFile(folder.file("refconfig.par")), "");  // created empty
    writeFile(folder.file("refconfig.par"), "first one\r\nsecond, two\r\n");
    titles = readConfigTitles(folder.path());
    EXPECT_EQ(titles[0], "first one");
    EXPECT_EQ(titles[1], "second, two");
    EXPECT_EQ(titles[2], "Config 3");
}
