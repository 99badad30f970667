// File names given inside files and boxes, as paths in a folder.
#include "common/file_io.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using testsupport::ScopedEnv;

TEST(PathInFolder, RelativeNamesLieInTheFolderOthersStandAlone)
{
    ScopedEnv home("HOME", "/home/exp");
    ScopedEnv c("SUITE_DRIVE_C", nullptr);
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"fit.txt", "/work/run/fit.txt"},
        {"sub\\curve.dat", "/work/run/sub/curve.dat"},
        {"c:\\data\\tv4525.03", "/home/exp/data/tv4525.03"},
        {"/abs/unix/path", "/abs/unix/path"},
    };
    for (const Case& k : cases) EXPECT_EQ(common::pathInFolder("/work/run", k.name), k.path) << k.name;
}
