// The note that names the real path of a file that could not be used, and why.
#include "common/file_io.h"
#include "common/file_note.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

using testsupport::ScopedEnv;
using testsupport::TempFolder;

TEST(FileFailureReason, EachErrorNumberInPlainWords)
{
    TempFolder folder;
    struct Case {
        int code;
        std::string native;
        const char* reason;
    } cases[] = {
        {0, "", ""},
        {ENOENT, folder.file("none.dat"), "file not found"},
        {ENOENT, folder.file("no/none.dat"), "folder not found"},
        {ENOTDIR, folder.file("no/none.dat"), "folder not found"},
        {EISDIR, folder.path(), "is a folder"},
        {EACCES, "", "permission denied"},
        {EPERM, "", "permission denied"},
        {EROFS, "", "read-only file system"},
        {ENOSPC, "", "disk full"},
        {ENAMETOOLONG, "", "name too long"},
        {EIO, "", "input/output error"},
    };
    for (const Case& k : cases) EXPECT_EQ(common::fileFailureReason(k.code, k.native), k.reason) << k.code;
}

TEST(RealPath, WindowsNamesThroughTheDriveMappingRelativeNamesInTheFolder)
{
    ScopedEnv home("HOME", "/home/exp");
    ScopedEnv c("SUITE_DRIVE_C", nullptr);
    ScopedEnv m("SUITE_DRIVE_M", "/mnt/instrument/");
    TempFolder current;
    testsupport::CurrentFolder inside(current.path());
    struct Case {
        const char* name;
        std::string folder;
        std::string path;
    } cases[] = {
        {"c:\\data\\tv9999.00", "", "/home/exp/data/tv9999.00"},
        {"m:\\data\\tv4525.03", "/w", "/mnt/instrument/data/tv4525.03"},
        {"fit.txt", "/home/exp/vask-orn", "/home/exp/vask-orn/fit.txt"},
        {"fit.txt", ".", current.path() + "/fit.txt"},
        {"./sub\\fit.txt", "", current.path() + "/sub/fit.txt"},
        {"/abs//path/f", "/w", "/abs/path/f"},
    };
    for (const Case& k : cases) EXPECT_EQ(common::realPath(k.name, k.folder), k.path) << k.name;
}

TEST(FileNote, NamesThePathAndTheReasonAndNothingThatAddsNothing)
{
    TempFolder folder;
    ScopedEnv drive("SUITE_DRIVE_C", folder.path().c_str());
    std::filesystem::create_directory(folder.file("taken"));
    testsupport::writeFile(folder.file("here.dat"), "x");
    struct Case {
        const char* label;
        std::string name;
        int code;
        std::string note;
    } cases[] = {
        {"a missing folder, from the error number", "c:\\data\\tv9999.00", ENOTDIR,
         " (" + folder.path() + "/data/tv9999.00: folder not found)"},
        {"a missing folder, from the disk", "c:\\data\\tv9999.00", 0,
         " (" + folder.path() + "/data/tv9999.00: folder not found)"},
        {"a folder in the file's place", "c:\\taken", 0, " (" + folder.path() + "/taken: is a folder)"},
        {"a missing file in a folder that exists", "c:\\none.dat", 0, " (" + folder.path() + "/none.dat: file not found)"},
        {"nothing amiss on disk", "c:\\here.dat", 0, " (" + folder.path() + "/here.dat)"},
        {"a native name with its reason", folder.file("here.dat"), EACCES, " (permission denied)"},
        {"a native name and no reason", folder.file("here.dat"), 0, ""},
        {"a native folder with its closing separator", folder.path() + "/", 0, " (is a folder)"},
        {"no name", "", ENOENT, ""},
        {"a blank name", "   ", ENOENT, ""},
    };
    for (const Case& k : cases) EXPECT_EQ(common::fileNote(k.name, k.code), k.note) << k.label;
    // The file used, when it is not the one the message shows.
    EXPECT_EQ(common::fileNoteAt(folder.file("tv0001.dat"), folder.file("TV0001.DAT"), ENOENT),
              " (" + folder.path() + "/TV0001.DAT: file not found)");
}

TEST(FileFailure, CarriesTheErrorNumberBesideItsDescription)
{
    TempFolder folder;
    common::FileFailure failure;
    std::string bytes = "kept";
    EXPECT_FALSE(common::readWholeFile(folder.file("no/such.dat"), bytes, failure));
    EXPECT_EQ(failure.code, ENOTDIR);
    EXPECT_EQ(failure.text, "Path not found");
    EXPECT_EQ(bytes, "kept");

    std::filesystem::create_directory(folder.file("taken"));
    EXPECT_FALSE(common::replaceFile(folder.file("taken"), "x", failure));
    EXPECT_EQ(common::fileFailureReason(failure.code, folder.file("taken")), "is a folder");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() + "/taken"));
}
