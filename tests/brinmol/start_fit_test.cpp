#include "brinmol/files/fit_parameter_file.h"
#include "brinmol/shared/start_fit.h"

#include "fit_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include <sys/stat.h>

using namespace brinmol;
using brinmol::test::exampleSetup;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

// Records the call and what the working folder held at that moment, then writes a status.
class FakeEngine : public FitEngine {
public:
    std::string call(EntryPoint entry) override
    {
        calls.push_back(entry);
        statusAtCall = readFile("sepdrin35.ou1");
        parametersAtCall = readFile("sepdrin35.in");
        if (!finalStatus.empty()) writeFile("sepdrin35.ou1", finalStatus);
        if (listing) writeFile("sepdrin35.out", *listing);
        return {};
    }
    std::vector<EntryPoint> calls;
    std::string statusAtCall, parametersAtCall;
    std::string finalStatus = "2\r\n";
    std::optional<std::string> listing;  // what the engine writes to its listing
};

struct Busy {
    std::vector<bool> shown;
    StartFitHooks hooks()
    {
        return {[this](bool on) { shown.push_back(on); }, [] {}};
    }
};

// Start Fit on the example setup changed by `edit`, in a folder of its own: with `says` empty
// the fit starts; otherwise it is refused with that first line, nothing is written, the engine
// is not called and the busy label is not shown.
void expectStartFit(const std::function<void(FitSetup&)>& edit, const std::string& says)
{
    SCOPED_TRACE(says);
    TempFolder folder;
    testsupport::CurrentFolder keep(folder.path());
    FakeEngine engine;
    Busy busy;
    FitSetup s = exampleSetup();
    edit(s);
    const StartFitOutcome outcome = startFit(s, folder.path(), engine, busy.hooks());
    if (says.empty()) {
        EXPECT_EQ(outcome.end, StartFitEnd::Finished) << outcome.message;
        return;
    }
    EXPECT_EQ(outcome.end, StartFitEnd::Refused);
    EXPECT_EQ(outcome.message, says + "\r\nFit not started.");
    EXPECT_EQ(outcome.title, "Warning");
    EXPECT_FALSE(std::ifstream(folder.file("sepdrin35.in")).good());
    EXPECT_FALSE(std::ifstream(folder.file("sepdrin35.ou1")).good());
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_TRUE(busy.shown.empty());
}

}  // namespace

TEST(StartFit, CheckBoxesChooseTheEntryPoint)
{
    EXPECT_EQ(chooseEntryPoint(0, 0), EntryPoint::sepdrin35);
    EXPECT_EQ(chooseEntryPoint(1, 0), EntryPoint::sepdrin36);
    EXPECT_EQ(chooseEntryPoint(0, 1), EntryPoint::sepdrin37);
    EXPECT_EQ(chooseEntryPoint(1, 1), EntryPoint::sepdrin38);
}

TEST(StartFit, WritesTheFilesMakesTheFolderCurrentAndCallsTheEngine)
{
    TempFolder folder;
    testsupport::CurrentFolder elsewhere("/");
    FakeEngine engine;
    Busy busy;
    FitSetup s = exampleSetup();
    s.monteCarlo = 1;
    const StartFitOutcome outcome = startFit(s, folder.path(), engine, busy.hooks());
    EXPECT_EQ(outcome.end, StartFitEnd::Finished);
    EXPECT_EQ(outcome.message, "");
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0], EntryPoint::sepdrin36);
    EXPECT_EQ(engine.statusAtCall, "0\r\n");
    EXPECT_EQ(engine.parametersAtCall, formatFitParameterFile(s));
    EXPECT_EQ(busy.shown, (std::vector<bool>{true, false}));
    EXPECT_EQ(readFile(folder.file("sepdrin35.in")), formatFitParameterFile(s));
}

TEST(StartFit, AnEngineThatStoppedIsReported)
{
    // The message gives the status, the line the engine stopped with (the last line of its
    // listing that holds more than blanks) and the listing's full path.
    struct Case {
        const char* status;
        std::optional<std::string> listing;
        std::string says;
    };
    const Case cases[] = {
        {"0\r\n", " Fit of 2 layers\r\n Incorrect angle of incidence :  0.000\r\n",
         "The fit stopped before its end (status 0).\r\nThe engine's last line:\r\n"
         " Incorrect angle of incidence :  0.000\r\nThe fit listing:\r\n"},
        {"1\r\n", " first\n Cannot open file : tv1.00   \r\n   \r\n\r\n",
         "The fit stopped before its end (status 1).\r\nThe engine's last line:\r\n"
         " Cannot open file : tv1.00\r\nThe fit listing:\r\n"},
        {"", " only line", "The fit stopped before its end (status 0).\r\nThe engine's last line:\r\n"
                          " only line\r\nThe fit listing:\r\n"},
        {"1\r\n", "\r\n  \r\n", "The fit stopped before its end (status 1).\r\nThe fit listing is empty:\r\n"},
        {"0\r\n", std::nullopt, "The fit stopped before its end (status 0).\r\nThe fit listing cannot be read:\r\n"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        testsupport::CurrentFolder keep(folder.path());
        FakeEngine engine;
        engine.finalStatus = c.status;
        engine.listing = c.listing;
        Busy busy;
        const StartFitOutcome outcome = startFit(exampleSetup(), folder.path(), engine, busy.hooks());
        EXPECT_EQ(outcome.end, StartFitEnd::Stopped);
        EXPECT_EQ(outcome.message, c.says + folder.file("sepdrin35.out"));
        EXPECT_EQ(busy.shown.back(), false);
    }
}

// On a full disk the engine's listing comes out empty or cut off in a line: the box names the
// full disk in the listing's place. A listing cut off on a disk with room says what it holds.
TEST(StartFit, AFullDiskIsNamed)
{
    struct Case {
        std::optional<std::string> listing;
        long long freeBytes;
        std::string says;
        bool diskFull;
    };
    const std::string full = " is full: the engine could not write its files whole. What it wrote is kept.\r\n"
                             "The fit listing:\r\n";
    const Case cases[] = {
        {"", 0, "The disk holding @" + full, true},
        {" Sepdrin41 : INPUT LAYER PARAMETERS\r\n Posterior samp", 4096, "The disk holding @" + full, true},
        {std::nullopt, 0, "The disk holding @" + full, true},
        {"", 1LL << 30, "The fit listing is empty:\r\n", false},
        {" Sepdrin41 : INPUT\r\n stopped\r\n", 0, "The engine's last line:\r\n stopped\r\nThe fit listing:\r\n", false},
    };
    const FreeSpaceQuery real = freeSpaceQuery();
    for (const Case& c : cases) {
        TempFolder folder;
        testsupport::CurrentFolder keep(folder.path());
        std::string asked;
        freeSpaceQuery() = [&](const std::string& f) {
            asked = f;
            return c.freeBytes;
        };
        FakeEngine engine;
        engine.finalStatus = "1\r\n";
        engine.listing = c.listing;
        Busy busy;
        const StartFitOutcome outcome = startFit(exampleSetup(), folder.path(), engine, busy.hooks());
        std::string says = c.says;
        if (says.find('@') != std::string::npos) says.replace(says.find('@'), 1, folder.path());
        EXPECT_EQ(outcome.message, "The fit stopped before its end (status 1).\r\n" + says + folder.file("sepdrin35.out"));
        EXPECT_EQ(outcome.diskFull, c.diskFull);
    }
    freeSpaceQuery() = real;
}

TEST(StartFit, RefusedAndFailedStartsCallNothing)
{
    TempFolder folder;
    testsupport::CurrentFolder keep(folder.path());
    FakeEngine engine;
    Busy busy;
    FitSetup wide = exampleSetup();
    wide.layers[1][ThicknessColumn] = "123456";
    StartFitOutcome outcome = startFit(wide, folder.path(), engine, busy.hooks());
    EXPECT_EQ(outcome.end, StartFitEnd::Refused);
    EXPECT_NE(outcome.message.find("Thic(A) of Layer 2"), std::string::npos);
    EXPECT_FALSE(std::ifstream(folder.file("sepdrin35.in")).good());

    outcome = startFit(exampleSetup(), folder.file("no/such/folder"), engine, busy.hooks());
    EXPECT_EQ(outcome.end, StartFitEnd::WriteFailed);
    EXPECT_NE(outcome.message.find("sepdrin35.in"), std::string::npos);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_TRUE(busy.shown.empty());
}

TEST(StartFit, TheEngineLibraryIsLoadedByName)
{
    TempFolder folder;
    testsupport::CurrentFolder keep("/");
    LibraryEngine engine(BRINMOL_TEST_ENGINE);
    Busy busy;
    FitSetup s = exampleSetup();
    const int choices[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (auto [mc, bf] : choices) {
        s.monteCarlo = mc;
        s.bruteForce = bf;
        EXPECT_EQ(startFit(s, folder.path(), engine, busy.hooks()).end, StartFitEnd::Finished);
    }
    EXPECT_EQ(readFile(folder.file("engine_calls.txt")), "sepdrin35\nsepdrin36\nsepdrin37\nsepdrin38\n");

    LibraryEngine missing(folder.file("libnothing.so"));
    const StartFitOutcome outcome = startFit(s, folder.path(), missing, busy.hooks());
    EXPECT_EQ(outcome.end, StartFitEnd::EngineMissing);
    EXPECT_NE(outcome.message.find("sepdrin35"), std::string::npos);
    EXPECT_EQ(busy.shown.back(), false);
}

// Every box and cell whose number the fit parameter file takes must hold one whole number:
// a slip is refused, naming the box and what it holds, and nothing is written or called.
TEST(StartFit, ATypedTextThatIsNotANumberRefusesTheFit)
{
    using Edit = std::function<void(FitSetup&)>;
    struct Case {
        Edit edit;
        std::string says;  // the first line of the message
    };
    const Case cases[] = {
        {[](FitSetup& s) { s.maxIterations = "1O"; }, "\"1O\" in \"Max iterations:\" is not a number."},
        {[](FitSetup& s) { s.kMin = "abc"; }, "\"abc\" in \"Fit from\" is not a number."},
        {[](FitSetup& s) { s.kMax = ""; }, "\"\" in \"to\" is not a number."},
        {[](FitSetup& s) { s.kMax = ".0 8"; }, "\".0 8\" in \"to\" is not a number."},
        {[](FitSetup& s) { s.theta = "0,5"; }, "\"0,5\" in \"Theta(\xb0):\" is not a number."},
        {[](FitSetup& s) { s.wavelength = "5.4A"; }, "\"5.4A\" in \"Wave(A):\" is not a number."},
        {[](FitSetup& s) { s.angularSpread = "x"; }, "\"x\" in \"dT\xb0:\" is not a number."},
        {[](FitSetup& s) { s.wavelengthSpread = "1e"; }, "\"1e\" in \"Delt lambda:\" is not a number."},
        {[](FitSetup& s) { s.constantDlOverL = 1; s.wavelengthSpread = "-"; },
         "\"-\" in \"Dlamd/lamd :\" is not a number."},
        {[](FitSetup& s) { s.resolutionStep = "1e400"; }, "\"1e400\" in \"Fit d: step\" is not a number."},
        {[](FitSetup& s) { s.coef = "one"; }, "\"one\" in \"N.F.:\" is not a number."},
        {[](FitSetup& s) { s.coefStepPercent = "5%"; }, "\"5%\" in \"d(%)\" is not a number."},
        {[](FitSetup& s) { s.constraint = "."; }, "\".\" in \"Constrain :\" is not a number."},
        {[](FitSetup& s) { s.range[0][1] = "1OOO"; }, "\"1OOO\" in \"Thicknes Max\" is not a number."},
        {[](FitSetup& s) { s.range[2][2] = ""; }, "\"\" in \"Nb(10-6) Step\" is not a number."},
        {[](FitSetup& s) { s.layers[1][ThicknessColumn] = "5O0"; }, "\"5O0\" in \"Thic(A) of Layer 2\" is not a number."},
        {[](FitSetup& s) { s.layers[0][Nb1Column] = ""; }, "\"\" in \"Nb(1) of Layer 1\" is not a number."},
        {[](FitSetup& s) { s.layers[2][RoughnessColumn] = "5 A"; }, "\"5 A\" in \"R(A) of Layer 3\" is not a number."},
        {[](FitSetup& s) { s.layers[2][AbsorptionColumn] = ".12E-"; }, "\".12E-\" in \"Nb(iabs) of Layer 3\" is not a number."},
        {[](FitSetup& s) { s.layers[3][IncoherentColumn] = "?"; }, "\"?\" in \"Nb(idif) of Substrat\" is not a number."},
        {[](FitSetup& s) { s.layers[3][Nb2Column] = "2.O7"; }, "\"2.O7\" in \"Nb(2) of Substrat\" is not a number."},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.says.empty());
        expectStartFit(c.edit, c.says);
    }
}

// A number that makes no sense where the fit uses it is refused before anything is written,
// naming the box or cell and the range it takes; values the fit gives a meaning to are taken.
TEST(StartFit, ANumberOutOfItsRangeRefusesTheFit)
{
    using Edit = std::function<void(FitSetup&)>;
    struct Case {
        Edit edit;
        std::string says;  // the first line of the message; empty: the fit starts
    };
    auto fixedWave = [](FitSetup& s) { s.fixedAngle = false, s.constantDlOverL = 1; };
    const Case cases[] = {
        {[](FitSetup& s) { s.kMin = ".09", s.kMax = ".08"; },
         "\".08\" in \"to\" is out of range: it takes above .09 (Fit from) and below 100."},
        {[](FitSetup& s) { s.kMin = ".09", s.kMax = ".09"; },
         "\".09\" in \"to\" is out of range: it takes above .09 (Fit from) and below 100."},
        {[](FitSetup& s) { s.kMin = "-1"; }, "\"-1\" in \"Fit from\" is out of range: it takes from 0 to below 100."},
        {[&](FitSetup& s) { fixedWave(s), s.wavelength = "0"; },
         "\"0\" in \"Wave(A):\" is out of range: it takes from .0001 to below 100."},
        {[&](FitSetup& s) { fixedWave(s), s.wavelength = "-5.4"; },
         "\"-5.4\" in \"Wave(A):\" is out of range: it takes from .0001 to below 100."},
        {[&](FitSetup& s) { fixedWave(s), s.wavelengthSpread = "1.5"; },
         "\"1.5\" in \"Dlamd/lamd :\" is out of range: it takes from 0 to 1."},
        {[&](FitSetup& s) { fixedWave(s), s.angularSpread = "91"; },
         "\"91\" in \"dT\xb0:\" is out of range: it takes from 0 to 90."},
        {[](FitSetup& s) { s.theta = "0"; }, "\"0\" in \"Theta(\xb0):\" is out of range: it takes above 0 and up to 90."},
        {[](FitSetup& s) { s.theta = "90.5"; }, "\"90.5\" in \"Theta(\xb0):\" is out of range: it takes above 0 and up to 90."},
        {[](FitSetup& s) { s.wavelengthSpread = "-1"; },
         "\"-1\" in \"Delt lambda:\" is out of range: it takes from 0 to below 100."},
        {[](FitSetup& s) { s.angularSpread = "-1"; },
         "\"-1\" in \"dT\xb0:\" is out of range: it takes from 0 to 1.25 (Theta(\xb0):)."},
        {[](FitSetup& s) { s.angularSpread = "1.3"; },
         "\"1.3\" in \"dT\xb0:\" is out of range: it takes from 0 to 1.25 (Theta(\xb0):)."},
        {[](FitSetup& s) { s.maxIterations = "2.5"; },
         "\"2.5\" in \"Max iterations:\" is out of range: it takes a whole number from -99999999 to 999999999."},
        {[](FitSetup& s) { s.coef = "0"; }, "\"0\" in \"N.F.:\" is out of range: it takes from 1E-06 to below 100."},
        {[](FitSetup& s) { s.fitCoef = 1, s.coefStepPercent = "0"; },
         "\"0\" in \"d(%)\" is out of range: it takes from .0001 to below 9900."},
        {[](FitSetup& s) { s.fitResolution = 1, s.resolutionStep = "0"; },
         "\"0\" in \"Fit d: step\" is out of range: it takes from 1E-06 to below 100."},
        {[](FitSetup& s) { s.constraint = "-0.1"; },
         "\"-0.1\" in \"Constrain :\" is out of range: it takes from 0 to below 100."},
        {[](FitSetup& s) { s.range[0] = {" 500", " 100", " 1"}; },
         "\" 100\" in \"Thicknes Max\" is out of range: it takes above 500 (Thicknes Min) and below 100000."},
        {[](FitSetup& s) { s.range[0][2] = "0"; },
         "\"0\" in \"Thicknes Step\" is out of range: it takes from .001 to below 100000."},
        {[](FitSetup& s) { s.range[0][0] = "-10"; },
         "\"-10\" in \"Thicknes Min\" is out of range: it takes from 0 to below 100000."},
        {[](FitSetup& s) { s.range[1][2] = "-.5"; },
         "\"-.5\" in \"Rough Step\" is out of range: it takes from .001 to below 100000."},
        {[](FitSetup& s) { s.range[2] = {" 10", "-1", " .01"}; },
         "\"-1\" in \"Nb(10-6) Max\" is out of range: it takes above 10 (Nb(10-6) Min) and below 10000."},
        {[](FitSetup& s) { s.range[2][2] = "0"; },
         "\"0\" in \"Nb(10-6) Step\" is out of range: it takes from .0001 to below 10000."},
        {[](FitSetup& s) { s.layers[1][ThicknessColumn] = "-1"; },
         "\"-1\" in \"Thic(A) of Layer 2\" is out of range: it takes from 0 to below 100000."},
        {[](FitSetup& s) { s.layers[2][RoughnessColumn] = "-3"; },
         "\"-3\" in \"R(A) of Layer 3\" is out of range: it takes from 0 to below 100000."},
        {[](FitSetup& s) { s.layers[2][AbsorptionColumn] = "1e39"; },
         "\"1e39\" in \"Nb(iabs) of Layer 3\" is out of range: it takes from 0 to below 1000000."},
        {[](FitSetup& s) { s.layers[3][IncoherentColumn] = "-.1E-2"; },
         "\"-.1E-2\" in \"Nb(idif) of Substrat\" is out of range: it takes from 0 to below 1000000."},
        {[](FitSetup& s) { s.layers[1][Nb1Column] = "12000"; },
         "\"12000\" in \"Nb(1) of Layer 2\" is out of range: it takes above -1000 and below 10000."},
        // Taken: a negative Nb, no iteration, no spread, the steps and bounds of values not fitted.
        {[](FitSetup& s) { s.layers[1][Nb1Column] = "-0.56", s.layers[3][Nb2Column] = "-2"; }, ""},
        {[](FitSetup& s) { s.maxIterations = "-1", s.angularSpread = "0", s.wavelengthSpread = "0"; }, ""},
        {[](FitSetup& s) { s.range[0][1] = "-5", s.range[0][2] = "0", s.fitCoef = 0, s.coefStepPercent = "0"; },
         "\"-5\" in \"Thicknes Max\" is out of range: it takes above 0 (Thicknes Min) and below 100000."},
        {[](FitSetup& s) {
             for (LayerRow& l : s.layers) l[ThicknessMarkColumn] = "";
             s.range[0] = {" 500", " 100", " 0"};
             s.fitResolution = 0, s.resolutionStep = "0";
         },
         ""},
        {[](FitSetup& s) { s.fixedAngle = true, s.wavelength = "0"; }, ""},  // hidden: 0.0001 is written
        {[&](FitSetup& s) { fixedWave(s), s.theta = "0"; }, ""},            // hidden: the data give the angle
    };
    for (const Case& c : cases) expectStartFit(c.edit, c.says);
}

// The roughness row's min and step are refused out of their range also when no layer marks a
// roughness; its other bounds, and the rows of values not fitted, stay as they are.
TEST(StartFit, TheRoughnessBoundsAreCheckedWithNoRoughnessMarked)
{
    auto unmarked = [](FitSetup& s) {
        for (LayerRow& l : s.layers) l[RoughnessMarkColumn] = "";
    };
    const std::pair<std::function<void(FitSetup&)>, std::string> cases[] = {
        {[&](FitSetup& s) { unmarked(s), s.range[1][0] = "-1"; },
         "\"-1\" in \"Rough Min\" is out of range: it takes from 0 to below 100000."},
        {[&](FitSetup& s) { unmarked(s), s.range[1][2] = "0"; },
         "\"0\" in \"Rough Step\" is out of range: it takes from .001 to below 100000."},
        {[&](FitSetup& s) { unmarked(s), s.range[1][1] = "-5"; }, ""},
        {[&](FitSetup& s) { unmarked(s), s.range[1] = {" 0", " 30", " .5"}; }, ""},
    };
    for (const auto& [edit, says] : cases) expectStartFit(edit, says);
}

// Blanks around a number are no slip, and an empty Nb(2) cell (as an inserted row leaves it)
// stands for 0, as it always has.
TEST(StartFit, NumbersWithBlanksAroundAndAnEmptySecondDensityAreTaken)
{
    TempFolder folder;
    testsupport::CurrentFolder keep(folder.path());
    FakeEngine engine;
    Busy busy;
    FitSetup s = exampleSetup();
    s.maxIterations = " 25 ";
    s.kMax = "\t.08";
    s.layers[1][Nb2Column] = "";
    s.layers[2][Nb2Column] = "  ";
    const StartFitOutcome outcome = startFit(s, folder.path(), engine, busy.hooks());
    EXPECT_EQ(outcome.end, StartFitEnd::Finished) << outcome.message;
    const std::string written = readFile(folder.file("sepdrin35.in"));
    EXPECT_NE(written.find(" 000000025"), std::string::npos);
    EXPECT_NE(written.find(" 00.080000"), std::string::npos);
    FitSetup back = exampleSetup();
    EXPECT_EQ(readFitParameterText(written, back), "");
    EXPECT_EQ(back.layers[1][Nb2Column], "0");
    EXPECT_EQ(back.layers[2][Nb2Column], "0");
}

// A file the engine writes (a calculated curve, a density profile) named as a measured file it
// reads, in whatever form: the fit would replace the data with its own curve. The start is
// refused naming both boxes and the file; nothing is written, the engine is not called and the
// data stay. A name that the engine does not write or read in that fit is no clash.
TEST(StartFit, AResultNamedAsAFileToFitRefusesTheFit)
{
    using Edit = std::function<void(FitSetup&)>;
    struct Case {
        const char* what;
        Edit edit;
        const char* says;  // the boxes named, or nullptr when the fit runs
        const char* file;  // the file named
    };
    const Case cases[] = {
        {"the window's defaults", [](FitSetup& s) { s.calculatedFile1 = FitSetup{}.calculatedFile1; },
         "\"Calculated ref :\" and \"File to fit :\"", "m:\\data\\tv1234.05"},
        {"another letter case", [](FitSetup& s) { s.calculatedFile1 = " M:\\DATA\\TV1234.05 "; },
         "\"Calculated ref :\" and \"File to fit :\"", "M:\\DATA\\TV1234.05"},
        {"a relative name", [](FitSetup& s) { s.calculatedFile1 = "tv1234.05"; },
         "\"Calculated ref :\" and \"File to fit :\"", "tv1234.05"},
        {"another path", [](FitSetup& s) { s.calculatedFile1 = "m:/data/../data/./tv1234.05"; },
         "\"Calculated ref :\" and \"File to fit :\"", "m:/data/../data/./tv1234.05"},
        {"the profile", [](FitSetup& s) { s.profileFile1 = "m:\\data\\tv1234.05"; },
         "\"Profile file :\" and \"File to fit :\"", "m:\\data\\tv1234.05"},
        {"the second curve over the second data",
         [](FitSetup& s) { s.calculatedFile2 = s.dataFile2 = "m:\\data\\tv1234.06"; },
         "\"Calculated ref: (spectra number 2)\" and \"File to fit : (spectra number 2)\"", "m:\\data\\tv1234.06"},
        {"the first curve over the second data",
         [](FitSetup& s) { s.calculatedFile1 = s.dataFile2 = "m:\\data\\tv1234.06"; },
         "\"Calculated ref :\" and \"File to fit : (spectra number 2)\"", "m:\\data\\tv1234.06"},
        {"the second profile", [](FitSetup& s) { s.profileFile2 = "m:\\data\\tv1234.05"; },
         "\"Profile file : (spectra number 2)\" and \"File to fit :\"", "m:\\data\\tv1234.05"},
        {"no profile wanted", [](FitSetup& s) { s.profileFile1 = "x"; s.profileFile2 = "m:\\data\\tv1234.05"; },
         nullptr, nullptr},
        {"no double fit", [](FitSetup& s) { s.dataFile2 = ""; s.calculatedFile2 = "m:\\data\\tv1234.05"; },
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder drive;
        testsupport::ScopedEnv m("SUITE_DRIVE_M", drive.path().c_str());
        ASSERT_EQ(::mkdir(drive.file("data").c_str(), 0700), 0);
        const std::string data = "TV1234.05 measured\r\n .1000E-01 .9000E+00 .1000E-01\r\n";
        writeFile(drive.file("data/tv1234.05"), data);
        const std::string folder = drive.file("data");
        testsupport::CurrentFolder keep(folder);
        FakeEngine engine;
        Busy busy;
        FitSetup s = exampleSetup();
        c.edit(s);
        const StartFitOutcome outcome = startFit(s, folder, engine, busy.hooks());
        if (!c.says) {
            EXPECT_EQ(outcome.end, StartFitEnd::Finished) << outcome.message;
            EXPECT_EQ(engine.calls.size(), 1u);
            continue;
        }
        EXPECT_EQ(outcome.end, StartFitEnd::Refused);
        EXPECT_EQ(outcome.message, std::string(c.says) + " name the same file:\r\n" + c.file +
                                       "\r\nThe fit would write over the measured data.\r\nFit not started.");
        EXPECT_EQ(outcome.title, "Warning");
        EXPECT_FALSE(std::ifstream(drive.file("data/sepdrin35.in")).good());
        EXPECT_FALSE(std::ifstream(drive.file("data/sepdrin35.ou1")).good());
        EXPECT_TRUE(engine.calls.empty());
        EXPECT_TRUE(busy.shown.empty());
        EXPECT_EQ(readFile(drive.file("data/tv1234.05")), data);
    }
}

// A wavelength, scale factor or step is taken from the least number its field of sepdrin35.in
// writes as other than 0, and refused below it, naming that end: the engine never reads a step
// of 0 (a brute force over it would not end) nor a wavelength the file writes otherwise.
TEST(StartFit, LowerEndsAreTheLeastNumbersTheFileWritesAboveZero)
{
    struct Box {
        const char* name;
        std::function<void(FitSetup&, const std::string&)> type;
        const char *least, *justBelow, *below;
        const char* field;    // the least as its field of sepdrin35.in writes it
        const char* comment;  // on the field's line
    };
    const Box boxes[] = {
        {"Wave(A):",
         [](FitSetup& s, const std::string& t) { s.fixedAngle = false, s.constantDlOverL = 1, s.wavelength = t; },
         ".0001", ".000099", "100", " 00.000100", "lambda, dteta"},
        {"N.F.:", [](FitSetup& s, const std::string& t) { s.coef = t; }, "1E-06", "9.9E-07", "100", " 00.000001", "fit coef"},
        {"d(%)", [](FitSetup& s, const std::string& t) { s.fitCoef = 1, s.coefStepPercent = t; }, ".0001", ".000099",
         "9900", " 01.000001", "fit coef"},
        {"Fit d: step", [](FitSetup& s, const std::string& t) { s.fitResolution = 1, s.resolutionStep = t; }, "1E-06",
         "9.9E-07", "100", " 00.000001", "fit resol"},
        {"Thicknes Step", [](FitSetup& s, const std::string& t) { s.range[0][2] = t; }, ".001", ".00099", "100000",
         " 00000.001", "d(thk)"},
        {"Rough Step", [](FitSetup& s, const std::string& t) { s.range[1][2] = t; }, ".001", ".00099", "100000",
         " 00000.001", "d(rgh)"},
        {"Nb(10-6) Step", [](FitSetup& s, const std::string& t) { s.range[2][2] = t; }, ".0001", ".000099", "10000",
         " 00.000001", "d(Nb)"},
    };
    // The line of sepdrin35.in, that a start writes with the box holding `typed`, where the box's
    // field stands.
    auto written = [](const Box& b, const std::string& typed) {
        TempFolder folder;
        testsupport::CurrentFolder keep(folder.path());
        FakeEngine engine;
        Busy busy;
        FitSetup s = exampleSetup();
        b.type(s, typed);
        const StartFitOutcome outcome = startFit(s, folder.path(), engine, busy.hooks());
        EXPECT_EQ(outcome.end, StartFitEnd::Finished) << outcome.message;
        const std::string file = readFile(folder.file("sepdrin35.in"));
        const std::size_t at = file.find(b.comment);
        const std::size_t start = file.rfind('\n', at) + 1;
        return at == std::string::npos ? std::string() : file.substr(start, at - start);
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        const std::string range = std::string(" is out of range: it takes from ") + b.least + " to below " + b.below + ".";
        for (const char* typed : {b.justBelow, "1e-45", "1e-300"})
            expectStartFit([&](FitSetup& s) { b.type(s, typed); },
                           "\"" + std::string(typed) + "\" in \"" + b.name + "\"" + range);
        EXPECT_EQ(written(b, "1").find(b.field), std::string::npos);
        EXPECT_NE(written(b, b.least).find(b.field), std::string::npos);
    }
}

// A file to fit that is one of the engine's own files in the working folder would be replaced by
// the engine (its listing at every call, its other files as it goes): the fit is refused before
// anything is written, naming the box and the file.
TEST(StartFit, AFileToFitNamedAsAnEngineFileIsRefused)
{
    struct Case {
        const char* box;
        std::function<void(FitSetup&, const std::string&)> edit;
    };
    const Case boxes[] = {
        {"File to fit :", [](FitSetup& s, const std::string& n) { s.dataFile1 = n; }},
        {"File to fit : (spectra number 2)", [](FitSetup& s, const std::string& n) { s.dataFile2 = n; }},
    };
    for (const char* name : {"sepdrin35.out", "sepdrin35.ou3", "SEPDRIN35.OU2", "m:\\data\\sepdrin35.chn", "sepdrin35.in"}) {
        for (const Case& c : boxes) {
            SCOPED_TRACE(std::string(c.box) + " " + name);
            TempFolder drive;
            testsupport::ScopedEnv m("SUITE_DRIVE_M", drive.path().c_str());
            ASSERT_EQ(::mkdir(drive.file("data").c_str(), 0700), 0);
            const std::string data = "TV1234.05 measured\r\n .1000E-01 .9000E+00 .1000E-01\r\n";
            const std::string folder = drive.file("data");
            std::string file = name;
            for (char& ch : file) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            file = file.substr(file.find_last_of('\\') + 1);
            writeFile(folder + "/" + file, data);
            testsupport::CurrentFolder keep(folder);
            FakeEngine engine;
            Busy busy;
            FitSetup s = exampleSetup();
            s.calculatedFile1 = "calc.dat";
            s.calculatedFile2 = "calc2.dat";
            c.edit(s, name);
            const StartFitOutcome outcome = startFit(s, folder, engine, busy.hooks());
            EXPECT_EQ(outcome.end, StartFitEnd::Refused);
            EXPECT_EQ(outcome.message, "\"" + std::string(c.box) + "\" names a file of the engine:\r\n" + name +
                                           "\r\nThe engine writes over its own files.\r\nFit not started.");
            EXPECT_TRUE(engine.calls.empty());
            EXPECT_EQ(readFile(folder + "/" + file), data);
            if (file != "sepdrin35.in") {
                EXPECT_FALSE(std::ifstream(folder + "/sepdrin35.in").good());
            }
        }
    }
}
