// Slips of a joint folder: each stops the call with one listing line naming the line and the
// entry, and nothing else is written, in the joint folder or in a member; the costs of a joint
// listing written with their E.
#include "engine/calls/method_calls.h"
#include "engine/files/result_files.h"
#include "engine/joint/joint_fit.h"

#include "joint_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace enginetest;

// Two members, a and b, each a nickel film whose thickness, roughness to the vacuum and Nb
// (line 1) are fitted; c is an ordinary folder that is no member.
void writeTwoMembers(const fs::path& joint)
{
    Parameters p = nickelFilm(300.0);
    p.layers[0].thicknessMark = p.layers[0].roughnessMark = p.layers[0].nbMark = 1;
    for (const char* name : {"a", "b"}) {
        writeText(joint / name / "sepdrin35.in", p.text());
        writeText(joint / name / "data1.dat", curveFile("TV0100.00 film", {{0.01, 1e-3, 1e-4}, {0.02, 1e-4, 1e-5}}));
        // An earlier fit's uncertainties, which a slip leaves in place.
        writeText(joint / name / "sepdrin35.ou3", "earlier\r\n");
    }
}

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Slip {
    const char* what;
    std::string joint;     // the joint file
    std::string expected;  // the one listing line
    std::string additionsOfB = {};  // member b's own model additions, when it has them
};

TEST(JointFile, EachSlipStopsWithOneLineNamingItsLineAndEntry)
{
    std::string many;
    for (int i = 0; i < 21; ++i) many += "member = m" + std::to_string(i) + "\n";
    const std::vector<Slip> slips{
        {"an entry that is not fitted", "member = a\nmember = b\nlink = a.thickness_1 b.thickness_2\n",
         " sepdrin35.jnt line 3: b.thickness_2 is not fitted in member b"},
        {"an entry of no value", "member = a\nmember = b\nlink = a.thickness_1 b.width_1\n",
         " sepdrin35.jnt line 3: b.width_1 is no value of member b"},
        {"a group of two units", "member = a\nmember = b\nlink = a.thickness_1 b.Nb1_1\n",
         " sepdrin35.jnt line 3: b.Nb1_1 is counted in Nb, the group's first entry a.thickness_1 in length"},
        {"one entry linked twice", "member = a\nmember = b\nlink = a.thickness_1 a.thickness_1\n",
         " sepdrin35.jnt line 3: a.thickness_1 is named twice in one group"},
        {"one entry linked twice among others", "member = a\nmember = b\nlink = a.Nb1_1 b.Nb1_1 a.Nb1_1\n",
         " sepdrin35.jnt line 3: a.Nb1_1 is named twice in one group"},
        {"one folder under two names", "member = a\nmember = b\nmember = ./a\n",
         " sepdrin35.jnt line 3: member ./a is the folder of member a (line 1)"},
        {"one folder by a longer way", "member = a\nmember = ../joint/a/\n",
         " sepdrin35.jnt line 2: member ../joint/a/ is the folder of member a (line 1)"},
        {"a share of a value a member ties itself", "member = a\nmember = b\nshare = thickness_1\n",
         " sepdrin35.jnt line 3: share thickness_1: member b's sepdrin35.mdl ties it (line 2)",
         "# b's own tie\ntie = thickness_1 = 2 * roughness_1 + 250\n"},
        {"a link to a value a member ties itself", "member = a\nmember = b\nlink = a.thickness_1 b.thickness_1\n",
         " sepdrin35.jnt line 3: b.thickness_1 is no fitted value: member b's sepdrin35.mdl ties it (line 1)",
         "tie = thickness_1 = 2 * roughness_1 + 250\n"},
        {"a joint tie reading a value a member ties itself",
         "member = a\nmember = b\ntie = a.Nb1_1 = b.thickness_1 / 3000\n",
         " sepdrin35.jnt line 3: tie a.Nb1_1 reads b.thickness_1: member b's sepdrin35.mdl ties it (line 1); write "
         "that expression here instead",
         "tie = thickness_1 = 2 * roughness_1 + 250\n"},
        {"a cycle through the joint and a member's ties",
         "member = a\nmember = b\ntie = b.roughness_1 = b.thickness_1 / 100\n",
         " sepdrin35.jnt line 3: tie b.roughness_1 reads b.thickness_1: member b's sepdrin35.mdl ties it (line 1); write "
         "that expression here instead",
         "tie = thickness_1 = 100 * roughness_1\n"},
        {"an entry in two groups", "member = a\nmember = b\nshare = thickness_1\n\nlink = a.thickness_1 b.roughness_1\n",
         " sepdrin35.jnt line 5: a.thickness_1 is in two groups (lines 3 and 5)"},
        {"a member named twice", "member = a\nmember = b\nmember = a\n", " sepdrin35.jnt line 3: member a is named twice"},
        {"a member folder missing", "member = a\nmember = d\n", " sepdrin35.jnt line 2: member d: no such folder"},
        {"a member that is a joint folder", "member = a\nmember = j\n",
         " sepdrin35.jnt line 2: member j is itself a joint folder (sepdrin35.jnt)"},
        {"21 members", many, " sepdrin35.jnt line 21: member m20 is one more than 20"},
        {"a link to no member", "member = a\nlink = a.thickness_1 x.thickness_1\n",
         " sepdrin35.jnt line 2: x.thickness_1: no member x"},
        {"a share no member fits", "member = a\nmember = b\nshare = Nb2_1\n",
         " sepdrin35.jnt line 3: share Nb2_1: no member fits it"},
        {"a tie over an unknown value", "member = a\nmember = b\ntie = b.Nb1_1 = 2 * a.depth_1\n",
         " sepdrin35.jnt line 3: tie b.Nb1_1: Unexpected token \"a.depth_1\" found at position 4."},
        {"a tie of a shared entry", "member = a\nmember = b\nshare = Nb1_1\ntie = b.Nb1_1 = a.thickness_1 / 3000\n",
         " sepdrin35.jnt line 4: tie b.Nb1_1: a linked or shared entry is not tied"},
        {"a weight of 0", "member = a\nweight = a 0\n", " sepdrin35.jnt line 2: weight a 0: w must lie from 1E-6 to 1E6"},
        {"a weight that overflows the cost", "member = a\nweight = a 1E308\n",
         " sepdrin35.jnt line 2: weight a 1E308: w must lie from 1E-6 to 1E6"},
        {"a weight that underflows the cost", "member = a\nmember = b\nweight = b 1E-300\n",
         " sepdrin35.jnt line 3: weight b 1E-300: w must lie from 1E-6 to 1E6"},
        {"an unknown key", "member = a\nmembers = b\n", " sepdrin35.jnt line 2: unknown key members"},
        {"a joint value starting outside its bounds", "member = a\nvalue = phi 2 0 1\n",
         " sepdrin35.jnt line 2: value phi: the start must lie between min and max"},
        {"a tie reading a later tie", "member = a\nmember = b\ntie = a.Nb1_1 = b.Nb1_1\ntie = b.Nb1_1 = 0.05\n",
         " sepdrin35.jnt line 3: tie a.Nb1_1 reads b.Nb1_1, tied on this or a later line"},
    };
    for (const Slip& slip : slips) {
        SCOPED_TRACE(slip.what);
        ScratchFolder scratch;
        const fs::path joint = scratch.path() / "joint";
        writeTwoMembers(joint);
        writeText(joint / "j" / "sepdrin35.jnt", "member = ../a\n");
        for (int i = 0; i < 21; ++i) fs::create_directories(joint / ("m" + std::to_string(i)));
        writeText(joint / "sepdrin35.jnt", slip.joint);
        if (!slip.additionsOfB.empty()) writeText(joint / "b" / "sepdrin35.mdl", slip.additionsOfB);
        const std::vector<std::string> before = filesIn(joint);
        EXPECT_FALSE(sepdrin::runLeastSquares(joint.string()));
        EXPECT_EQ(textLines(readText(joint / "sepdrin35.out")), std::vector<std::string>{slip.expected});
        std::vector<std::string> after = filesIn(joint);
        after.erase(std::find(after.begin(), after.end(), "sepdrin35.out"));
        EXPECT_EQ(after, before);
    }
}

TEST(JointFile, AFitParameterFileBesideTheJointFileIsRefusedNamingBoth)
{
    ScratchFolder scratch;
    const fs::path joint = scratch.path();
    writeTwoMembers(joint);
    writeText(joint / "sepdrin35.jnt", "member = a\nmember = b\n");
    writeText(joint / "sepdrin35.in", nickelFilm().text());
    EXPECT_FALSE(sepdrin::runEvolution(joint.string()));
    EXPECT_EQ(textLines(readText(joint / "sepdrin35.out")),
              std::vector<std::string>{" A joint folder holds no fit parameter file : sepdrin35.jnt sepdrin35.in"});
}

TEST(JointFile, AMemberFolderAnotherFitHoldsRefusesTheCall)
{
    ScratchFolder scratch;
    writeTwoMembers(scratch.path());
    writeText(scratch.path() / "sepdrin35.jnt", "member = a\nmember = b\n");
    const std::vector<std::string> before = filesIn(scratch.path());
    // Another program's mark on member b: a lock of the folder through a descriptor of its own.
    const int other = ::open((scratch.path() / "b").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(sepdrin::runLeastSquares(scratch.path().string()));
    ::close(other);
    EXPECT_EQ(textLines(readText(scratch.path() / "sepdrin35.out")),
              std::vector<std::string>{" A fit runs in the folder of member : b"});
    std::vector<std::string> after = filesIn(scratch.path());
    after.erase(std::find(after.begin(), after.end(), "sepdrin35.out"));
    EXPECT_EQ(after, before);
}

TEST(JointFile, TheStepSearchEntryPointsRefuseAJointFolder)
{
    using Run = bool (*)(const std::string&);
    for (Run run : {sepdrin::runStepSearch, sepdrin::runMonteCarlo, sepdrin::runBruteForce, sepdrin::runRandomSampling}) {
        ScratchFolder scratch;
        writeTwoMembers(scratch.path());
        writeText(scratch.path() / "sepdrin35.jnt", "member = a\nmember = b\n");
        EXPECT_FALSE(run(scratch.path().string()));
        EXPECT_EQ(textLines(readText(scratch.path() / "sepdrin35.out")),
                  std::vector<std::string>{
                      " A joint folder is fitted by sepdrin39, sepdrin40 or sepdrin41 only : sepdrin35.jnt"});
    }
}

}  // namespace

namespace {

// A cost in a listing line keeps its E whatever its exponent: a joint cost of huge members' costs
// reads as the number it is.
TEST(JointFile, CostsAreWrittenWithTheirE)
{
    struct Case {
        double cost;
        const char* text;
    };
    const Case cases[] = {
        {1234.5, "   0.123450E+04"},
        {1.5e120, "  0.150000E+121"},
        {2.5e-150, "  0.250000E-149"},
        {0.0, "   0.000000E+00"},
        {NAN, "***************"},
    };
    for (const Case& c : cases) {
        sepdrin::FieldWriter fields;
        EXPECT_EQ(fields.cost(c.cost, 15, 6), c.text) << c.cost;
    }
}

}  // namespace
