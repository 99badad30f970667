// The resolved path of a name: links, "." and ".." resolved as far as the path exists, the rest
// kept as written. It is read back from the kernel where the name (or its folder) exists, and
// must give what resolving it part by part gives.
#include "common/same_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

using testsupport::CurrentFolder;
using testsupport::TempFolder;
using testsupport::writeFile;

TEST(ResolvedPath, GivesWhatResolvingPartByPartGives)
{
    TempFolder folder;
    const fs::path root = folder.path();
    fs::create_directories(root / "data" / "deep");
    writeFile((root / "data" / "run.dat").string(), "T\r\n");
    fs::create_directory_symlink(root / "data", root / "linked");
    fs::create_symlink(root / "data" / "run.dat", root / "data" / "alias.dat");
    fs::create_symlink(root / "data" / "gone.dat", root / "data" / "dangling.dat");
    CurrentFolder current(folder.path());
    const char* names[] = {
        "data/run.dat",              // a file
        "./data/../data/run.dat",    // "." and ".."
        "linked/run.dat",            // through a linked folder
        "data/alias.dat",            // a link to a file
        "linked/new.dat",            // a file to be made, in a linked folder
        "linked/deep/../new.dat",    // the same after ".."
        "data/dangling.dat",         // a link to no file: kept as named
        "missing/folder/new.dat",    // under folders that do not exist
        "linked/missing/../new.dat", // ".." after a folder that does not exist
        "data",                      // a folder
        "linked/",                   // a folder named with its slash
        ".",
        "/",
    };
    for (const char* name : names) {
        const fs::path expected = fs::weakly_canonical(fs::absolute(name));
        EXPECT_EQ(common::resolvedPath(name), expected.string()) << name;
    }
    // A linked folder's files resolve into the folder itself.
    EXPECT_EQ(common::resolvedPath("linked/new.dat"), (fs::canonical(root / "data") / "new.dat").string());
}
