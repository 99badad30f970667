#include "common/tab_table.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::vector<std::string>> rowsOf(const std::string& bytes, std::size_t tabs, std::size_t maxRows,
                                             std::string& message)
{
    std::vector<std::vector<std::string>> rows;
    message = common::readTabRows(bytes, "t.dat", tabs, maxRows, [&rows](std::vector<std::string>& f, std::size_t line) {
        if (f[0] == "bad") return std::string("has a bad row");
        f.push_back(std::to_string(line));  // the line's number comes last
        rows.push_back(f);
        return std::string();
    });
    return rows;
}

TEST(TabTable, HeadingAndTabLinesPassedOverRestOfLineLast)
{
    std::string message;
    const auto rows = rowsOf("a\tb\tc\r\nH\t1\tx\ty\r\n\tnote\r\nO\t2\t\r\n", 2, 10, message);
    EXPECT_EQ(message, "");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"H", "1", "x\ty", "2"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"O", "2", "", "4"}));
}

TEST(TabTable, ShortLineAndRowCapStopWithTheRowsBeforeKept)
{
    std::string message;
    auto rows = rowsOf("head\nA\t1\t\nB\t2\n", 2, 10, message);
    EXPECT_EQ(message, "t.dat : line 3 has fewer than 2 TABs");
    EXPECT_EQ(rows.size(), 1u);
    rows = rowsOf("head\nA\t\nB\t\nC\t\n", 1, 2, message);
    EXPECT_EQ(message, "t.dat : more than 2 rows, line 4 and the following lines are not read");
    EXPECT_EQ(rows.size(), 2u);
}

TEST(TabTable, ARefusedRowStopsWithTheRowsBeforeKept)
{
    std::string message;
    const auto rows = rowsOf("head\r\nA\t1\r\n\tnote\r\nbad\t2\r\nC\t3\r\n", 1, 10, message);
    EXPECT_EQ(message, "t.dat : line 4 has a bad row");
    EXPECT_EQ(rows.size(), 1u);
}

TEST(TabTable, ATextWithoutRowsIsRefused)
{
    std::string message;
    for (const char* text : {"", "head\r\n", "head\r\n\tnote only\r\n", "\x7f" "ELF\x02\x01"})
        EXPECT_TRUE(rowsOf(text, 1, 10, message).empty());
    EXPECT_EQ(message, "t.dat : has no row");
}

TEST(TabTable, WholeNumbersRefuseDamagedFields)
{
    const std::vector<std::string> fields = {"X", " 2.5 ", "1O.3", "8,902", "", "inf", "1e39", "1 2", "-3e38"};
    common::TabRowNumbers number(fields);
    EXPECT_EQ(number.whole(1), 2.5f);
    EXPECT_EQ(number.whole(8), -3e38f);
    EXPECT_EQ(number.fault(), "");
    const struct {
        std::size_t index;
        const char* fault;
    } cases[] = {
        {2, "has \"1O.3\" in field 3, which is not a number"},
        {3, "has \"8,902\" in field 4, which is not a number"},
        {4, "has \"\" in field 5, which is not a number"},
        {5, "has \"inf\" in field 6, which is not a number"},
        {6, "has a number out of range in field 7"},
        {7, "has \"1 2\" in field 8, which is not a number"},
    };
    for (const auto& c : cases) {
        common::TabRowNumbers one(fields);
        EXPECT_EQ(one.whole(c.index), 0.0f) << c.index;
        EXPECT_EQ(one.fault(), c.fault);
    }
}

TEST(TabTable, RowNumbersBeyondSinglePrecisionMakeTheFault)
{
    const std::vector<std::string> fields = {"X", "2.5", "abc", "1E39", "-1e400", "3e38", "1D300"};
    common::TabRowNumbers number(fields);
    EXPECT_EQ(number(1), 2.5f);
    EXPECT_EQ(number(2), 0.0f);
    EXPECT_EQ(number(5), 3e38f);
    EXPECT_EQ(number.fault(), "");
    struct Case {
        std::size_t index;
        const char* fault;
    };
    for (const Case& c : {Case{3, "has a number out of range in field 4"}, Case{4, "has a number out of range in field 5"},
                          Case{6, "has a number out of range in field 7"}}) {
        common::TabRowNumbers one(fields);
        EXPECT_EQ(one(c.index), 0.0f) << c.index;
        EXPECT_EQ(one.fault(), c.fault);
    }
    number(4);
    number(3);
    EXPECT_EQ(number.fault(), "has a number out of range in field 5") << "the first one found";
}

}  // namespace
