// The initialisation call driven through scripted boxes, with a temporary home and install folder.
#include "box_script_guard.h"
#include "initialisation/dllinitref.h"
#include "initialisation/front_end.h"
#include "platform/system.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::Answer;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

class Zembrolt : public ::testing::Test {
protected:
    Zembrolt()
        : home(root.file("home")), install(root.file("install")),
          user("USER", "experimenter"), homeEnv("HOME", home.c_str()),
          lcAll("LC_ALL", nullptr), lcNum("LC_NUMERIC", nullptr), lang("LANG", "en_GB.UTF-8")
    {
        platform::setSleepSkipped(true);
        fs::create_directories(home);
        fs::create_directories(install);
        writeFile(install + "/gandrix.cnf", "2,master\r\ngandri.par\r\nx\r\nrefconfig.par\r\n");
        writeFile(install + "/gandri.par", "settings\r\n");
        writeFile(install + "/refconfig.par", "titles\r\n");
    }

    int16_t call(int16_t version, const std::string& from)
    {
        testsupport::CurrentFolder in(from);
        dllinitref initref;
        int16_t idlltest = 7;
        initref.zembrolt(idlltest, version, "gandrix", install);
        left = platform::currentDirectory();
        return idlltest;
    }

    testsupport::TempFolder root;
    std::string home, install;
    ScopedEnv user, homeEnv, lcAll, lcNum, lang;
    std::string left;  // current directory the call left
};

const std::string kLocalCopy = "2\r\nlocal\r\ngandri.par\r\nx\r\nrefconfig.par\r\n";

}  // namespace

TEST_F(Zembrolt, FirstStartAsksForTheFolderCreatesAndFillsIt)
{
    std::string typed = root.file("typed");
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK).type(typed).answer(Answer::Yes).answer(Answer::Yes).answer(Answer::OK);
    EXPECT_EQ(call(2, install), 0);
    ASSERT_EQ(boxes.shown.size(), 5u);
    EXPECT_EQ(boxes.shown[0].text, "Local files directory (vask-orn) not found");  // M5
    EXPECT_EQ(boxes.shown[0].title, "WARNING");
    EXPECT_TRUE(boxes.shown[1].input);  // M6
    EXPECT_EQ(boxes.shown[1].text, "Give the localisation of the local files :");
    EXPECT_EQ(boxes.shown[1].title, "Local files directory not found");
    EXPECT_EQ(boxes.shown[1].defaultText, home + "/vask-orn");
    EXPECT_EQ(boxes.shown[1].xTwips, 500);
    EXPECT_EQ(boxes.shown[1].yTwips, 2000);
    EXPECT_EQ(boxes.shown[2].text, typed + " directory not found (for local files).\rI create it ?");  // M8
    EXPECT_EQ(boxes.shown[3].text, "Local init files not in your local directory.\rI copy them ?");    // M10
    EXPECT_EQ(boxes.shown[3].title, "WARNING");
    EXPECT_EQ(boxes.shown[4].title, "Warning");  // M13
    EXPECT_NE(boxes.shown[4].text.find("runtime-packages.txt"), std::string::npos);

    EXPECT_EQ(left, typed);
    EXPECT_EQ(readFile(typed + "/gandri.par"), "settings\r\n");
    EXPECT_EQ(readFile(typed + "/refconfig.par"), "titles\r\n");
    EXPECT_FALSE(fs::exists(typed + "/x"));  // a one-character item is carried, not copied
    EXPECT_EQ(readFile(typed + "/gandrix.cnf"), kLocalCopy);
}

TEST_F(Zembrolt, SecondStartFindsTheHomeFolderWithoutABox)
{
    fs::create_directories(home + "/vask-orn");
    writeFile(home + "/vask-orn/gandrix.cnf", kLocalCopy);
    testsupport::ScriptedBoxes boxes;
    EXPECT_EQ(call(2, install), 0);
    EXPECT_EQ(left, home + "/vask-orn");
}

TEST_F(Zembrolt, HomeFolderWithoutCnfIsFilledFromTheStartFolder)
{
    fs::create_directories(home + "/vask-orn");
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::Yes).answer(Answer::OK);
    EXPECT_EQ(call(2, install), 0);
    EXPECT_EQ(left, home + "/vask-orn");
    EXPECT_EQ(readFile(home + "/vask-orn/gandrix.cnf"), kLocalCopy);
}

TEST_F(Zembrolt, MasterOfAnotherVersionInTheInstallFolderStops)
{
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    EXPECT_EQ(call(3, install), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Version number and data files non-compatible");  // M3
    EXPECT_EQ(boxes.shown[0].title, "ERROR");
    EXPECT_FALSE(fs::exists(home + "/vask-orn"));
}

TEST_F(Zembrolt, OlderLocalCopyIsRefreshedOnYesAndKeptOnNo)
{
    std::string local = root.file("local");
    fs::create_directories(local);
    fs::create_directories(home + "/vask-orn");
    writeFile(home + "/vask-orn/gandrix.cnf", kLocalCopy);
    const std::string older = "1\r\nlocal\r\ngandri.par\r\n";
    {
        writeFile(local + "/gandrix.cnf", older);
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::No);
        EXPECT_EQ(call(2, local), 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Version number and data files non-compatible\rI copy files from " + install +
                                           " in " + local + " ?");  // M4
        EXPECT_EQ(left, local);  // its own kind word "local" ends the call there
        EXPECT_EQ(readFile(local + "/gandrix.cnf"), older);
    }
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::Yes);
        EXPECT_EQ(call(2, local), 0);
        EXPECT_EQ(readFile(local + "/gandrix.cnf"), kLocalCopy);
        EXPECT_EQ(readFile(local + "/gandri.par"), "settings\r\n");
        EXPECT_EQ(left, home + "/vask-orn");  // the master's kind word goes on to the local files directory
    }
}

TEST_F(Zembrolt, MissingListedFileStopsAfterCopyingTheOnesBefore)
{
    fs::remove(install + "/refconfig.par");
    fs::create_directories(home + "/vask-orn");
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::Yes).answer(Answer::OK);
    EXPECT_EQ(call(2, install), 1);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "Pb with file " + install + "/refconfig.par or " + home + "/vask-orn/refconfig.par");
    EXPECT_EQ(boxes.shown[1].title, "Error");
    EXPECT_TRUE(fs::exists(home + "/vask-orn/gandri.par"));
    EXPECT_FALSE(fs::exists(home + "/vask-orn/gandrix.cnf"));
}

TEST_F(Zembrolt, LocalStartFolderNeverReadsTheEnvironment)
{
    std::string local = root.file("local");
    fs::create_directories(local);
    writeFile(local + "/gandrix.cnf", kLocalCopy);
    ScopedEnv noUser("USER", nullptr), noHome("HOME", nullptr);
    testsupport::ScriptedBoxes boxes;  // an input box would be unexpected
    EXPECT_EQ(call(2, local), 0);
    EXPECT_EQ(left, local);
}

TEST_F(Zembrolt, CommaDecimalSeparatorStopsBeforeAnyFile)
{
    std::string empty = root.file("empty");
    fs::create_directories(empty);
    ScopedEnv german("LC_ALL", "de_DE.UTF-8");
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    EXPECT_EQ(call(2, empty), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "The decimal separator MUST BE '.'  Please Change in the International section of the control panel");
    EXPECT_EQ(boxes.shown[0].title, "ERROR");
    EXPECT_TRUE(fs::is_empty(empty));
}

TEST_F(Zembrolt, ShortOrMissingCnfStops)
{
    for (const char* content : std::initializer_list<const char*>{"2\r\n", "", nullptr}) {
        std::string folder = root.file("start");
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (content) writeFile(folder + "/gandrix.cnf", content);
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        EXPECT_EQ(call(2, folder), 1);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Config file not found");
        EXPECT_EQ(boxes.shown[0].title, "Error");
    }
}

TEST_F(Zembrolt, UnusableHomeGoesToTheInputBoxWithoutWarning)
{
    struct Case { const char* user; const char* home; } cases[] = {
        {"experimenter", "relative/home"}, {"experimenter", "/"}, {"", "relative/home"}, {nullptr, ""}};
    for (const auto& k : cases) {
        ScopedEnv u("USER", k.user), h("HOME", k.home);
        testsupport::ScriptedBoxes boxes;
        boxes.cancel().answer(Answer::OK);
        EXPECT_EQ(call(2, install), 1);
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_TRUE(boxes.shown[0].input);
        EXPECT_EQ(boxes.shown[0].defaultText, "/tmp/vask-orn");
        EXPECT_EQ(boxes.shown[1].text, "No local files");  // M7
    }
}

TEST_F(Zembrolt, WithoutUserTheAccountNameFromTheSystemFindsTheHome)
{
    // A service, a container or "env -i": USER unset or empty, the home folder as usual.
    if (platform::userName().empty()) GTEST_SKIP() << "this process's user has no entry in the password database";
    fs::create_directories(home + "/vask-orn");
    writeFile(home + "/vask-orn/gandrix.cnf", kLocalCopy);
    for (const char* user : {static_cast<const char*>(nullptr), ""}) {
        ScopedEnv u("USER", user);
        testsupport::ScriptedBoxes boxes;  // no box at all
        EXPECT_EQ(call(2, install), 0);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(left, home + "/vask-orn");
    }
}

TEST_F(Zembrolt, RefusalsStop)
{
    {   // M8 answered No: M9
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK).type(root.file("nowhere")).answer(Answer::No).answer(Answer::OK);
        EXPECT_EQ(call(2, install), 1);
        EXPECT_EQ(boxes.shown.back().text, "Local files directory (vask-orn) not found");
        EXPECT_EQ(boxes.shown.back().title, "ERROR");
        EXPECT_FALSE(fs::exists(root.file("nowhere")));
    }
    {   // M10 answered No: M11
        fs::create_directories(home + "/vask-orn");
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::No).answer(Answer::OK);
        EXPECT_EQ(call(2, install), 1);
        EXPECT_EQ(boxes.shown.back().text, "Local initialisation files not found");
    }
}

TEST_F(Zembrolt, UnwritableTargetCnfIsReportedNotCrashed)
{
    // A folder in the way of the configuration file: the files copy, the cnf cannot be written.
    fs::create_directories(home + "/vask-orn/gandrix.cnf/inner");
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::Yes).answer(Answer::OK);
    EXPECT_EQ(call(2, install), 1);
    EXPECT_EQ(boxes.shown.back().text, "Cannot write " + home + "/vask-orn/gandrix.cnf");
    EXPECT_EQ(boxes.shown.back().title, "Error");
    EXPECT_TRUE(fs::exists(home + "/vask-orn/gandri.par"));
}

TEST(FrontEnd, CaptionAndStartFolderRule)
{
    EXPECT_EQ(lomvard::frontEndCaption("Fit Ref", 4, 4), "Fit Ref PV4 DV4");
    testsupport::TempFolder root;
    writeFile(root.file("brinmol.cnf"), "4\r\nlocal\r\n");
    testsupport::CurrentFolder in(root.path());
    testsupport::ScopedEnv lc("LC_ALL", "C");
    testsupport::ScriptedBoxes boxes;
    lomvard::FrontEndStart start = lomvard::startFrontEnd("brinmol", 4, "/nonexistent/install");
    EXPECT_TRUE(start.proceed);
    EXPECT_EQ(start.workingFolder, root.path());
}
