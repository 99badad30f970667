// Run numbers inside data file names.
#include "reduction/run_names.h"
#include "platform/trim.h"

#include <gtest/gtest.h>

using namespace reduction;

TEST(RunNames, SplitAndRename)
{
    struct Case {
        std::string name;
        bool found;
        long long run;
        std::string plusTwo;
    };
    for (const Case& c : {
             Case{"tv01234.nxs", true, 1234, "tv01236.nxs"},
             Case{"data/tv01234.nxs;2", true, 1234, "data/tv01236.nxs;2"},
             Case{"c:\\d.1\\tv09999.dat", true, 9999, "c:\\d.1\\tv10001.dat"},
             Case{"tv0099.dat", true, 99, "tv0101.dat"},
             Case{"tv7.nex", true, 7, "tv9.nex"},
             Case{"run12", true, 12, "run14"},
             Case{"abc.dat", false, 0, ""},
             Case{"12/abc.dat", false, 0, ""},
             Case{"a.b/run.dat", false, 0, ""},
         }) {
        std::optional<RunName> split = splitRunName(c.name);
        ASSERT_EQ(split.has_value(), c.found) << c.name;
        if (!split)
            continue;
        EXPECT_EQ(split->run, c.run) << c.name;
        EXPECT_EQ(withRun(*split, split->run + 2), c.plusTwo) << c.name;
    }
}

TEST(RunNames, LowerCase)
{
    EXPECT_EQ(platform::lowerCaseLatin1("TV01234.NXS"), "tv01234.nxs");
    EXPECT_EQ(platform::lowerCaseLatin1("\xC9t\xD7"), "\xE9t\xD7");
}
