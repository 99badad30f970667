// The settings of the methods past the step search as the fitting window writes them to
// "sepdrin35.cfg", and the engine library's entry points of those methods.
#include "brinmol/shared/fit_engine.h"
#include "brinmol/files/method_settings_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace brinmol;

TEST(MethodSettings, EachMethodHasItsEntryPoint)
{
    EXPECT_EQ(methodCaptions(),
              (std::vector<std::string>{"Step search", "Least squares", "Differential evolution", "Posterior sampling"}));
    EXPECT_EQ(methodEntryPoint(FitMethod::StepSearch), "");
    EXPECT_EQ(methodEntryPoint(FitMethod::LeastSquares), "sepdrin39");
    EXPECT_EQ(methodEntryPoint(FitMethod::DifferentialEvolution), "sepdrin40");
    EXPECT_EQ(methodEntryPoint(FitMethod::PosteriorSampling), "sepdrin41");
}

// Only the settings given are written, in the keys' order; an empty box lets the engine's
// default apply.
TEST(MethodSettings, TheFileHoldsOneLinePerSettingGiven)
{
    MethodSettings s;
    EXPECT_EQ(formatMethodSettings(s), "");
    s.cost = "chi2";
    s.seed = " 7 ";
    s.walkers = "32";
    s.steps = "2000";
    s.burn = "500";
    s.thin = "10";
    s.resolution = "file";
    EXPECT_EQ(formatMethodSettings(s),
              "cost = chi2\r\nresolution = file\r\nseed = 7\r\nwalkers = 32\r\nsteps = 2000\r\nburn = 500\r\nthin = 10\r\n");
    MethodSettings back;
    EXPECT_EQ(readMethodSettingsText(formatMethodSettings(s), back), "");
    EXPECT_EQ(back.seed, "7");
    EXPECT_EQ(back.resolution, "file");
    EXPECT_EQ(back.population, "");
}

// A file the user wrote keeps its comments, empty lines and other keys; a setting changed in
// the window changes its own line, one emptied goes, a new one follows at the end.
TEST(MethodSettings, AnUpdateKeepsWhatTheWindowDoesNotSet)
{
    const std::string file = "# sampling of the film\n"
                             "steps = 1000   # enough for tau 20\n"
                             "\n"
                             "seed=3\r\n"
                             "future_key = 1\n";
    MethodSettings s;
    ASSERT_EQ(readMethodSettingsText(file, s), "");
    EXPECT_EQ(s.steps, "1000");
    EXPECT_EQ(s.seed, "3");
    s.steps = "4000";
    s.seed = "";
    s.walkers = "40";
    EXPECT_EQ(updatedMethodSettings(file, s), "# sampling of the film\r\n"
                                              "steps = 4000  # enough for tau 20\r\n"
                                              "\r\n"
                                              "future_key = 1\r\n"
                                              "walkers = 40\r\n");
}

// A slip is refused before the file is written, naming the box and both ends of what it takes;
// the burn and the thin are checked against the steps that will be used, the default ones when
// "Steps:" is empty.
TEST(MethodSettings, SlipsAreRefusedNamingTheBox)
{
    using Edit = void (*)(MethodSettings&);
    const std::pair<Edit, std::string> cases[] = {
        {[](MethodSettings& s) { s.cost = "chi"; }, "\"chi\" in \"Cost:\" is not a setting of it: it takes log or chi2."},
        {[](MethodSettings& s) { s.seed = "x1"; }, "\"x1\" in \"Seed:\" is not a whole number."},
        {[](MethodSettings& s) { s.seed = "4294967296"; },
         "\"4294967296\" in \"Seed:\" is out of range: it takes a whole number from 0 to 4294967295."},
        {[](MethodSettings& s) { s.maxEvaluations = "0"; },
         "\"0\" in \"Max evaluations:\" is out of range: it takes a whole number from 1 to 1000000000."},
        {[](MethodSettings& s) { s.population = "2.5"; }, "\"2.5\" in \"Population:\" is not a whole number."},
        {[](MethodSettings& s) { s.walkers = "7"; },
         "\"7\" in \"Walkers:\" is out of range: it takes an even whole number from 2 to 100000 (at least twice the "
         "fitted values)."},
        {[](MethodSettings& s) { s.steps = "0"; },
         "\"0\" in \"Steps:\" is out of range: it takes a whole number from 1 to 1000000000."},
        {[](MethodSettings& s) { s.steps = "100", s.burn = "100"; },
         "\"100\" in \"Burn:\" is out of range: it takes a whole number from 0 to 99 (\"Steps:\" 100)."},
        {[](MethodSettings& s) { s.burn = "5000"; },
         "\"5000\" in \"Burn:\" is out of range: it takes a whole number from 0 to 999 (\"Steps:\" is empty: 1000 "
         "steps, the default)."},
        {[](MethodSettings& s) { s.steps = "100", s.thin = "30"; },
         "\"30\" in \"Thin:\" does not divide the steps (\"Steps:\" 100): it takes a divisor of 100."},
        {[](MethodSettings& s) { s.thin = "3"; },
         "\"3\" in \"Thin:\" does not divide the steps (\"Steps:\" is empty: 1000 steps, the default): it takes a "
         "divisor of 1000."},
        {[](MethodSettings& s) { s.resume = "yes"; }, "\"yes\" in \"Resume:\" is not a setting of it: it takes 0 or 1."},
        {[](MethodSettings& s) { s.smearing = "box"; },
         "\"box\" in \"Smearing:\" is not a setting of it: it takes part or gaussian or kernel."},
        {[](MethodSettings& s) { s.smearing = "kernel"; }, ""},
        {[](MethodSettings& s) { s.resolution = "sQz"; },
         "\"sQz\" in \"Resolution:\" is not a setting of it: it takes boxes or file."},
        // The engine's ends: what the window writes the engine takes.
        {[](MethodSettings& s) { s.population = "3"; },
         "\"3\" in \"Population:\" is out of range: it takes a whole number from 5 to 10000."},
        {[](MethodSettings& s) { s.walkers = "100002"; },
         "\"100002\" in \"Walkers:\" is out of range: it takes an even whole number from 2 to 100000 (at least twice "
         "the fitted values)."},
        {[](MethodSettings& s) { s.thin = "2000000000"; },
         "\"2000000000\" in \"Thin:\" is out of range: it takes a whole number from 1 to 1000000000."},
        {[](MethodSettings& s) { s.steps = "100", s.burn = "99", s.thin = "10", s.walkers = "2", s.resume = "1"; }, ""},
        {[](MethodSettings& s) { s.burn = "999", s.thin = "8"; }, ""},
    };
    for (const auto& [edit, says] : cases) {
        MethodSettings s;
        edit(s);
        EXPECT_EQ(checkMethodSettings(s), says);
    }
}

// The file is read as the engine reads it: a UTF-8 byte-order mark before its first key, and a
// carriage return within a line, which the engine takes for a blank.
TEST(MethodSettings, AByteOrderMarkAndACarriageReturnInALineAreRead)
{
    MethodSettings s;
    ASSERT_EQ(readMethodSettingsText("\xEF\xBB\xBFsteps = 2000\r\nburn\r= 500\r\ncost = chi2\r\r\n", s), "");
    EXPECT_EQ(s.steps, "2000");
    EXPECT_EQ(s.burn, "500");
    EXPECT_EQ(s.cost, "chi2");
    s.steps = "3000";
    EXPECT_EQ(updatedMethodSettings("\xEF\xBB\xBFsteps = 2000\r\n", s).substr(0, 15), "steps = 3000\r\nc");
}

// A library older than a method has no entry point for it: the window is told before anything
// runs. The progress query comes from the same library.
TEST(MethodSettings, TheLibraryTellsAMethodItDoesNotHave)
{
    testsupport::TempFolder folder;
    testsupport::CurrentFolder keep(folder.path());
    LibraryEngine engine(BRINMOL_TEST_ENGINE);
    EXPECT_EQ(engine.findMethod("sepdrin41"), "Entry point sepdrin41 not found in the sepdrin35 library");
    ASSERT_EQ(engine.findMethod("sepdrin39"), "");
    engine.runMethod("sepdrin39");
    EXPECT_EQ(testsupport::readFile(folder.file("engine_calls.txt")), "sepdrin39\n");
    MethodProgress p;
    EXPECT_FALSE(engine.progress(p));  // nothing runs
    EXPECT_EQ(p.evaluations, 42);

    LibraryEngine missing(folder.file("libnothing.so"));
    EXPECT_NE(missing.findMethod("sepdrin39").find("File not found"), std::string::npos);
}
