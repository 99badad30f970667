// The joint file as the "Joint fit" window reads and writes it: lines it does not show and
// comments kept, links, shares, weights and members edited as a table of cases, and a member
// folder's values read from its fit parameter file.
#include "brinmol/files/joint_file.h"

#include "brinmol/files/fit_parameter_file.h"
#include "brinmol/files/posterior_file.h"
#include "brinmol/files/uncertainty_file.h"
#include "fit_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brinmol;
using namespace brinmol::test;

namespace {

const std::string kFile =
    "# three contrasts of one film\r\n"
    "member = d2o   # heavy water\r\n"
    "member = cmw\r\n"
    "member = h2o\r\n"
    "\r\n"
    "share = thickness_2   roughness_2\r\n"
    "link = d2o.coef cmw.coef  # one scale for the two\r\n"
    "weight = h2o 2\r\n"
    "value = phi 0.3 0 1\r\n"
    "tie = d2o.Nb1_3 = (1 - phi) * 0.015 + phi * d2o.Nb1_4\r\n";

// kFile with line `replaced` (from 0) given as `by` (an empty text: the line goes).
std::string withLine(size_t replaced, const std::string& by)
{
    std::string out;
    size_t start = 0, line = 0;
    while (start < kFile.size()) {
        const size_t end = kFile.find("\r\n", start) + 2;
        out += line == replaced ? by : kFile.substr(start, end - start);
        start = end;
        ++line;
    }
    return out;
}

JointSetup readBack(const std::string& text)
{
    JointSetup s;
    EXPECT_EQ(readJointText(text, s), "");
    return s;
}

}  // namespace

TEST(JointFile, ReadsTheWindowsKindsAndKeepsEveryLineWhenNothingChanged)
{
    const JointSetup s = readBack(kFile);
    EXPECT_EQ(s.members, (std::vector<std::string>{"d2o", "cmw", "h2o"}));
    ASSERT_EQ(s.shares.size(), 1u);
    EXPECT_EQ(s.shares[0], (std::vector<std::string>{"thickness_2", "roughness_2"}));
    ASSERT_EQ(s.links.size(), 1u);
    EXPECT_EQ(s.links[0], (std::vector<JointCell>{{"d2o", "coef"}, {"cmw", "coef"}}));
    EXPECT_EQ(memberWeight(s, "h2o"), "2");
    EXPECT_EQ(memberWeight(s, "d2o"), "1");
    EXPECT_EQ(updatedJointText(kFile, s), kFile);
    // LF lines come back as CR LF, nothing else changed.
    std::string lf = kFile;
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    EXPECT_EQ(updatedJointText(lf, s), kFile);
    EXPECT_EQ(groupLabel(s, {"cmw", "coef"}), "L1");
    EXPECT_EQ(groupLabel(s, {"h2o", "roughness_2"}), "shared");
    EXPECT_EQ(groupLabel(s, {"h2o", "coef"}), "");
}

TEST(JointFile, EditsWriteTheirLinesAndKeepTheRest)
{
    struct Case {
        const char* name;
        std::function<std::string(JointSetup&)> edit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a new link follows the last link line",
         [](JointSetup& s) { return linkCells(s, {{"cmw", "roughness_3"}, {"h2o", "roughness_3"}}); },
         withLine(6, "link = d2o.coef cmw.coef  # one scale for the two\r\nlink = cmw.roughness_3 h2o.roughness_3\r\n")},
        {"a linked entry leaves its group, a group of one goes",
         [](JointSetup& s) { return linkCells(s, {{"cmw", "coef"}, {"h2o", "coef"}}); },
         withLine(6, "link = cmw.coef h2o.coef\r\n")},
        {"unlink ends the group",
         [](JointSetup& s) { unlinkCells(s, {{"d2o", "coef"}}); return std::string(); },
         withLine(6, "")},
        {"unlink of a shared name leaves the other names shared",
         [](JointSetup& s) { unlinkCells(s, {{"cmw", "thickness_2"}}); return std::string(); },
         withLine(5, "share = roughness_2\r\n")},
        {"sharing a linked name takes it out of its link",
         [](JointSetup& s) { return shareCells(s, {{"d2o", "coef"}, {"h2o", "coef"}}); },
         "# three contrasts of one film\r\nmember = d2o   # heavy water\r\nmember = cmw\r\nmember = h2o\r\n\r\n"
         "share = thickness_2   roughness_2\r\nshare = coef\r\nweight = h2o 2\r\nvalue = phi 0.3 0 1\r\n"
         "tie = d2o.Nb1_3 = (1 - phi) * 0.015 + phi * d2o.Nb1_4\r\n"},
        {"a removed member takes its weight and link entries",
         [](JointSetup& s) { removeMember(s, "cmw"); removeMember(s, "h2o"); return std::string(); },
         "# three contrasts of one film\r\nmember = d2o   # heavy water\r\n\r\nshare = thickness_2   roughness_2\r\n"
         "value = phi 0.3 0 1\r\ntie = d2o.Nb1_3 = (1 - phi) * 0.015 + phi * d2o.Nb1_4\r\n"},
        {"a weight of 1 drops its line", [](JointSetup& s) { return setMemberWeight(s, "h2o", "1"); }, withLine(7, "")},
        {"a new weight follows the weights",
         [](JointSetup& s) { return setMemberWeight(s, "cmw", "0.5"); },
         withLine(7, "weight = h2o 2\r\nweight = cmw 0.5\r\n")},
        {"a new member follows the members", [](JointSetup& s) { return addMember(s, "air"); },
         withLine(3, "member = h2o\r\nmember = air\r\n")},
    };
    for (const Case& c : cases) {
        JointSetup s = readBack(kFile);
        EXPECT_EQ(c.edit(s), "") << c.name;
        const std::string text = updatedJointText(kFile, s);
        EXPECT_EQ(text, c.expected) << c.name;
        // What was written reads back as the edit left it.
        const JointSetup again = readBack(text);
        EXPECT_EQ(again.members, s.members) << c.name;
        EXPECT_EQ(again.links, s.links) << c.name;
        EXPECT_EQ(again.shares, s.shares) << c.name;
    }
}

TEST(JointFile, SlipsAreRefusedAndChangeNothing)
{
    struct Case {
        const char* name;
        std::function<std::string(JointSetup&)> edit;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"one cell linked", [](JointSetup& s) { return linkCells(s, {{"h2o", "coef"}}); }, "at least two"},
        {"a length linked to an Nb",
         [](JointSetup& s) { return linkCells(s, {{"h2o", "roughness_3"}, {"cmw", "Nb1_3"}}); }, "one kind"},
        {"a shared name linked",
         [](JointSetup& s) { return linkCells(s, {{"h2o", "thickness_2"}, {"cmw", "thickness_3"}}); }, "shared"},
        {"one cell linked twice", [](JointSetup& s) { return linkCells(s, {{"h2o", "coef"}, {"h2o", "coef"}}); },
         "h2o.coef is chosen twice"},
        {"one cell twice among others",
         [](JointSetup& s) { return linkCells(s, {{"h2o", "roughness_3"}, {"cmw", "roughness_3"}, {"h2o", "roughness_3"}}); },
         "h2o.roughness_3 is chosen twice"},
        {"a weight of 0", [](JointSetup& s) { return setMemberWeight(s, "d2o", "0"); }, "from 1E-6 to 1E6"},
        {"a weight that is no number", [](JointSetup& s) { return setMemberWeight(s, "d2o", "two"); }, "from 1E-6 to 1E6"},
        {"a weight that overflows the cost", [](JointSetup& s) { return setMemberWeight(s, "d2o", "1E308"); },
         "from 1E-6 to 1E6"},
        {"a weight that underflows it", [](JointSetup& s) { return setMemberWeight(s, "d2o", "1E-300"); },
         "from 1E-6 to 1E6"},
        {"a member named twice", [](JointSetup& s) { return addMember(s, "cmw"); }, "already"},
        {"a member name with a dot", [](JointSetup& s) { return addMember(s, "d2o.b"); }, "\".\""},
        {"a 21st member",
         [](JointSetup& s) {
             for (int i = 0; i < 17; ++i) addMember(s, "m" + std::to_string(i));
             const JointSetup twenty = s;
             const std::string why = addMember(s, "late");
             return s.members == twenty.members ? why : std::string("added");
         },
         "20 members at most"},
    };
    for (const Case& c : cases) {
        JointSetup s = readBack(kFile);
        const std::string why = c.edit(s);
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        if (std::string(c.name) != "a 21st member") {
            EXPECT_EQ(updatedJointText(kFile, s), kFile) << c.name;
        }
    }
    JointSetup s;
    EXPECT_EQ(readJointText("member = a\r\nlink = a.coef\r\n", s), "line 2: a link line names at least two values");
    EXPECT_EQ(readJointText("link = acoef b.coef\r\n", s), "line 1: \"acoef\" is not <member>.<name>");
}

// The window reads the file as the engine does: a byte-order mark before the first line, a carriage
// return kept or trimmed where the engine keeps or trims it, "<member>.<name>" split at its last
// point; a file that says what the window shows is written back byte for byte.
TEST(JointFile, TheWindowReadsTheFileAsTheEngineDoes)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> members;
        std::vector<std::vector<JointCell>> links;
    };
    const std::vector<Case> cases = {
        {"a byte-order mark before the first member", "\xEF\xBB\xBFmember = d2o\r\nmember = h2o\r\n", {"d2o", "h2o"}, {}},
        {"a carriage return after the key", "member\r = d2o\r\nmember = h2o\r\n", {"d2o", "h2o"}, {}},
        {"carriage returns before the line's end", "member = d2o\r\r\r\nmember = h2o\r\r\n", {"d2o", "h2o"}, {}},
        {"a member whose name holds points", "member = v1.2\r\nmember = h2o\r\nlink = v1.2.coef h2o.coef\r\n",
         {"v1.2", "h2o"}, {{{"v1.2", "coef"}, {"h2o", "coef"}}}},
        {"a member beside the joint folder", "member = ../d2o\r\nmember = h2o\r\nlink = ../d2o.Nb1_3 h2o.Nb1_3\r\n",
         {"../d2o", "h2o"}, {{{"../d2o", "Nb1_3"}, {"h2o", "Nb1_3"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JointSetup s = readBack(c.text);
        EXPECT_EQ(s.members, c.members);
        EXPECT_EQ(s.links, c.links);
        EXPECT_EQ(updatedJointText(c.text, s), c.text);
        // A member added follows the others once, the mark staying at the file's start.
        ASSERT_EQ(addMember(s, "air"), "");
        const std::string added = updatedJointText(c.text, s);
        EXPECT_EQ(readBack(added).members.size(), c.members.size() + 1) << added;
        EXPECT_EQ(added.rfind("\xEF\xBB\xBF", 0) == 0, c.text.rfind("\xEF\xBB\xBF", 0) == 0);
    }
    // A byte-order mark before a first line the window rewrites stays at the file's start.
    const std::string marked = "\xEF\xBB\xBFweight = h2o 2\r\nmember = d2o\r\nmember = h2o\r\n";
    JointSetup s = readBack(marked);
    ASSERT_EQ(setMemberWeight(s, "h2o", "1"), "");
    EXPECT_EQ(updatedJointText(marked, s), "\xEF\xBB\xBFmember = d2o\r\nmember = h2o\r\n");
}

TEST(JointFile, AMembersFittedValuesComeFromItsFitParameterFile)
{
    testsupport::TempFolder folder;
    FitSetup model = exampleSetup();
    model.fitCoef = 1;
    ASSERT_EQ(makeMemberFolder(folder.path(), "d2o", model, folder.path()), "");
    EXPECT_NE(makeMemberFolder(folder.path(), "d2o", model, folder.path()).find("there already"), std::string::npos);
    const JointMember m = readJointMember(folder.path(), "d2o");
    EXPECT_EQ(m.problem, "");
    EXPECT_FALSE(m.fitted);
    EXPECT_EQ(m.valueNames, (std::vector<std::string>{"coef", "thickness_2", "roughness_3", "Nb1_3"}));
    EXPECT_EQ(m.valueTexts, (std::vector<std::string>{"1", "100", "5", "4.5"}));
    EXPECT_EQ(m.points, "");
    EXPECT_NE(readJointMember(folder.path(), "none").problem.find("no fit parameter file"), std::string::npos);
    // A value the member's own additions tie is not offered for linking.
    testsupport::writeFile(folder.file("d2o/sepdrin35.mdl"), "tie = roughness_3 = thickness_2 / 20\r\n");
    const JointMember tied = readJointMember(folder.path(), "d2o");
    EXPECT_EQ(tied.valueNames, (std::vector<std::string>{"coef", "thickness_2", "Nb1_3"}));
    EXPECT_EQ(tied.valueTexts, (std::vector<std::string>{"1", "100", "4.5"}));
}

// The components' fitted values are values the member fits, as the engine lists them: a free
// value and a solvent fitted where min < max, a leaflet's area where it is marked; not one its
// additions tie, nor the Nb of a leaflet's line.
TEST(JointFile, AMembersFittedComponentsAreOfferedForLinking)
{
    struct Case {
        const char* additions;
        std::vector<std::string> names, texts;
    };
    const Case cases[] = {
        {"value = phi 0.3 0 1\r\nvalue = held 2\r\nsolvent = 2 0.1 0 0.5\r\nsolvent = 3 0.2\r\n",
         {"coef", "thickness_2", "roughness_3", "Nb1_3", "phi", "solvent_2"},
         {"1", "100", "5", "4.5", "0.3", "0.1"}},
        {"leaflet = 2 DMPC 55 40 80\r\n",
         {"coef", "thickness_2", "roughness_3", "area_per_molecule_2"},
         {"1", "100", "5", "55"}},
        {"leaflet = 2 DMPC 55 40 80\r\ntie = area_per_molecule_2 = 60\r\n",
         {"coef", "thickness_2", "roughness_3"},
         {"1", "100", "5"}},
        {"leaflet = 2 DMPC 55\r\nsolvent = 2 0.1 0.1 0.1\r\n", {"coef", "thickness_2", "roughness_3"}, {"1", "100", "5"}},
    };
    for (const Case& c : cases) {
        testsupport::TempFolder folder;
        FitSetup model = exampleSetup();
        model.fitCoef = 1;
        ASSERT_EQ(makeMemberFolder(folder.path(), "d2o", model, folder.path()), "");
        testsupport::writeFile(folder.file("d2o/sepdrin35.mdl"), c.additions);
        const JointMember m = readJointMember(folder.path(), "d2o");
        EXPECT_EQ(m.valueNames, c.names) << c.additions;
        EXPECT_EQ(m.valueTexts, c.texts) << c.additions;
    }
}

TEST(JointFile, TheJointUncertaintiesAreNamedByMemberAndValue)
{
    struct Case {
        const char* name;
        double value;
        const char* parameter;
        const char* shown;
        const char* margin;
    };
    const Case cases[] = {
        {"d2o.thickness_2", 199.93, "d2o.thickness_2", "199.93", "d2o 2 Thic"},
        {"h2o.Nb1_3", 0.039963, "h2o.Nb1_3", "3.9963", "h2o 3 Nb1"},
        {"cmw.coef", 1.02, "cmw.coef", "1.02", "cmw N.F."},
        {"d2o.background_1", 3e-7, "d2o.background_1", "3E-07", "d2o Bkg 1"},
    };
    for (const Case& c : cases) {
        UncertaintyFile file;
        file.entries.push_back({0, c.name, c.value, true, 0.01});
        const std::vector<UncertaintyRow> rows = uncertaintyRows(file, {});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].parameter, c.parameter);
        EXPECT_EQ(rows[0].value, c.shown) << c.name;
        EXPECT_EQ(shortParameterName(file.entries[0]), c.margin);
        // The posterior names them alike, an Nb in the grid's unit.
        EXPECT_EQ(posteriorValueName(c.name, {}), c.parameter);
        EXPECT_EQ(posteriorDisplayFactor(c.name), std::string(c.name) == "h2o.Nb1_3" ? 100.0 : 1.0) << c.name;
    }
}
