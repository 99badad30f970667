// Windows-form paths on Linux folders.
#include "platform/paths.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using testsupport::ScopedEnv;

TEST(Paths, DriveLettersAndSeparators)
{
    ScopedEnv home("HOME", "/home/exp");
    ScopedEnv d("SUITE_DRIVE_D", "/mnt/data");
    ScopedEnv c("SUITE_DRIVE_C", nullptr);
    struct Case { const char* in; const char* out; } cases[] = {
        {"c:\\data\\tv9999.99", "/home/exp/data/tv9999.99"},
        {"C:/data/x.dat", "/home/exp/data/x.dat"},
        {"d:\\run\\a.1D", "/mnt/data/run/a.1D"},
        {"d:file", "/mnt/data/file"},
        {"sub\\dir\\f.par", "sub/dir/f.par"},
        {"/abs/unix/path", "/abs/unix/path"},
        {"", ""},
    };
    for (const auto& k : cases) EXPECT_EQ(platform::nativePath(k.in), k.out) << k.in;
}

TEST(Paths, JoinAvoidsDoubledSeparators)
{
    EXPECT_EQ(platform::joinPath("/a", "b"), "/a/b");
    EXPECT_EQ(platform::joinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(platform::joinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(platform::joinPath("", "b"), "b");
}
