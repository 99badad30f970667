#include "common/tab_table.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::vector<std::string>> rowsOf(const std::string& bytes, std::size_t tabs, std::size_t maxRows,
                                             std::string& message)
{
    std::vector<std::vector<std::string>> rows;
    message = common::readTabRows(bytes, "t.dat", tabs, maxRows, [&rows](std::vector<std::string>& f) { rows.push_back(f); });
    return rows;
}

TEST(TabTable, HeadingAndTabLinesPassedOverRestOfLineLast)
{
    std::string message;
    const auto rows = rowsOf("a\tb\tc\r\nH\t1\tx\ty\r\n\tnote\r\nO\t2\t\r\n", 2, 10, message);
    EXPECT_EQ(message, "");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"H", "1", "x\ty"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"O", "2", ""}));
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

}  // namespace
