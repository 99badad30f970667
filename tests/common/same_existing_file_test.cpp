// The check of a save against the files its data came from: blank names stand for no file.
#include "common/same_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

using testsupport::CurrentFolder;
using testsupport::TempFolder;
using testsupport::writeFile;

TEST(SameExistingFile, BlankNamesAreNoFileAsInSameFile)
{
    TempFolder folder;
    writeFile(folder.file("data.dat"), "T\r\n");
    CurrentFolder current(folder.path());
    // A blank name opens the current folder as a path: two of them are still not one file.
    const std::pair<const char*, const char*> blank[] = {{"", ""}, {" ", "  "}, {"", "data.dat"}, {"data.dat", " "}};
    for (auto [a, b] : blank) {
        EXPECT_FALSE(common::sameExistingFile(a, b)) << '"' << a << "\" \"" << b << '"';
        EXPECT_FALSE(common::sameFile(a, b)) << '"' << a << "\" \"" << b << '"';
    }
    EXPECT_TRUE(common::sameExistingFile("data.dat", folder.file("data.dat")));
    EXPECT_TRUE(common::sameExistingFile("./data.dat", "data.dat"));
}
