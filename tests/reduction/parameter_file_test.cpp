// Reduction parameter file and configuration slots.
#include "reduction/parameter_file.h"

#include "reduction_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace reduction;

namespace {

TEST(CountLines, TrimsAndCounts)
{
    struct Case {
        std::string text;
        std::optional<int> count;
        std::string trimmed;
    };
    for (const Case& c : {Case{"", std::nullopt, ""}, Case{"  \r\n \r\n", std::nullopt, ""},
                          Case{" a.dat ", 1, "a.dat"}, Case{"a\r\nb\r\n", 2, "a\r\nb"},
                          Case{"\r\na", 2, "\r\na"}, Case{"a\rb", 1, "a\rb"}, Case{"a\nb\n\r", 1, "a\nb"},
                          Case{"a\r\n\r\n", 1, "a"}, Case{"a \r\n", 1, "a "}, Case{" \r\n \r\n", std::nullopt, ""}}) {
        std::string text = c.text;
        EXPECT_EQ(CountLines(text), c.count) << c.text;
        EXPECT_EQ(text, c.trimmed) << c.text;
    }
}

ParameterSet sampleSet()
{
    ParameterSet s;
    for (int i = 0; i < kParamItemCount; ++i) {
        auto item = static_cast<ParamItem>(i);
        switch (paramKind(item)) {
        case ParamKind::Line: s[item].text = "A comment, with commas"; break;
        case ParamKind::Text: s[item].text = std::to_string(i) + ".5"; break;
        case ParamKind::CheckValue: s[item].integer = i % 2; break;
        case ParamKind::OptionState: s[item].state = item == ParamItem::Option1; break;
        case ParamKind::Integer: s[item].integer = i % 2 ? -1 : 0; break;
        case ParamKind::BeamBox: break;
        }
    }
    s[ParamItem::SaveFolder].text = "/home/u/data";
    s[ParamItem::Text14].text = "";
    s[ParamItem::Text20].text = "tv01000.nxs";
    s[ParamItem::Text15].text = " tv01001.dat\r\ntv01002.dat\r\n";
    s[ParamItem::Text16].text = "   \r\n";
    s[ParamItem::Text17].text = "\r\nx.dat";
    return s;
}

struct Applied {
    std::vector<std::pair<ParamItem, ParamValue>> items;
    bool refuseChecksAbove2 = true;
    bool operator()(ParamItem item, const ParamValue& v)
    {
        if (refuseChecksAbove2 && paramKind(item) == ParamKind::CheckValue && (v.integer < 0 || v.integer > 2))
            return false;
        items.emplace_back(item, v);
        return true;
    }
    ParameterSet set() const
    {
        ParameterSet s;
        for (const auto& [item, v] : items)
            s[item] = v;
        return s;
    }
};

TEST(ParameterFile, WrittenForm)
{
    std::string text = parameterFileText(sampleSet());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    EXPECT_EQ(start, text.size());
    ASSERT_EQ(lines.size(), 45u + 2 + 2 + 3 + 2 + 3);
    EXPECT_EQ(lines[0], "A comment, with commas");
    EXPECT_EQ(lines[1], "/home/u/data");
    EXPECT_EQ(lines[2], "2.5");
    EXPECT_EQ(lines[17], " 1 ");     // Check7
    EXPECT_EQ(lines[18], " 0 ");     // Check8
    EXPECT_EQ(lines[21], "True");    // Option1
    EXPECT_EQ(lines[22], "False");   // Option2
    EXPECT_EQ(lines[28], " 0 ");     // plot auto scale (item 28 even)
    EXPECT_EQ(lines[29], "-1 ");
    std::vector<std::string> blocks(lines.begin() + 45, lines.end());
    EXPECT_EQ(blocks, (std::vector<std::string>{"", "", " 1 ", "tv01000.nxs", " 2 ", "tv01001.dat", "tv01002.dat", "",
                                                "", " 2 ", "", "x.dat"}));
}

TEST(ParameterFile, WriteReadWriteGivesTheSameBytes)
{
    testsupport::TempFolder folder;
    std::string path = folder.file("tovrel.par");
    ParameterSet original = sampleSet();
    ASSERT_EQ(writeParameterFile(path, original), ParamFileResult::Done);
    WorkingRecord record;
    record.coefx = 5;
    Applied applied;
    ASSERT_EQ(readParameterFile(path, record, std::ref(applied)), ParamFileResult::Done);
    EXPECT_EQ(record.coefx, -8.5724f);
    ASSERT_EQ(applied.items.size(), static_cast<std::size_t>(kParamItemCount));
    ParameterSet back = applied.set();
    EXPECT_EQ(back[ParamItem::Text5].text, "2.5");
    EXPECT_EQ(back[ParamItem::Comment].text, "A comment, with commas");
    EXPECT_EQ(back[ParamItem::Text15].text, "tv01001.dat\r\ntv01002.dat\r\n");
    EXPECT_EQ(back[ParamItem::Text16].text, "");
    EXPECT_EQ(back[ParamItem::Text17].text, "\r\nx.dat\r\n");
    EXPECT_EQ(parameterFileText(back), testsupport::readFile(path));
}

TEST(ParameterFile, CommaTextsAreQuotedAndReadBackWhole)
{
    testsupport::TempFolder folder;
    std::string path = folder.file("tovrel.par");
    ParameterSet set = sampleSet();
    set[ParamItem::Text5].text = "1,5";
    ASSERT_EQ(writeParameterFile(path, set), ParamFileResult::Done);
    EXPECT_NE(testsupport::readFile(path).find("\r\n\"1,5\"\r\n3.5\r\n"), std::string::npos);
    WorkingRecord record;
    Applied applied;
    ASSERT_EQ(readParameterFile(path, record, std::ref(applied)), ParamFileResult::Done);
    EXPECT_EQ(applied.set()[ParamItem::Text5].text, "1,5");
    EXPECT_EQ(applied.set()[ParamItem::Text6].text, "3.5");
}

// Every text item, the comment and each beam box written with an awkward character, in the
// default file and in a slot: it reads back as the file can hold it and every other item reads
// back in its place.
TEST(ParameterFile, AwkwardTextsReadBackWithEveryOtherItemInPlace)
{
    struct Case {
        const char* name;
        std::string text;
        std::string asText;      // a text box, read as one list item
        std::string asComment;   // the comment, read as a whole line
        std::string asBeamBox;   // a beam box, read as a block of lines
    };
    const Case cases[] = {
        {"comma", "1,5", "1,5", "1,5", "1,5\r\n"},
        {"quote at the start", "\"1500", "'1500", "\"1500", "\"1500\r\n"},
        {"quotes at the start and inside", "\"15\"00", "'15'00", "\"15\"00", "\"15\"00\r\n"},
        {"quote in the middle", "15\"00", "15\"00", "15\"00", "15\"00\r\n"},
        {"quote at the end", "1500\"", "1500\"", "1500\"", "1500\"\r\n"},
        {"quoted comma", "\"1,5\"", "'1,5'", "\"1,5\"", "\"1,5\"\r\n"},
        {"CR", "a\rb", "a b", "a b", "a\r\nb\r\n"},
        {"LF", "a\nb", "a b", "a b", "a\r\nb\r\n"},
        {"CR LF", "a\r\nb", "a  b", "a  b", "a\r\nb\r\n"},
        {"leading and trailing blanks", "  x  ", "x", "  x  ", "x\r\n"},
    };
    const ParameterSet sample = sampleSet();
    std::vector<ParamItem> items;
    for (int i = 0; i < kParamItemCount; ++i) {
        auto item = static_cast<ParamItem>(i);
        ParamKind kind = paramKind(item);
        if (kind == ParamKind::Line || kind == ParamKind::Text || kind == ParamKind::BeamBox)
            items.push_back(item);
    }
    // What the sample's items read back as: the file already holds them as they are, apart from
    // the beam boxes, which come back trimmed and with a CR LF behind each line.
    testsupport::TempFolder folder;
    Applied plain;
    WorkingRecord record;
    ASSERT_EQ(writeParameterFile(folder.file("plain.par"), sample), ParamFileResult::Done);
    ASSERT_EQ(readParameterFile(folder.file("plain.par"), record, std::ref(plain)), ParamFileResult::Done);
    const ParameterSet sampleBack = plain.set();

    for (const char* name : {"tovrel.par", "tovrel3.par"}) {
        const std::string path = folder.file(name);
        for (const Case& c : cases) {
            for (ParamItem changed : items) {
                ParameterSet set = sample;
                set[changed].text = c.text;
                ASSERT_EQ(writeParameterFile(path, set), ParamFileResult::Done);
                Applied applied;
                ASSERT_EQ(readParameterFile(path, record, std::ref(applied)), ParamFileResult::Done)
                    << name << ", " << c.name << " in item " << static_cast<int>(changed);
                ASSERT_EQ(applied.items.size(), static_cast<std::size_t>(kParamItemCount));
                ParameterSet expected = sampleBack;
                ParamKind kind = paramKind(changed);
                expected[changed].text = kind == ParamKind::Line   ? c.asComment
                                         : kind == ParamKind::Text ? c.asText
                                                                   : c.asBeamBox;
                const ParameterSet back = applied.set();
                for (int i = 0; i < kParamItemCount; ++i) {
                    EXPECT_EQ(back.values[i].text, expected.values[i].text)
                        << name << ", " << c.name << " in item " << static_cast<int>(changed) << ", item " << i;
                    EXPECT_EQ(back.values[i].integer, expected.values[i].integer) << c.name << ", item " << i;
                    EXPECT_EQ(back.values[i].state, expected.values[i].state) << c.name << ", item " << i;
                }
                if (changed == ParamItem::Comment && std::string(name) == "tovrel3.par") {
                    EXPECT_EQ(slotFirstLines(folder.path())[2], c.asComment) << c.name;
                }
            }
        }
    }
}

TEST(ParameterFile, OldUnquotedCommaShiftsThenFails)
{
    testsupport::TempFolder folder;
    std::string path = folder.file("old.par");
    std::string text = parameterFileText(sampleSet());
    std::size_t at = text.find("\r\n2.5\r\n");
    text.replace(at, 7, "\r\n1,5\r\n");
    testsupport::writeFile(path, text);
    WorkingRecord record;
    Applied applied;
    EXPECT_EQ(readParameterFile(path, record, std::ref(applied)), ParamFileResult::ReadFailed);
    ParameterSet back = applied.set();
    EXPECT_EQ(back[ParamItem::Text5].text, "1");
    EXPECT_EQ(back[ParamItem::Text6].text, "5");
    EXPECT_EQ(back[ParamItem::Text7].text, "3.5");   // line 4 read into Text7
    // Check7 gets the text of line 17 (Text23 "16.5" rounds to 16), which a check box refuses.
    EXPECT_EQ(applied.items.back().first, ParamItem::Text23);
}

TEST(ParameterFile, FileCutAfterLine20)
{
    testsupport::TempFolder folder;
    std::string path = folder.file("cut.par");
    std::string text = parameterFileText(sampleSet());
    std::size_t at = 0;
    for (int line = 0; line < 20; ++line)
        at = text.find("\r\n", at) + 2;
    testsupport::writeFile(path, text.substr(0, at));
    WorkingRecord record;
    record.coefx = 1;
    record.coefx2 = 2;
    record.aux236 = 3;
    Applied applied;
    EXPECT_EQ(readParameterFile(path, record, std::ref(applied)), ParamFileResult::ReadFailed);
    ASSERT_EQ(applied.items.size(), 20u);
    EXPECT_EQ(applied.items.back().first, ParamItem::Text18);
    EXPECT_EQ(record.coefx, -8.5724f);
    EXPECT_EQ(record.coefx2, -31.229f);
    EXPECT_EQ(record.aux236, 1.0f);
}

TEST(ParameterFile, LinesAfterTheBlocksAreIgnored)
{
    testsupport::TempFolder folder;
    std::string path = folder.file("more.par");
    testsupport::writeFile(path, parameterFileText(sampleSet()) + "extra, line\r\n3\r\n");
    WorkingRecord record;
    Applied applied;
    EXPECT_EQ(readParameterFile(path, record, std::ref(applied)), ParamFileResult::Done);
    EXPECT_EQ(applied.items.size(), static_cast<std::size_t>(kParamItemCount));
}

TEST(ParameterFile, MissingFileAndMessages)
{
    testsupport::TempFolder folder;
    WorkingRecord record;
    Applied applied;
    EXPECT_EQ(readParameterFile(folder.file("tovrel3.par"), record, std::ref(applied)), ParamFileResult::OpenFailed);
    EXPECT_TRUE(applied.items.empty());
    // A file that cannot be opened or written: why, after its path.
    EXPECT_EQ(parameterFileMessage(ParamFileResult::OpenFailed, folder.path(), "tovrel3.par"),
              (ReductionBox{"Error at file opening : " + folder.file("tovrel3.par") + " (file not found)", "Warning",
                            BoxIcon::Critical}));
    EXPECT_EQ(parameterFileMessage(ParamFileResult::ReadFailed, "/w", "tovrel.par").text,
              "Error during file reading : /w/tovrel.par");
    EXPECT_EQ(parameterFileMessage(ParamFileResult::WriteFailed, folder.file("w"), "tovrel.par").text,
              "Error while writing file : " + folder.file("w/tovrel.par") + " (folder not found)");
    // A file that cannot be made is an opening failure, as in a folder that does not exist; the
    // message says where the name lies and why.
    int errnoValue = 0;
    EXPECT_EQ(writeParameterFile(folder.file("no/such/tovrel.par"), sampleSet(), &errnoValue),
              ParamFileResult::OpenFailed);
    EXPECT_EQ(parameterFileMessage(ParamFileResult::OpenFailed, folder.file("no/such"), "tovrel.par", errnoValue).text,
              "Error at file opening : " + folder.file("no/such/tovrel.par") + " (folder not found)");
}

// The file's place taken by a folder: the temporary file cannot take it, an opening failure
// that leaves the folder as it was.
TEST(ParameterFile, AFileThatCannotTakeItsPlaceIsAnOpeningFailure)
{
    testsupport::TempFolder folder;
    std::filesystem::create_directory(folder.file("tovrel.par"));
    EXPECT_EQ(writeParameterFile(folder.file("tovrel.par"), sampleSet()), ParamFileResult::OpenFailed);
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("tovrel.par")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 1);
}

TEST(ParameterFile, FailedWriteKeepsTheOldFile)
{
    testsupport::TempFolder folder;
    std::string path = folder.file("tovrel.par");
    testsupport::writeFile(path, "old");
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ParamFileResult result = writeParameterFile(path, sampleSet());
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_EQ(result, ParamFileResult::OpenFailed);
    }
    if (result != ParamFileResult::Done) {
        EXPECT_EQ(testsupport::readFile(path), "old");
    }
}

TEST(ParameterFile, RecordItems)
{
    WorkingRecord record;
    ParameterSet set = sampleSet();
    for (int i = 0; i < kParamItemCount; ++i)
        applyToRecord(record, static_cast<ParamItem>(i), set.values[i]);
    EXPECT_EQ(record.SaveFolder, "/home/u/data");
    EXPECT_EQ(record.plotOptions.xMin, "34.5");
    ParameterSet back;
    takeFromRecord(record, back);
    EXPECT_EQ(back[ParamItem::PlotErrorBars].integer, set[ParamItem::PlotErrorBars].integer);
    EXPECT_EQ(back[ParamItem::PlotYMax].text, "37.5");
    EXPECT_FALSE(applyToRecord(record, ParamItem::Text5, set[ParamItem::Text5]));
}

TEST(Slots, FirstLinesAndMissingSlots)
{
    testsupport::TempFolder folder;
    testsupport::writeFile(folder.file("tovrel1.par"), "First, slot\r\nx\r\n");
    testsupport::writeFile(folder.file("tovrel2.par"), "");
    testsupport::writeFile(folder.file("tovrel4.par"), "Four\r\n");
    EXPECT_EQ(slotFirstLines(folder.path()), (std::array<std::string, 5>{"First, slot", "", "", "Four", ""}));
    EXPECT_EQ(slotFileName(3), "tovrel3.par");
}

}  // namespace

namespace {

class ScriptedChooser : public SlotChooser {
public:
    std::optional<int> chooseSlot(const std::array<std::string, 5>& firstLines) override
    {
        shown.push_back(firstLines);
        return answer;
    }
    std::optional<int> answer;
    std::vector<std::array<std::string, 5>> shown;
};

TEST(Slots, ReadAndSaveFlows)
{
    testsupport::TempFolder folder;
    testsupport::writeFile(folder.file("tovrel2.par"), "Two\r\n");
    WorkingRecord record;
    record.workingFolder = folder.path();
    ScriptedChooser chooser;
    int reads = 0, writes = 0;
    // Read, cancelled: nothing read, the name stays empty
    readConfiguration(record, chooser, [&] { ++reads; });
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(record.parameterFileName, "");
    EXPECT_EQ(chooser.shown.back()[1], "Two");
    // Save, cancelled: nothing written
    saveConfiguration(record, chooser, [&] { ++writes; });
    EXPECT_EQ(writes, 0);
    // Read slot 3 (missing): the read runs under its name (and reports the opening failure)
    chooser.answer = 3;
    readConfiguration(record, chooser, [&] { ++reads; });
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(record.parameterFileName, "tovrel3.par");
    // Save into slot 5
    chooser.answer = 5;
    saveConfiguration(record, chooser, [&] { ++writes; });
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(record.parameterFileName, "tovrel5.par");
}

}  // namespace
