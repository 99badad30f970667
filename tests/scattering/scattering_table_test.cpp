// Reading the scattering table, and the table the program ships.
#include "scattering/scattering_table.h"
#include "scattering_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using scattering::parseScatteringTable;

const std::string kRowTail = "\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14";

TEST(ScatteringTable, ReadsTheFixture)
{
    const auto t = parseScatteringTable(scatteringtest::fixtureTable(), "nbdat3.dat");
    EXPECT_EQ(t.message, "");
    ASSERT_EQ(t.rows.size(), 9u);
    const auto& h = t.rows[0];
    EXPECT_EQ(h.name, "H");
    EXPECT_EQ(h.molarMass, 1.00794f);
    EXPECT_EQ(h.density, 0.0708f);
    EXPECT_EQ(h.number, 1);
    EXPECT_EQ(h.isotope, 0);
    EXPECT_EQ(h.bcReal, -3.7409f);
    EXPECT_FALSE(h.bcImag);
    EXPECT_EQ(h.sigmaA, 0.3326f);  // CR of the line end not part of the last field
    EXPECT_EQ(t.rows[2].isotope, 2);
    EXPECT_FALSE(t.rows[3].sigmaA);
    EXPECT_EQ(t.rows[7].density, 0.0f);  // "*" density reads as 0
    EXPECT_EQ(t.rows[6].bcImag, -1.2f);
}

TEST(ScatteringTable, FieldRules)
{
    const std::string text = "header\n"
                             "\tskipped line that takes no row number\n"
                             "A\t2.5\t*\t3.5\t2.5\tany\ttext\t*\t 0 \t-0\t1e1\t-2\t*\t0\t*\r\n"
                             "B\t1\t1\t1\t1\t\t\t1\t1\t1\t1\t1\t1\t1\t7 \n";
    const auto t = parseScatteringTable(text, "nbdat3.dat");
    EXPECT_EQ(t.message, "");
    ASSERT_EQ(t.rows.size(), 2u);
    const auto& a = t.rows[0];
    EXPECT_EQ(a.name, "A");
    EXPECT_EQ(a.molarMass, 2.5f);
    EXPECT_EQ(a.density, 0.0f);  // "*": no density in the table
    EXPECT_EQ(a.number, 4);   // 3.5 rounds to the even 4
    EXPECT_EQ(a.isotope, 2);  // 2.5 rounds to the even 2
    EXPECT_FALSE(a.bcReal);
    EXPECT_EQ(a.bcImag, 0.0f);  // blanks around a number are allowed
    EXPECT_EQ(a.biReal, 0.0f);
    EXPECT_EQ(a.biImag, 10.0f);
    EXPECT_EQ(a.sigmaC, -2.0f);
    EXPECT_FALSE(a.sigmaI);
    EXPECT_EQ(a.sigmaS, 0.0f);
    EXPECT_FALSE(a.sigmaA);  // "*" followed by CR LF is still the missing marker
    EXPECT_EQ(t.rows[1].sigmaA, 7.0f);
}

// A damaged field is no longer read by its first digits, nor as 0: the table is refused at its
// line, the rows before it kept, as for a short line.
TEST(ScatteringTable, ADamagedFieldStopsWithTheRowsBefore)
{
    const struct {
        std::size_t field;
        const char* text;
    } cases[] = {
        {8, "1O.3"}, {3, "8,902"}, {2, "abc"}, {9, ""}, {15, "inf"}, {12, "nan"}, {4, " * "},
        {2, "*"}, {5, "*"}, {14, "1 2"}, {15, "7\tcomment"}, {11, "0x10"},
    };
    for (const auto& c : cases) {
        std::string line = "B";
        for (std::size_t f = 2; f <= 15; ++f) line += "\t" + (f == c.field ? std::string(c.text) : std::string("1"));
        const auto t = parseScatteringTable("header\r\nA" + kRowTail + "\r\n" + line + "\r\nC" + kRowTail + "\r\n",
                                            "/opt/x/nbdat3.dat");
        ASSERT_EQ(t.rows.size(), 1u) << c.text;
        EXPECT_EQ(t.message, "/opt/x/nbdat3.dat : line 3 has \"" + std::string(c.text) + "\" in field " +
                                 std::to_string(c.field) + ", which is not a number");
    }
}

// A table without rows (empty, a header alone, a file of another kind) is refused at start.
TEST(ScatteringTable, ATableWithoutRowsIsRefused)
{
    for (const std::string& text : {std::string(), std::string("header only\r\n"),
                                   std::string("\x89PNG\x1a\x00\x00\x00IHDR\x00", 13)}) {
        const auto t = parseScatteringTable(text, "/opt/x/nbdat3.dat");
        EXPECT_TRUE(t.rows.empty());
        EXPECT_EQ(t.message, "/opt/x/nbdat3.dat : has no row");
    }
    EXPECT_EQ(parseScatteringTable("header\n\x01\x02\tbinary\n", "nbdat3.dat").message,
              "nbdat3.dat : line 2 has fewer than 14 TABs");
}

TEST(ScatteringTable, ShortLineStopsWithTheRowsBefore)
{
    const std::string text = "header\nA" + kRowTail + "\nB\t1\t2\nC" + kRowTail + "\n";
    const auto t = parseScatteringTable(text, "/opt/x/nbdat3.dat");
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.message, "/opt/x/nbdat3.dat : line 3 has fewer than 14 TABs");
}

TEST(ScatteringTable, ANumberBeyondSinglePrecisionStopsWithTheRowsBefore)
{
    // Every numeric field, the fifteenth included; "*" stays the missing marker.
    for (std::size_t field = 2; field <= 15; ++field) {
        if (field == 6 || field == 7) continue;  // texts, not read
        for (const char* beyond : {"1E39", "-1e39", "1D300", "1e400"}) {
            std::string line = "B";
            for (std::size_t f = 2; f <= 15; ++f) line += "\t" + (f == field ? std::string(beyond) : std::string("1"));
            const std::string text = "header\r\nA" + kRowTail + "\r\n" + line + "\r\nC" + kRowTail + "\r\n";
            const auto t = parseScatteringTable(text, "/opt/x/nbdat3.dat");
            ASSERT_EQ(t.rows.size(), 1u) << field << " " << beyond;
            EXPECT_EQ(t.rows[0].name, "A");
            EXPECT_EQ(t.message, "/opt/x/nbdat3.dat : line 3 has a number out of range in field " + std::to_string(field))
                << beyond;
        }
    }
    const auto t = parseScatteringTable("header\nA\t3e38\t1\t1\t1\t\t\t1\t1\t1\t1\t1\t1\t1\t-3e38\n", "nbdat3.dat");
    EXPECT_EQ(t.message, "");
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].molarMass, 3e38f);
    EXPECT_EQ(t.rows[0].sigmaA, -3e38f);
}

TEST(ScatteringTable, At468RowsAtMost)
{
    std::string text = "header\r\n";
    for (int i = 0; i < 469; ++i) text += "A" + kRowTail + "\r\n";
    const auto t = parseScatteringTable(text, "nbdat3.dat");
    EXPECT_EQ(t.rows.size(), 468u);
    EXPECT_EQ(t.message, "nbdat3.dat : more than 468 rows, line 470 and the following lines are not read");
}

TEST(ScatteringTable, MissingFileGivesAMessageNamingIt)
{
    testsupport::TempFolder folder;
    const auto t = scattering::readScatteringTable(folder.file("nbdat3.dat"));
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(t.message, folder.file("nbdat3.dat") + " : File not found");
}

TEST(ShippedScatteringTable, WholeAndInShape)
{
    const std::string bytes = testsupport::readFile(SHIPPED_NBDAT3);
    const auto t = parseScatteringTable(bytes, "nbdat3.dat");
    EXPECT_EQ(t.message, "");
    EXPECT_GT(t.rows.size(), 300u);
    EXPECT_LE(t.rows.size(), 468u);
    std::size_t start = 0;
    int line = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        const std::string text = bytes.substr(start, end - start);
        if (++line == 1) {
            EXPECT_NE(text.find("Neutron News Vol. 3, No. 3 (1992)"), std::string::npos);
            EXPECT_NE(text.find("python3-periodictable"), std::string::npos);
        } else {
            EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 14) << "line " << line;
        }
        start = end + 2;
    }
    ASSERT_GE(t.rows.size(), 4u);
    EXPECT_EQ(t.rows[0].name, "H");
    EXPECT_EQ(t.rows[0].isotope, 0);
    EXPECT_GT(t.rows[0].density, 0.0f);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(t.rows[i].name, "H");
        EXPECT_EQ(t.rows[i].isotope, i);
    }
    // Every element has its natural row first.
    std::set<std::string> seen;
    std::string previous;
    for (const auto& row : t.rows) {
        if (row.name != previous) {
            EXPECT_EQ(row.isotope, 0) << row.name;
            EXPECT_TRUE(seen.insert(row.name).second) << row.name << " appears in two blocks";
        }
        previous = row.name;
    }
}

}  // namespace
