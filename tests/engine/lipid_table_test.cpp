// The lipid table: its fields, the slips of its reader, and the table the suite ships (its
// lipids, and their head and tail formulas adding up to each lipid's).
#include "engine/components/lipid_table.h"

#include "common/compound_formula.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using sepdrin::parseLipidTable;

TEST(LipidTable, ReadsSourcesAndLipids)
{
    const std::string text = "# a small table\r\n"
                             "source = A1 First Author, J. Lipids 1 (2001) 1-2\r\n"
                             "\r\n"
                             "source = B2\tSecond Author 2002   # the reference ends before a comment\r\n"
                             "lipid = XPC  C10H18NO8P 319 A1  C2,Hx3 52.5e0 A1+B2\r\n"
                             "lipid = d-XPC C10H18NO8P 319.0 B2 C2D3 52.5 B2\n";
    const sepdrin::LipidTable t = parseLipidTable(text);
    ASSERT_EQ(t.message, "");
    ASSERT_EQ(t.sources.size(), 2u);
    EXPECT_EQ(t.sources[0].key, "A1");
    EXPECT_EQ(t.sources[0].reference, "First Author, J. Lipids 1 (2001) 1-2");
    EXPECT_EQ(t.sources[1].reference, "Second Author 2002");
    EXPECT_EQ(t.sources[1].line, 4);
    ASSERT_EQ(t.lipids.size(), 2u);
    const sepdrin::Lipid* x = t.find("XPC");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->line, 5);
    EXPECT_EQ(x->head.formula, "C10H18NO8P");
    EXPECT_EQ(x->head.volume, 319.0);
    EXPECT_EQ(x->head.sources, std::vector<std::string>{"A1"});
    EXPECT_EQ(x->tail.formula, "C2,Hx3");
    EXPECT_EQ(x->tail.volume, 52.5);
    EXPECT_EQ(x->tail.sources, (std::vector<std::string>{"A1", "B2"}));
    EXPECT_EQ(t.find("d-XPC")->tail.formula, "C2D3");
    EXPECT_EQ(t.find("xpc"), nullptr);  // names are compared exactly
}

TEST(LipidTable, SlipsNameTheLineAndRefuseTheTable)
{
    const std::string sources = "source = S1 One 2001\nsource = S2 Two 2002\n";
    const std::string good = "lipid = XPC C10H18NO8P 319 S1 C26H54 782 S2\n";
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"", " lipids.dat has no lipid"},
        {sources, " lipids.dat has no lipid"},
        {sources + "lipid XPC\n", " lipids.dat line 3: \"lipid XPC\" is not key = value"},
        {sources + "volume = 3\n", " lipids.dat line 3: unknown key \"volume\" (source or lipid)"},
        {"source = S1\n", " lipids.dat line 1: source: must be <key> <reference>"},
        {"source = S1 One\n\nsource = S1 Again\n", " lipids.dat line 3: source: S1 given twice (first on line 1)"},
        {"source = S1+S2 One\n", " lipids.dat line 1: source: the key S1+S2 holds a \"+\""},
        {sources + "lipid = XPC C10H18NO8P 319 S1 C26H54 782\n",
         " lipids.dat line 3: lipid: must be <name> <head formula> <head volume> <head sources> <tail formula> "
         "<tail volume> <tail sources>"},
        {sources + "lipid = XPC C10H18NO8P 319 S1 C26H54 782 S2 S1\n",
         " lipids.dat line 3: lipid: must be <name> <head formula> <head volume> <head sources> <tail formula> "
         "<tail volume> <tail sources>"},
        {sources + good + good, " lipids.dat line 4: lipid: XPC given twice (first on line 3)"},
        {sources + "lipid = XPC C10H18x 319 S1 C26H54 782 S2\n",
         " lipids.dat line 3: lipid: XPC head: the formula C10H18x cannot be read: Wrong concentration in H18x"},
        {sources + "lipid = XPC C10H18NO8P 319 S1 C0H54 782 S2\n",
         " lipids.dat line 3: lipid: XPC tail: the formula C0H54 cannot be read: Null concentration inC0"},
        {sources + "lipid = XPC C10H18NO8P 3l9 S1 C26H54 782 S2\n",
         " lipids.dat line 3: lipid: XPC head: the volume must be a number above 0, not \"3l9\""},
        {sources + "lipid = XPC C10H18NO8P 319 S1 C26H54 0 S2\n",
         " lipids.dat line 3: lipid: XPC tail: the volume must be a number above 0, not \"0\""},
        {sources + "lipid = XPC C10H18NO8P 319 S1 C26H54 -782 S2\n",
         " lipids.dat line 3: lipid: XPC tail: the volume must be a number above 0, not \"-782\""},
        {sources + "lipid = XPC C10H18NO8P 319 S3 C26H54 782 S2\n",
         " lipids.dat line 3: lipid: XPC head: \"S3\" is no source of the lines above"},
        {sources + "lipid = XPC C10H18NO8P 319 S1 C26H54 782 S2+\n",
         " lipids.dat line 3: lipid: XPC tail: \"\" is no source of the lines above"},
        {"lipid = XPC C10H18NO8P 319 S1 C26H54 782 S1\nsource = S1 Later 2003\n",
         " lipids.dat line 1: lipid: XPC head: \"S1\" is no source of the lines above"},
        // A slip after good lines refuses them too: no lipid of a damaged table is used.
        {sources + good + "lipid = YPC C10H18NO8P 319 S1 C26H54 782 S1+S9\n",
         " lipids.dat line 4: lipid: YPC tail: \"S9\" is no source of the lines above"},
    };
    for (const Case& c : cases) {
        const sepdrin::LipidTable t = parseLipidTable(c.text);
        EXPECT_EQ(t.message, c.message) << c.text;
        EXPECT_TRUE(t.lipids.empty()) << c.text;
    }
}

TEST(LipidTable, AFileThatCannotBeReadGivesNoLipid)
{
    const sepdrin::LipidTable t = sepdrin::readLipidTable("/nonexistent/lipids.dat");
    EXPECT_TRUE(t.lipids.empty());
    EXPECT_EQ(t.message.rfind("/nonexistent/lipids.dat : ", 0), 0u) << t.message;
}

// Atoms per molecule by element, D counted as H, Hx (an exchangeable hydrogen) as H too.
std::map<std::string, double> atoms(const std::string& formula)
{
    const common::CompoundParse parse = common::ParseCompound(formula);
    EXPECT_TRUE(parse.ok()) << formula;
    std::map<std::string, double> counts;
    for (const common::CompoundComponent& c : parse.components)
        counts[c.element == "Hx" ? "H" : c.element] += c.typedCount;
    return counts;
}

TEST(LipidTable, TheShippedTableHoldsThePhosphatidylcholines)
{
    const sepdrin::LipidTable t = sepdrin::readLipidTable(SHIPPED_LIPIDS);
    ASSERT_EQ(t.message, "");
    // Each lipid with its whole formula, and the protiated lipid whose volumes it takes.
    const struct {
        const char* name;
        const char* molecule;
        const char* protiated;
    } lipids[] = {
        {"DLPC", "C32H64NO8P", "DLPC"},     {"DMPC", "C36H72NO8P", "DMPC"},     {"DPPC", "C40H80NO8P", "DPPC"},
        {"DSPC", "C44H88NO8P", "DSPC"},     {"POPC", "C42H82NO8P", "POPC"},     {"DOPC", "C44H84NO8P", "DOPC"},
        {"d54-DMPC", "C36H72NO8P", "DMPC"}, {"d62-DPPC", "C40H80NO8P", "DPPC"}, {"d70-DSPC", "C44H88NO8P", "DSPC"},
        {"d31-POPC", "C42H82NO8P", "POPC"},
    };
    for (const auto& l : lipids) {
        const sepdrin::Lipid* lipid = t.find(l.name);
        ASSERT_NE(lipid, nullptr) << l.name;
        std::map<std::string, double> parts = atoms(lipid->head.formula);
        for (const auto& [element, count] : atoms(lipid->tail.formula)) parts[element] += count;
        EXPECT_EQ(parts, atoms(l.molecule)) << l.name;
        const sepdrin::Lipid* protiated = t.find(l.protiated);
        EXPECT_EQ(lipid->head.volume, protiated->head.volume) << l.name;
        EXPECT_EQ(lipid->tail.volume, protiated->tail.volume) << l.name;
        EXPECT_FALSE(lipid->head.sources.empty());
        EXPECT_FALSE(lipid->tail.sources.empty());
    }
}

}  // namespace
