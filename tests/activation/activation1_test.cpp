// Reading the activation table and the transport limit list.
#include "activation/activation1.h"
#include "activation_fixture.h"

#include <gtest/gtest.h>

namespace {

using activation::parseActivationTable;
using activation::parseTransportList;

TEST(ActivationTable, ReadsFieldsIntoCases)
{
    const auto t = parseActivationTable(activationtest::fixtureTable(), "activation4.da4");
    EXPECT_EQ(t.message, "");
    ASSERT_EQ(t.rows.size(), 8u);
    const auto& co = t.rows[2];
    EXPECT_EQ(co.symbol, "Co");
    EXPECT_EQ(co.molarMass, 58.93f);
    EXPECT_EQ(co.losAlamosTime, 3600.0f);
    EXPECT_EQ(co.field5, 7.0f);
    EXPECT_EQ(co.losAlamosIndex, 1.0f);
    EXPECT_EQ(co.torvinTime, 7200.0f);
    EXPECT_EQ(co.torvinIndex, 0.01f);
    const std::array<float, 11> cases = {100, 90, 80, 70, 1500, 1350, 1200, 1050, 60000, 55000, 50000};
    EXPECT_EQ(co.totalActivity, cases);
}

TEST(ActivationTable, LineRules)
{
    std::string line = "Fe\tx\t55.8abc\tnone\t\t2\tx\t-\t1\t";
    for (int i = 10; i <= 20; ++i) line += std::to_string(i) + "\t";
    const std::string text = "header\n\tpassed over, takes no row\n" + line + "anything after the twentieth TAB\r\n" + line + "\n";
    const auto t = parseActivationTable(text, "activation4.da4");
    EXPECT_EQ(t.message, "");
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].molarMass, 55.8f);
    EXPECT_EQ(t.rows[0].losAlamosTime, 0.0f);  // not a number
    EXPECT_EQ(t.rows[0].torvinTime, 0.0f);
    EXPECT_EQ(t.rows[0].totalActivity[0], 14.0f);  // field 14 is case 1
    EXPECT_EQ(t.rows[0].totalActivity[4], 10.0f);  // field 10 is case 5
    EXPECT_EQ(t.rows[0].totalActivity[10], 20.0f);
}

TEST(ActivationTable, ShortLineAndTooManyRows)
{
    const std::string good = activationtest::tableLine("H", 1, 0, 0, 1, 1);
    auto t = parseActivationTable("header\n" + good + "\nO\t1\t2\n" + good + "\n", "/x/activation4.da4");
    EXPECT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.message, "/x/activation4.da4 : line 3 has fewer than 20 TABs");
    std::string many = "header\n";
    for (int i = 0; i < 469; ++i) many += good + "\n";
    t = parseActivationTable(many, "activation4.da4");
    EXPECT_EQ(t.rows.size(), 468u);
    EXPECT_EQ(t.message, "activation4.da4 : more than 468 rows, line 470 and the following lines are not read");
}

TEST(ActivationTable, ANumberBeyondSinglePrecisionStopsWithTheRowsBefore)
{
    const std::string good = activationtest::tableLine("H", 1, 0, 0, 1, 1);
    for (std::size_t field = 3; field <= 20; ++field) {
        if (field == 7) continue;  // a text, not read
        for (const char* beyond : {"1E39", "-1e39", "1D300", "1e400"}) {
            std::string line = "Fe\t";
            for (std::size_t f = 2; f <= 20; ++f) line += (f == field ? std::string(beyond) : std::string("1")) + "\t";
            const auto t = parseActivationTable("header\r\n" + good + "\r\n" + line + "\r\n" + good + "\r\n", "/x/activation4.da4");
            ASSERT_EQ(t.rows.size(), 1u) << field << " " << beyond;
            EXPECT_EQ(t.message, "/x/activation4.da4 : line 3 has a number out of range in field " + std::to_string(field))
                << beyond;
        }
    }
}

TEST(ActivationTable, MissingFile)
{
    testsupport::TempFolder folder;
    const auto t = activation::readActivationTable(folder.file("activation4.da4"));
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(t.message, folder.file("activation4.da4") + " : File not found");
}

TEST(TransportList, QuotedAndBareNames)
{
    const auto l = parseTransportList(activationtest::fixtureTransportList(), "limits");
    EXPECT_EQ(l.message, "");
    ASSERT_EQ(l.entries.size(), 4u);
    EXPECT_EQ(l.entries[0].limit, 1000.0f);
    EXPECT_EQ(l.entries[0].name, "Co60");
    EXPECT_EQ(l.entries[1].name, "Cu64");
    EXPECT_EQ(l.entries[2].limit, 2.0f);
    EXPECT_EQ(l.entries[2].name, "Ni65");
    const auto split = parseTransportList("7\n\"Na24\"\n8, K42", "limits");
    ASSERT_EQ(split.entries.size(), 2u);
    EXPECT_EQ(split.entries[0].name, "Na24");
    EXPECT_EQ(split.entries[1].name, "K42");
}

TEST(TransportList, MissingNameAndTooManyEntries)
{
    const auto l = parseTransportList("10, Co60\n20\n", "/x/limits.txt");
    EXPECT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.message, "/x/limits.txt : entry 2 has no name");
    std::string many;
    for (int i = 0; i < 501; ++i) many += "1, X" + std::to_string(i) + "\r\n";
    const auto m = parseTransportList(many, "limits");
    EXPECT_EQ(m.entries.size(), 500u);
    EXPECT_EQ(m.message, "limits : more than 500 entries, entry 501 and the following are not read");
}

// An empty list, or a table without rows, is no longer taken in silence: every isotope would
// count with the limit 1, every element would be "not found".
TEST(TransportList, AListOrTableWithoutEntriesIsRefused)
{
    for (const char* text : {"", "\r\n", "  \r\n\r\n"}) {
        const auto l = parseTransportList(text, "/x/limits.txt");
        EXPECT_TRUE(l.entries.empty());
        EXPECT_EQ(l.message, "/x/limits.txt : has no entry");
    }
    const auto t = parseActivationTable("header only\r\n", "/x/activation4.da4");
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(t.message, "/x/activation4.da4 : has no row");
}

TEST(TransportList, ALimitBeyondSinglePrecisionStopsWithTheEntriesBefore)
{
    for (const char* beyond : {"1E39", "-1e39", "1D300", "1e400", "\"1e39\""}) {
        const auto l = parseTransportList("10, Co60\r\n" + std::string(beyond) + ", Cu64\r\n5, Ni65\r\n", "/x/limits.txt");
        ASSERT_EQ(l.entries.size(), 1u) << beyond;
        EXPECT_EQ(l.entries[0].name, "Co60");
        EXPECT_EQ(l.message, "/x/limits.txt : entry 2 has a limit out of range") << beyond;
    }
    const auto top = parseTransportList("3e38, Co60\r\n", "limits");
    EXPECT_EQ(top.message, "");
    ASSERT_EQ(top.entries.size(), 1u);
    EXPECT_EQ(top.entries[0].limit, 3e38f);
}

}  // namespace
