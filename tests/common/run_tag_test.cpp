#include "common/run_tag.h"

#include <gtest/gtest.h>

using namespace common;

TEST(RunTag, TagsAndFileNames)
{
    EXPECT_EQ(runTag(1234, 5), "TV1234.05");
    EXPECT_EQ(runTag(7, 0), "TV0007.00");
    EXPECT_EQ(rawCountFileName(1234), "tv1234.dat");
    EXPECT_EQ(curveFileName(1234, 5), "tv1234.05");
    EXPECT_EQ(curveFileName(42, 11), "tv0042.11");
}

TEST(RunTag, NextDerivedName)
{
    struct Case {
        const char* name;
        std::optional<std::string> next;
    } cases[] = {
        {"tv1234.dat", "tv1234.00"},
        {"C:\\DATA\\TV1234.DAT", "C:\\DATA\\TV1234.00"},
        {"tv1234.05", "tv1234.06"},
        {"  tv1234.09  ", "tv1234.10"},
        {"tv1234.98", "tv1234.99"},
        {"tv1234.99", std::nullopt},
        {"c:\\my.data\\tv1234.01", "c:\\my.data\\tv1234.02"},
        {"c:\\my.data\\noext", std::nullopt},
        {"file.txt", std::nullopt},
        {"tv1234.5", std::nullopt},
        {"tv1234.123", std::nullopt},
        {"tv1234.0a", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextDerivedName(c.name), c.next) << c.name;
}

TEST(RunTag, TitleFromAFileName)
{
    std::string title = "TV0000.00 Reflectivity of sample A";
    std::string rest = std::string(" Reflectivity of sample A") + std::string(132 - 34, ' ');
    EXPECT_EQ(runTagTitle("tv1234.05", title), "TV1234.05" + rest);
    EXPECT_EQ(runTagTitle("ab   99.1", title), "TV0099.01" + rest);
    // No "." at positions 6 to 20: title unchanged, padded to 132.
    EXPECT_EQ(runTagTitle("tv.05", title), title + std::string(132 - title.size(), ' '));
    // Run number that is no number: title unchanged.
    EXPECT_EQ(runTagTitle("tvabcd.05", title).substr(0, 9), "TV0000.00");
    // The name is cut at 20 characters: the "." at 21 is not seen.
    EXPECT_EQ(runTagTitle("c:\\data\\folder\\tv1234.05", title).substr(0, 9), "TV0000.00");
}
