// Cut profile files: the proposed name, the written file and its failures.
#include "pelmora/core/cut_profile_file.h"

#include "case_name.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using pelmora::MapRecord;
using pelmora::RecordedMessages;

// One name proposal: the map path, the proposed name expected, and whether the user must rename it
// by hand.
struct ProposalCase {
    const char* mapPath;
    const char* proposal;
    bool byHand;
};

// Lets gtest print a case as its quoted map path in failure output.
void PrintTo(const ProposalCase& c, std::ostream* out) { *out << '"' << c.mapPath << '"'; }

class CutProposal : public ::testing::TestWithParam<ProposalCase> {};

TEST_P(CutProposal, NamePartLowerCased)
{
    const ProposalCase& c = GetParam();
    pelmora::CutProfileProposal p = pelmora::proposeCutProfileName(c.mapPath);
    EXPECT_EQ(p.name, c.proposal) << c.mapPath;
    EXPECT_EQ(p.renameByHand, c.byHand) << c.mapPath;
}

// Folders are dropped for both backslash and slash separators, and the name part is lowered. An
// ending such as .DAT, .nex or .dat.xml becomes .00, while .nxs, a name that is only an ending,
// and an empty path are kept unchanged and flagged for renaming by hand.
INSTANTIATE_TEST_SUITE_P(Cases, CutProposal,
                         ::testing::Values(ProposalCase{"d:\\data\\Run0042.DAT", "run0042.00", false},
                                           ProposalCase{"run.nex", "run.00", false},
                                           ProposalCase{"d:\\data\\run.nxs", "run.nxs", true},
                                           ProposalCase{".dat", ".dat", true},
                                           ProposalCase{".dat.nex", ".dat.00", false},
                                           ProposalCase{"", "", true},
                                           ProposalCase{"/home/u/data/XY1234.dat.xml", "xy1234.00", false},
                                           ProposalCase{"D:\\\xC9T\xC9.DAT", "\xE9t\xe9.00", false}),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.mapPath); });

TEST(CutProposal, TheSaveSequenceWarnsAndClearsTheConfirmation)
{
    MapRecord record;
    record.mapPath = "run.nxs";
    record.saveConfirmed = 1;
    pelmora::SaveBoxes boxes;
    RecordedMessages sink;
    // For a name left to the user, preparing the save copies it unchanged into the name box,
    // clears saveConfirmed and warns once.
    pelmora::prepareCutProfileSave(record, boxes, sink);
    EXPECT_EQ(boxes.Text_fisav, "run.nxs");
    EXPECT_EQ(record.saveConfirmed, 0);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].text, "Nom du fichier \xE0 changer manuellement");
    EXPECT_EQ(sink.shown[0].title, "Attention");
    EXPECT_EQ(sink.shown[0].icon, platform::Icon::Exclamation);

    record.saveFolder = "d:\\cuts";
    // Loading fills the folder box from the record. Confirming copies the edited boxes back into
    // it and sets saveConfirmed to 1.
    pelmora::loadSaveBoxes(boxes, record);
    EXPECT_EQ(boxes.Text_dirsav, "d:\\cuts");
    boxes.Text_dirsav = "d:\\other";
    pelmora::confirmSaveBoxes(boxes, record);
    EXPECT_EQ(record.saveConfirmed, 1);
    EXPECT_EQ(record.saveFolder, "d:\\other");
    EXPECT_EQ(record.saveFileName, "run.nxs");
}

// A 64 by 128 map whose Y profile holds 2.25 per channel, with one negative X value and a title
// whose first six characters are not written to the file.
MapRecord recordWithProfiles(const std::string& folder)
{
    MapRecord record;
    record.resizeMap(64, 128);
    for (int y = 1; y <= 128; ++y)
        record.profileY[static_cast<std::size_t>(y)] = static_cast<float>(y) * 2.25f;
    record.profileX[1] = -4.f;   // a negative mean
    record.saveFolder = folder;
    record.saveFileName = "run0042.00";
    record.mapTitle = "PREFIXRun 42, 20 K";
    return record;
}

TEST(SaveCutProfile, WritesATitleAndOneRowOf32CharactersPerChannel)
{
    testsupport::TempFolder temp;
    MapRecord record = recordWithProfiles(temp.path());
    RecordedMessages sink;
    // Axis 1 writes one row for each of the 128 Y channels.
    ASSERT_TRUE(pelmora::SaveCutProfile(record, 1, sink));
    EXPECT_TRUE(sink.shown.empty());
    std::string text = testsupport::readFile(temp.file("run0042.00"));
    std::vector<std::string> lines;
    // Every line, the last one included, must end with CR LF, or the split stops the test.
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    ASSERT_EQ(lines.size(), 129u);
    // The title line is the saved file name followed by the map title from its seventh character
    // on.
    EXPECT_EQ(lines[0], "run0042.00Run 42, 20 K");
    // Each row holds three 10-character fields, each with its own leading space, joined by one
    // space at positions 10 and 21: the channel, the value and its square root.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size(), 32u);
        EXPECT_EQ(lines[i][10], ' ');
        EXPECT_EQ(lines[i][21], ' ');
    }
    // Channel 1 holds 2.25, whose square root 1.5 is the third field, and channel 128 holds 288,
    // whose root is 16.97.
    EXPECT_EQ(lines[1], " .1000E+01  .2250E+01  .1500E+01");
    EXPECT_EQ(lines[128], " .1280E+03  .2880E+03  .1697E+02");
}

TEST(SaveCutProfile, ANegativeMeanGivesTheRootOfItsMagnitude)
{
    testsupport::TempFolder temp;
    MapRecord record = recordWithProfiles(temp.path());
    RecordedMessages sink;
    // Axis 2 writes the 64 X channels: the -4 at channel 1 gives the root of 4, and empty channels
    // write zeros.
    ASSERT_TRUE(pelmora::SaveCutProfile(record, 2, sink));
    std::string text = testsupport::readFile(temp.file("run0042.00"));
    EXPECT_NE(text.find("\r\n .1000E+01 -.4000E+01  .2000E+01\r\n .2000E+01  .0000E+00  .0000E+00\r\n"),
              std::string::npos);
    // The title line plus 64 rows of 32 characters, each with its CR LF, so 34 bytes apiece.
    EXPECT_EQ(text.size(), std::string("run0042.00Run 42, 20 K\r\n").size() + 64 * 34);
}

struct TitleCase {
    std::string title;
    const char* line;
};

TEST(SaveCutProfile, TitleLine)
{
    // The first six characters of the title are dropped, so a shorter title adds nothing. A NUL
    // ends the title, and CR and LF become spaces.
    for (const TitleCase& c : {TitleCase{"ABCDEF", "x.00"}, TitleCase{"ABC", "x.00"}, TitleCase{"", "x.00"},
                               TitleCase{std::string("ABCDEFtitle\0rest", 16), "x.00title"},
                               TitleCase{"ABCDEFtwo\r\nlines", "x.00two  lines"}})
        EXPECT_EQ(pelmora::cutProfileTitleLine("x.00", c.title), c.line) << c.title;
}

// A save folder in Windows form stands for a folder of this machine: a missing one is named.
TEST(SaveCutProfile, AMissingFolderIsNamedWhereTheNameStandsFor)
{
    testsupport::TempFolder drive;
    // c: stands for the temporary folder, so the message shows the Windows path as given and, in
    // brackets, the Linux path it stands for with the reason.
    testsupport::ScopedEnv c("SUITE_DRIVE_C", drive.path().c_str());
    MapRecord record = recordWithProfiles("c:\\cuts");
    RecordedMessages sink;
    EXPECT_FALSE(pelmora::SaveCutProfile(record, 1, sink));
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].text,
              "Path not found<c:\\cuts\\run0042.00> (" + drive.path() + "/cuts/run0042.00: folder not found)");
}

TEST(SaveCutProfile, AFailureNamesThePathAndKeepsTheOldFile)
{
    testsupport::TempFolder temp;
    // A folder that does not exist under a Linux path. The message ends with the name joined to it
    // by a backslash, then the Linux path and the reason, and its title and icon are empty.
    MapRecord record = recordWithProfiles(temp.path() + "/missing");
    RecordedMessages sink;
    EXPECT_FALSE(pelmora::SaveCutProfile(record, 1, sink));
    ASSERT_EQ(sink.shown.size(), 1u);
    std::string expectedEnd =
        "<" + temp.path() + "/missing\\run0042.00> (" + temp.path() + "/missing/run0042.00: folder not found)";
    // Only the end of the text is fixed, so the text must hold something before it.
    EXPECT_GT(sink.shown[0].text.size(), expectedEnd.size());
    EXPECT_EQ(sink.shown[0].text.substr(sink.shown[0].text.size() - expectedEnd.size()), expectedEnd);
    EXPECT_EQ(sink.shown[0].title, "");
    EXPECT_EQ(sink.shown[0].icon, platform::Icon::None);

    // An unwritable folder: the earlier file stays whole.
    std::string locked = temp.file("locked");
    // Read and execute only: no entry in the folder can be created, removed or renamed.
    ASSERT_EQ(::mkdir(locked.c_str(), 0700), 0);
    testsupport::writeFile(locked + "/run0042.00", "earlier\r\n");
    ASSERT_EQ(::chmod(locked.c_str(), 0500), 0);
    record.saveFolder = locked;
    RecordedMessages again;
    bool written = pelmora::SaveCutProfile(record, 1, again);
    ::chmod(locked.c_str(), 0700);
    // Permissions are restored before the checks. Root ignores permission bits and could write, so
    // the refusal is expected only for other users.
    if (::geteuid() != 0) {
        EXPECT_FALSE(written);
        EXPECT_EQ(testsupport::readFile(locked + "/run0042.00"), "earlier\r\n");
    }

    // An empty name names the folder itself.
    record.saveFolder = temp.path();
    // An empty name leaves the folder itself as the target, and a folder cannot be written as a
    // file.
    record.saveFileName = "";
    RecordedMessages empty;
    EXPECT_FALSE(pelmora::SaveCutProfile(record, 1, empty));
    EXPECT_EQ(empty.shown.size(), 1u);
}

// The map that was read, in a folder standing for drive d:, with a link to it, a link to its
// folder and a second name of the same file.
struct MapOnDisk {
    testsupport::TempFolder drive;
    // d: stands for the temporary folder, so the map path d:\data\xy0001.2d names data/xy0001.2d
    // inside it.
    testsupport::ScopedEnv d{"SUITE_DRIVE_D", drive.path().c_str()};
    // Map bytes that no cut profile file starts with, so any overwrite shows when they are
    // compared.
    std::string map = std::string(33816, '\x11');
    MapOnDisk()
    {
        EXPECT_EQ(::mkdir(drive.file("data").c_str(), 0700), 0);
        EXPECT_EQ(::mkdir(drive.file("cuts").c_str(), 0700), 0);
        testsupport::writeFile(drive.file("data/xy0001.2d"), map);
        // A relative link resolved inside data, a link to the whole folder, and a hard link that
        // is the same file under another name.
        EXPECT_EQ(::symlink("xy0001.2d", drive.file("data/alias.2d").c_str()), 0);
        EXPECT_EQ(::symlink(drive.file("data").c_str(), drive.file("link").c_str()), 0);
        EXPECT_EQ(::link(drive.file("data/xy0001.2d").c_str(), drive.file("data/second.2d").c_str()), 0);
    }
    MapRecord record(const std::string& folder, const std::string& name) const
    {
        MapRecord r = recordWithProfiles(folder);
        r.saveFileName = name;
        r.mapPath = "d:\\data\\xy0001.2d";
        // The current map path and the last one read both name the map.
        r.mapPathRead = r.mapPath;
        return r;
    }
};

struct OverwriteCase {
    const char* folder;   // "@" stands for the drive's folder in Linux form
    const char* name;
};

void PrintTo(const OverwriteCase& c, std::ostream* out) { *out << c.folder << " " << c.name; }

class MapFileOverwrite : public testing::TestWithParam<OverwriteCase> {};

// Every form of the map's own name is refused with a message naming it; nothing is written.
TEST_P(MapFileOverwrite, IsRefusedAndWritesNothing)
{
    MapOnDisk disk;
    std::string folder = GetParam().folder;
    // A folder starting with @ is rewritten to the drive folder in Linux form.
    if (folder.rfind('@', 0) == 0) folder = disk.drive.path() + folder.substr(1);
    MapRecord record = disk.record(folder, GetParam().name);
    RecordedMessages sink;
    EXPECT_FALSE(pelmora::SaveCutProfile(record, 1, sink));
    ASSERT_EQ(sink.shown.size(), 1u);
    // The message joins folder and name with a backslash, even for Linux folders.
    const std::string path = folder + "\\" + GetParam().name;
    EXPECT_EQ(sink.shown[0].text,
              pelmora::mapFileOverwriteText(path, record.mapPath));
    EXPECT_EQ(sink.shown[0].text.substr(0, path.size() + 2), "<" + path + ">");
    EXPECT_EQ(sink.shown[0].title, "Attention");
    EXPECT_EQ(sink.shown[0].icon, platform::Icon::Exclamation);
    // The map's bytes are unchanged, alias.2d is still a link rather than a written file, and no
    // file or folder appeared in another letter case.
    EXPECT_EQ(testsupport::readFile(disk.drive.file("data/xy0001.2d")), disk.map);
    struct stat info {};
    EXPECT_EQ(::lstat(disk.drive.file("data/alias.2d").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // No other file appeared beside the map.
    for (const char* other : {"data/XY0001.2D", "data/XY0001.2d", "DATA"})
        EXPECT_NE(::access(disk.drive.file(other).c_str(), F_OK), 0) << other;
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormOfTheMapName, MapFileOverwrite,
    testing::Values(OverwriteCase{"d:\\data", "xy0001.2d"},          // the name as proposed
                    OverwriteCase{"D:\\DATA", "XY0001.2D"},          // another letter case
                    OverwriteCase{"d:\\data", "XY0001.2d"},          // the name's case only
                    OverwriteCase{"@/data", "xy0001.2d"},            // the Linux path
                    OverwriteCase{"d:/data/", "xy0001.2d"},          // "/" and a doubled separator
                    OverwriteCase{"d:\\cuts\\..\\data", "xy0001.2d"},// ".."
                    OverwriteCase{"d:\\link", "xy0001.2d"},          // a link to the folder
                    OverwriteCase{"d:\\data", "alias.2d"},           // a link to the map
                    OverwriteCase{"d:\\data", "second.2d"},          // a second name of the file
                    OverwriteCase{"@/./data", "XY0001.2D"}),
    [](const auto& info) { return testsupport::caseName(info.index, std::string(info.param.folder) + info.param.name); });

TEST(MapFileOverwrite, RelativeFolderAndTheMapShownAfterAFailedRead)
{
    MapOnDisk disk;
    // The current folder is the drive folder, so the relative folder data is the map's own folder.
    testsupport::CurrentFolder here(disk.drive.path());
    MapRecord record = disk.record("data", "xy0001.2d");
    RecordedMessages sink;
    EXPECT_FALSE(pelmora::SaveCutProfile(record, 1, sink));
    EXPECT_EQ(sink.shown.size(), 1u);

    // A later read failed: the map path names that file, the map shown is still the first.
    record.mapPath = "d:\\data\\xy0002.dat";
    record.saveFolder = "d:\\data";
    RecordedMessages again;
    // Axis 2 is refused in the same way, since the save still lands on the map shown; mapPath
    // naming another file does not lift the check.
    EXPECT_FALSE(pelmora::SaveCutProfile(record, 2, again));
    ASSERT_EQ(again.shown.size(), 1u);
    EXPECT_EQ(again.shown[0].text,
              "<d:\\data\\xy0001.2d> est le fichier de la carte lue : rien n'est \xE9" "crit");
    EXPECT_EQ(testsupport::readFile(disk.drive.file("data/xy0001.2d")), disk.map);
}

// Names beside the map, and the map's name in another folder, are saved as before.
TEST(MapFileOverwrite, OtherNamesAreWritten)
{
    MapOnDisk disk;
    // Names that only share a stem or an ending with the map, and the map's name in another
    // folder, are written and leave the map as it was.
    for (const OverwriteCase& c : {OverwriteCase{"d:\\data", "xy0001.00"}, OverwriteCase{"d:\\data", "xy0001.2d.00"},
                                   OverwriteCase{"d:\\data", "xy0001"}, OverwriteCase{"d:\\cuts", "xy0001.2d"}}) {
        MapRecord record = disk.record(c.folder, c.name);
        RecordedMessages sink;
        EXPECT_TRUE(pelmora::SaveCutProfile(record, 1, sink)) << c.folder << " " << c.name;
        EXPECT_TRUE(sink.shown.empty());
        EXPECT_EQ(testsupport::readFile(disk.drive.file("data/xy0001.2d")), disk.map);
    }
    // The copy in cuts begins with its own name, which is how the title line starts.
    EXPECT_EQ(testsupport::readFile(disk.drive.file("cuts/xy0001.2d")).substr(0, 9), "xy0001.2d");
}

}  // namespace
