/*
 * Checks that clipShape turns clipboard text with CRLF, LF or CR line ends into CR-separated text
 * and drops one trailing line end. It also checks the line and column counts clipShape reports,
 * and that trimBlanks strips the blanks around a text.
 */
#include "platform/grid_editing.h"

#include <gtest/gtest.h>

TEST(GridEditing, ClipShapeOfClipboardTexts)
{
    struct Case {
        std::string clipboard, text;
        double lines, columns;
    };
    // Uneven rows give a fractional column count, so 2 and 3 cells make 2.5. An empty clipboard
    // still counts as one line of one cell.
    for (const Case& c : std::vector<Case>{
             {"1\t2\r\n3\t4\r\n", "1\t2\r3\t4", 2, 2},
             {"1\t2\n3\t4\n", "1\t2\r3\t4", 2, 2},  // line feeds alone, as Linux programs copy
             {"1\t2\r3\t4", "1\t2\r3\t4", 2, 2},
             {"1\t2\r3\t4\t5", "1\t2\r3\t4\t5", 2, 2.5},
             {"7", "7", 1, 1},
             {"", "", 1, 1},
         }) {
        const platform::ClipShape s = platform::clipShape(c.clipboard);
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.lines, c.lines);
        EXPECT_EQ(s.columns, c.columns);
    }
    EXPECT_EQ(platform::trimBlanks("  7 "), "7");
    EXPECT_EQ(platform::trimBlanks("   "), "");
}
