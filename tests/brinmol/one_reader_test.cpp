// Each engine file read alike by the engine's call and by the fitting program's windows, both
// through the engine library's one reader, and each file a window writes read back by the
// engine into the record the window held.
#include "brinmol/files/fit_numbers.h"
#include "brinmol/files/fit_parameter_file.h"
#include "brinmol/files/fit_result_file.h"
#include "brinmol/files/joint_file.h"
#include "brinmol/files/method_settings_file.h"
#include "brinmol/files/model_additions_file.h"
#include "brinmol/files/posterior_file.h"
#include "brinmol/files/series_file.h"
#include "brinmol/files/uncertainty_file.h"
#include "engine/files/chain_file.h"
#include "engine/files/fit_parameters.h"
#include "engine/files/method_settings.h"
#include "engine/files/model_additions.h"
#include "engine/files/result_files.h"
#include "engine/joint/joint_file.h"
#include "engine/files/series_file_texts.h"
#include "engine/series/series_file.h"
#include "engine/model/engine_data.h"
#include "platform/trim.h"

#include "case_name.h"
#include "fit_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

// ---- "sepdrin35.cfg" ----

// The settings a method runs with, as one text.
std::string recordText(const sepdrin::MethodSettings& m)
{
    return std::string(sepdrin::costName(m.cost)) + " " + sepdrin::smearingName(m.smearing) + " " +
           sepdrin::resolutionName(m.resolution) + " max_evaluations " + std::to_string(m.maxEvaluations) + " seed " +
           std::to_string(m.seed) + " population " + std::to_string(m.population) + " walkers " +
           std::to_string(m.walkers) + " steps " + std::to_string(m.steps) + " burn " + std::to_string(m.burn) +
           " thin " + std::to_string(m.thin) + " resume " + std::to_string(m.resume) + " start " +
           (m.start == sepdrin::SamplerStart::LeastSquares ? "least_squares" : "evolution") + " data " +
           m.dataFile[0] + "|" + m.dataFile[1];
}

// What the engine's call reads from a folder's settings file for each of its three methods: the
// record each runs with, or the slip that stops it.
std::string engineReads(const std::string& bytes)
{
    testsupport::TempFolder folder;
    testsupport::writeFile(folder.file(sepdrin::kMethodSettingsFileName), bytes);
    std::string out;
    for (sepdrin::FitMethod method :
         {sepdrin::FitMethod::LeastSquares, sepdrin::FitMethod::Evolution, sepdrin::FitMethod::Sampler}) {
        try {
            out += recordText(sepdrin::readMethodSettings(folder.path(), method)) + "\n";
        } catch (const sepdrin::EngineStop& stop) {
            out += "slip:" + stop.line + "\n";
        }
    }
    return out;
}

// The first slip of the engine's three methods, or "" when each reads the file.
std::string engineSlip(const std::string& bytes)
{
    const std::string reads = engineReads(bytes);
    const std::size_t at = reads.find("slip:");
    return at == std::string::npos ? "" : reads.substr(at + 5, reads.find('\n', at) - at - 5);
}

struct SettingsText {
    const char* what;
    std::string bytes;
    std::string engineSays;  // the engine's slip (or its start), "" when every method reads the file
    std::string windowSays;  // the window's message on reading or on "OK", "" when it takes the file
};

void PrintTo(const SettingsText& c, std::ostream* os) { *os << c.what; }

class SettingsFileReadAlike : public testing::TestWithParam<SettingsText> {};

// The window fills its boxes from the file and writes them back; the engine reads both files.
// Where the engine takes the file, the window takes it too and its boxes give the engine the
// same record; where the engine refuses a value, the window refuses it naming its box. A key the
// window does not show, or one given twice, the window leaves to the engine's slip: it keeps the
// line of the first, and shows and writes once the value of the last.
TEST_P(SettingsFileReadAlike, ByTheEngineAndByTheWindow)
{
    const SettingsText& c = GetParam();
    // A slip that lists the keys is told by its start: the list grows with the engine's keys.
    const std::string slip = engineSlip(c.bytes);
    if (c.engineSays.ends_with("keys: cost, smearing, resolution, ")) {
        EXPECT_EQ(slip.rfind(c.engineSays, 0), 0u) << slip;
    } else {
        EXPECT_EQ(slip, c.engineSays);
    }
    brinmol::MethodSettings boxes;
    std::string says = brinmol::readMethodSettingsText(c.bytes, boxes);
    if (says.empty()) says = brinmol::checkMethodSettings(boxes);
    EXPECT_EQ(says, c.windowSays);
    if (c.engineSays.empty()) {
        EXPECT_EQ(engineReads(brinmol::formatMethodSettings(boxes)), engineReads(c.bytes));
        EXPECT_EQ(engineReads(brinmol::updatedMethodSettings(c.bytes, boxes)), engineReads(c.bytes));
    }
}

const SettingsText kSettingsTexts[] = {
    {"a CR in a line", "burn\r= 500\r\nsteps = 2000 \r\r\ncost = chi2\r\n", "", ""},
    {"a byte-order mark", "\xEF\xBB\xBF" "smearing = gaussian\r\nresolution = file\r\n", "", ""},
    {"tabs", "\tsteps\t=\t4000\t\n thin =\t8\nresume\t= 1\n", "", ""},
    {"comments", "# the film\nseed = 7 # the second run\n\n   # end\nmax_evaluations=500#\n", "", ""},
    {"leading zeros", "walkers = 0010\nsteps = 0100\nburn = 099\n", "", ""},
    {"the top of every range",
     "seed = 4294967295\nwalkers = 100000\npopulation = 10000\nmax_evaluations = 1000000000\nsteps = 1000000000\n"
     "burn = 999999999\nthin = 1000000000\n",
     "", ""},
    {"the foot of every range", "seed = 0\nwalkers = 2\npopulation = 5\nmax_evaluations = 1\nsteps = 1\nburn = 0\n",
     "", ""},
    {"a seed past its range", "seed = 4294967296\n",
     " sepdrin35.cfg line 1: seed must be a whole number from 0 to 4294967295, not \"4294967296\"",
     "\"4294967296\" in \"Seed:\" is out of range: it takes a whole number from 0 to 4294967295."},
    {"a population below its range", "population = 4\n",
     " sepdrin35.cfg line 1: population must be a whole number from 5 to 10000, not \"4\"",
     "\"4\" in \"Population:\" is out of range: it takes a whole number from 5 to 10000."},
    {"odd walkers", "walkers = 99999\n",
     " sepdrin35.cfg line 1: walkers must be an even whole number from 2 to 100000, not \"99999\"",
     "\"99999\" in \"Walkers:\" is out of range: it takes an even whole number from 2 to 100000 (at least twice the "
     "fitted values)."},
    {"a burn past the default steps", "burn = 1000\n",
     " sepdrin35.cfg line 1: burn must be a whole number from 0 to 999 (steps - 1), not \"1000\"",
     "\"1000\" in \"Burn:\" is out of range: it takes a whole number from 0 to 999 (\"Steps:\" is empty: 1000 steps, "
     "the default)."},
    {"a signed number", "steps = +5\n", " sepdrin35.cfg line 1: steps must be a whole number from 1 to 1000000000, not \"+5\"",
     "\"+5\" in \"Steps:\" is not a whole number."},
    {"a word not among its words", "cost = Log\n", " sepdrin35.cfg line 1: cost must be log or chi2, not \"Log\"",
     "\"Log\" in \"Cost:\" is not a setting of it: it takes log or chi2."},
    {"a line not key = value", "# start\nsteps 100\n",
     " sepdrin35.cfg line 2: \"steps 100\" is not key = value; keys: cost, smearing, resolution, ",
     "line 2: \"steps 100\" is not a key = value line"},
    {"a key twice", "steps = 100\r\nsteps = 200\r\n", " sepdrin35.cfg line 2: steps given twice (first on line 1)",
     ""},
    {"an unknown key", "walkers = 10\nfuture_key = 1\n",
     " sepdrin35.cfg line 2: unknown key \"future_key\"; keys: cost, smearing, resolution, ",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Texts, SettingsFileReadAlike, testing::ValuesIn(kSettingsTexts),
                         [](const testing::TestParamInfo<SettingsText>& info) {
                             return testsupport::caseName(info.index, info.param.what);
                         });

// A key given twice: the window shows the last value and writes it once, in the first line's
// place, so the file it writes is one the engine reads with that value.
TEST(SettingsFileReadAlike, AKeyGivenTwiceIsWrittenOnce)
{
    brinmol::MethodSettings boxes;
    ASSERT_EQ(brinmol::readMethodSettingsText("steps = 100\r\nsteps = 200\r\n", boxes), "");
    EXPECT_EQ(boxes.steps, "200");
    EXPECT_EQ(engineReads(brinmol::updatedMethodSettings("steps = 100\r\nsteps = 200\r\n", boxes)),
              engineReads("steps = 200\r\n"));
}

struct SettingsBoxes {
    const char* what;
    brinmol::MethodSettings boxes;
    std::string least, evolution, sampler;  // the record each method reads back; "": its defaults
};

void PrintTo(const SettingsBoxes& c, std::ostream* os) { *os << c.what; }

class SettingsFileRoundTrip : public testing::TestWithParam<SettingsBoxes> {};

// What the settings window writes, into a new file or over one of the user's, the engine reads
// back into the settings the boxes held; an empty box gives the engine's default (its line in
// the user's file goes), and a key the window does not show stays.
TEST_P(SettingsFileRoundTrip, TheEngineReadsTheBoxes)
{
    const SettingsBoxes& c = GetParam();
    ASSERT_EQ(brinmol::checkMethodSettings(c.boxes), "");
    // Empty records: each method's defaults.
    auto orDefault = [](const std::string& record, sepdrin::FitMethod method) {
        return record.empty() ? recordText(sepdrin::defaultMethodSettings(method)) : record;
    };
    const std::string expected = orDefault(c.least, sepdrin::FitMethod::LeastSquares) + "\n" +
                                 orDefault(c.evolution, sepdrin::FitMethod::Evolution) + "\n" +
                                 orDefault(c.sampler, sepdrin::FitMethod::Sampler) + "\n";
    EXPECT_EQ(engineReads(brinmol::updatedMethodSettings("", c.boxes)), expected);
    const std::string users = "\xEF\xBB\xBF# the user's\r\nsteps = 50 # short\r\n\r\nseed\t=\t9\r\ndata_file_1 = a.dat\r\n";
    EXPECT_EQ(engineReads(brinmol::updatedMethodSettings(users, c.boxes)),
              engineReads(brinmol::formatMethodSettings(c.boxes) + "data_file_1 = a.dat\r\n"));
    brinmol::MethodSettings back;
    ASSERT_EQ(brinmol::readMethodSettingsText(brinmol::updatedMethodSettings(users, c.boxes), back), "");
    for (const brinmol::MethodSettingKey& k : brinmol::methodSettingKeys()) {
        if (!(c.boxes.*k.member).empty()) {
            EXPECT_EQ(back.*k.member, platform::trimBlanks(c.boxes.*k.member)) << k.key;
        }
    }
}

brinmol::MethodSettings boxesOf(std::initializer_list<std::pair<const char*, const char*>> set)
{
    brinmol::MethodSettings s;
    for (const auto& [key, value] : set)
        for (const brinmol::MethodSettingKey& k : brinmol::methodSettingKeys())
            if (std::string(key) == k.key) s.*k.member = value;
    return s;
}

const SettingsBoxes kSettingsBoxes[] = {
    {"empty boxes", {}, "", "", ""},
    {"every box",
     boxesOf({{"cost", "chi2"}, {"smearing", "gaussian"}, {"resolution", "file"}, {"max_evaluations", " 2500 "},
              {"seed", "4294967295"}, {"population", "5"}, {"walkers", "100000"}, {"steps", "200"}, {"burn", "199"},
              {"thin", "40"}, {"resume", "1"}}),
     "chi2 gaussian file max_evaluations 2500 seed 1 population 0 walkers 0 steps 1000 burn 0 thin 1 resume 0 start least_squares data |",
     "chi2 gaussian file max_evaluations 2500 seed 4294967295 population 5 walkers 0 steps 1000 burn 0 thin 1 resume 0 start least_squares data |",
     "chi2 gaussian file max_evaluations 10000 seed 4294967295 population 0 walkers 100000 steps 200 burn 199 thin 40 resume 1 start least_squares data |"},
};

INSTANTIATE_TEST_SUITE_P(Boxes, SettingsFileRoundTrip, testing::ValuesIn(kSettingsBoxes),
                         [](const testing::TestParamInfo<SettingsBoxes>& info) {
                             return testsupport::caseName(info.index, info.param.what);
                         });

// ---- "sepdrin35.in" ----
// The window reads the file back as a list of numbers, each line alone; the engine reads it by
// fixed columns. Both read every file the window writes into the values its boxes held.

struct FitSetupCase {
    const char* what;
    std::function<void(brinmol::FitSetup&)> edit;
};

void PrintTo(const FitSetupCase& c, std::ostream* os) { *os << c.what; }

class FitParameterFileRoundTrip : public testing::TestWithParam<FitSetupCase> {};

// A box's number, times `scale` (Nb cells are in 10-6 A-2, the file in 10-4 A-2).
double inField(const std::string& box, double scale = 1.0) { return brinmol::numericValue(box) * scale; }

TEST_P(FitParameterFileRoundTrip, TheEngineReadsTheWindowsBoxes)
{
    using namespace brinmol;
    FitSetup s = test::exampleSetup();
    GetParam().edit(s);
    ASSERT_EQ(checkTypedNumbers(s), "");
    ASSERT_EQ(checkFitParameterWidths(s), "");
    const std::string file = formatFitParameterFile(s);
    const sepdrin::FitParameterFile e = sepdrin::parseFitParameters(file);

    EXPECT_EQ(e.dataFile(1), platform::trimBlanks(s.dataFile1));
    EXPECT_EQ(e.curveFile(1), platform::trimBlanks(s.calculatedFile1));
    EXPECT_EQ(e.dataFile(2), platform::trimBlanks(s.dataFile2));
    const sepdrin::FitSettings& f = e.settings;
    EXPECT_EQ(f.maxIterations, std::llround(inField(s.maxIterations)));
    EXPECT_EQ(f.errorFlag, s.experimentalError == 1 ? 0 : 1);
    EXPECT_NEAR(f.wavelength, inField(s.wavelength), 0.5e-6);
    EXPECT_NEAR(f.theta, inField(s.theta), 0.5e-6);
    EXPECT_NEAR(f.angularSpread, inField(s.angularSpread), 0.5e-6);
    EXPECT_NEAR(f.wavelengthSpread, inField(s.wavelengthSpread), 0.5e-6);
    EXPECT_EQ(f.fixedAngle, s.fixedAngle ? 1 : 0);
    EXPECT_EQ(f.constantDl, s.constantDlOverL);
    EXPECT_EQ(f.abscissaType, s.abscissaIndex + 1);
    EXPECT_NEAR(f.kMin, inField(s.kMin), 0.5e-6);
    EXPECT_NEAR(f.kMax, inField(s.kMax), 0.5e-6);
    EXPECT_EQ(f.highQWeight, s.highQWeight);
    EXPECT_NEAR(f.thicknessMax, inField(s.range[0][1]), 0.5e-3);
    EXPECT_NEAR(f.nbMin, inField(s.range[2][0], 0.01), 0.5e-6);
    EXPECT_EQ(f.fitCoef, s.fitCoef);
    EXPECT_NEAR(f.coef, inField(s.coef), 0.5e-6);
    EXPECT_NEAR(f.multiplicationFactor, 1 + inField(s.coefStepPercent) / 100, 0.5e-6);
    EXPECT_EQ(f.fitResolution, s.fitResolution);
    EXPECT_NEAR(f.resolutionStep, inField(s.resolutionStep), 0.5e-6);
    ASSERT_EQ(e.lines.size(), s.layers.size());
    for (std::size_t i = 0; i < s.layers.size(); ++i) {
        const LayerRow& row = s.layers[i];
        const sepdrin::LayerLine& l = e.lines[i];
        SCOPED_TRACE(row[LabelColumn]);
        EXPECT_NEAR(l.nb1, inField(row[Nb1Column], 0.01), 0.5e-6);
        EXPECT_NEAR(l.nb2, inField(row[Nb2Column], 0.01), 0.5e-6);
        EXPECT_NEAR(l.absorption, inField(row[AbsorptionColumn], 0.01), 0.5e-3 * std::fabs(l.absorption) + 1e-300);
        EXPECT_NEAR(l.thickness, inField(row[ThicknessColumn]), 0.5e-3);
        EXPECT_NEAR(l.roughness, inField(row[RoughnessColumn]), 0.5e-3);
        EXPECT_EQ(l.nbMark, markOf(row[NbMarkColumn]));
        EXPECT_EQ(l.thicknessMark, markOf(row[ThicknessMarkColumn]));
        EXPECT_EQ(l.roughnessMark, markOf(row[RoughnessMarkColumn]));
        EXPECT_EQ(l.smoothness, markOf(row[SmoothnessColumn]));
    }
    // The window reads its own file back, its cells showing what they have room for.
    FitSetup back;
    EXPECT_EQ(readFitParameterText(file, back), "");
    EXPECT_EQ(back.layers.size(), s.layers.size());
}

const FitSetupCase kFitSetups[] = {
    {"the window's example", [](brinmol::FitSetup&) {}},
    {"every mark and check box",
     [](brinmol::FitSetup& s) {
         s.experimentalError = 1, s.fitCoef = 1, s.fitResolution = 1, s.highQWeight = 1, s.abscissaIndex = 3;
         for (brinmol::LayerRow& row : s.layers)
             row[brinmol::NbMarkColumn] = row[brinmol::ThicknessMarkColumn] = row[brinmol::RoughnessMarkColumn] = "X";
     }},
    {"fixed wave", [](brinmol::FitSetup& s) { s.fixedAngle = false, s.constantDlOverL = 1, s.abscissaIndex = 2; }},
    {"a second spectrum with its own Nb",
     [](brinmol::FitSetup& s) {
         s.dataFile2 = "m:\\data\\tv1240.05";
         s.layers[2][brinmol::Nb2Column] = "-0.56";
     }},
    {"numbers at the edge of their fields",
     [](brinmol::FitSetup& s) {
         s.maxIterations = "999999999";
         s.wavelength = "99.999999";
         s.kMin = "0.000001";
         s.coef = "99.999";
         s.layers[1][brinmol::ThicknessColumn] = "99999.999";
         s.layers[1][brinmol::RoughnessColumn] = "0.001";
         s.layers[2][brinmol::Nb1Column] = "9999.9999";
         s.layers[2][brinmol::Nb2Column] = "-999.9999";
         s.layers[2][brinmol::AbsorptionColumn] = "9.999E+90";
         s.range[2][0] = "-999.9999";
     }},
    {"names of 44 characters and blanks around",
     [](brinmol::FitSetup& s) {
         s.dataFile1 = std::string(44, 'd');
         s.calculatedFile1 = "  c:\\tmp\\calc.dat  ";
     }},
};

INSTANTIATE_TEST_SUITE_P(Setups, FitParameterFileRoundTrip, testing::ValuesIn(kFitSetups),
                         [](const testing::TestParamInfo<FitSetupCase>& info) {
                             return testsupport::caseName(info.index, info.param.what);
                         });

// ---- "sepdrin35.ou3" ----
// The uncertainties window reads the file whole; a run of a series reads its values alone. Both
// read them through the engine library, into the same values.

std::string entriesText(const std::vector<sepdrin::UncertaintyEntry>& entries)
{
    std::string text;
    char number[64];
    for (const sepdrin::UncertaintyEntry& e : entries) {
        std::snprintf(number, sizeof number, " %.17g %d %.17g", e.value, e.determined ? 1 : 0, e.sigma);
        text += std::to_string(e.line) + " " + e.name + number + (e.onBound ? " bound" : "") + "\n";
    }
    return text;
}

struct UncertaintyText {
    const char* what;
    std::string bytes;
    std::string windowSays;  // "" when the window reads the file, else the start of its message
};

void PrintTo(const UncertaintyText& c, std::ostream* os) { *os << c.what; }

class UncertaintyFileReadAlike : public testing::TestWithParam<UncertaintyText> {};

// Where the window reads the file, its values and tied values are those a series run reads. A
// value or σ of asterisks (a number that is not finite) the window refuses, naming the line; a
// series run reads it as no number, its σ undetermined, as the fits always have.
TEST_P(UncertaintyFileReadAlike, ByTheWindowAndBySeriesRuns)
{
    const UncertaintyText& c = GetParam();
    sepdrin::UncertaintyFile window;
    const std::string says = brinmol::readUncertaintyText(c.bytes, window);
    const sepdrin::UncertaintyFile run = sepdrin::readUncertaintyValues(c.bytes);
    if (c.windowSays.empty()) {
        EXPECT_EQ(says, "");
        EXPECT_EQ(entriesText(run.entries), entriesText(window.entries));
        EXPECT_EQ(entriesText(run.tied), entriesText(window.tied));
        EXPECT_FALSE(window.entries.empty());
    } else {
        EXPECT_EQ(says.rfind(c.windowSays, 0), 0u) << says;
        ASSERT_EQ(run.entries.size(), 1u);
        EXPECT_TRUE(std::isnan(run.entries[0].value) || !run.entries[0].determined);
    }
}

const std::string kOu3Head = "   150     3  0.12346E+01\r\n";
const std::string kOu3Values = "    0 coef         1.025000  0.12000E-02\r\n"
                               "    2 thickness    500.123  0.15000E+01 bound\r\n"
                               "    3 Nb1          0.045000 undetermined\r\n";
const std::string kOu3Rows = "  1.000  0.100  0.000\r\n  0.100  1.000 -0.250\r\n  0.000 -0.250  1.000\r\n";

const UncertaintyText kUncertaintyTexts[] = {
    {"as the engine writes it", kOu3Head + kOu3Values + kOu3Rows, ""},
    {"with a tied value", kOu3Head + kOu3Values + kOu3Rows + "    3 Nb2          0.045000  0.31000E-03 tied\r\n", ""},
    {"a background in its exponent form",
     "    80     1  0.99000E+00\r\n    1 background  0.12345E-06  0.10000E-07\r\n  1.000\r\n", ""},
    {"LF line ends and blank lines after", "   150     1  0.1E+01\n    2 thickness 500.1 0.1\n  1.000\n\n\n", ""},
    {"tabs between the fields", "   150\t1\t0.1E+01\r\n\t2\tthickness\t500.1\t0.1\r\n  1.000\r\n", ""},
    {"numbers at the edge of their fields",
     "999999     1 -0.99999E+99\r\n99999 roughness  99999.999  0.99999E+99\r\n -1.000\r\n", ""},
    {"a sigma of asterisks", "   150     1  0.1E+01\r\n    2 thickness 500.1 ************\r\n  1.000\r\n",
     "line 2: "},
    {"a value of asterisks", "   150     1  0.1E+01\r\n    2 thickness ********** 0.1\r\n  1.000\r\n", "line 2: "},
};

INSTANTIATE_TEST_SUITE_P(Texts, UncertaintyFileReadAlike, testing::ValuesIn(kUncertaintyTexts),
                         [](const testing::TestParamInfo<UncertaintyText>& info) {
                             return testsupport::caseName(info.index, info.param.what);
                         });

// ---- "sepdrin35.ou2" ----
// The fitting window reads the whole file ("Final values"); a run of a series reads the reduced
// cost and the counter of its first line. Both read the file the engine's writer writes.

struct ResultLines {
    const char* what;
    double spread, coef, reduced;
    long long counter;
    std::vector<sepdrin::LayerLine> lines;
};

void PrintTo(const ResultLines& c, std::ostream* os) { *os << c.what; }

sepdrin::LayerLine resultLine(double nb1, double nb2, double absorption, double incoherent, double thickness,
                              double roughness)
{
    sepdrin::LayerLine l;
    l.nb1 = nb1, l.nb2 = nb2, l.absorption = absorption, l.incoherent = incoherent;
    l.thickness = thickness, l.roughness = roughness;
    return l;
}

class FitResultFileReadAlike : public testing::TestWithParam<ResultLines> {};

TEST_P(FitResultFileReadAlike, TheWindowAndASeriesRunReadWhatTheEngineWrote)
{
    const ResultLines& c = GetParam();
    sepdrin::FieldWriter fields;
    const std::string file = sepdrin::resultFileText(c.spread, c.coef, c.reduced, c.counter, c.lines, fields);
    sepdrin::FitResultValues read;
    ASSERT_EQ(sepdrin::readFitResultValues(file, read, c.lines.size()), "");
    EXPECT_NEAR(read.angularSpread, c.spread, 0.5e-6);
    EXPECT_NEAR(read.coef, c.coef, 0.5e-6);
    EXPECT_NEAR(read.reducedCost, c.reduced, 0.5e-5 * std::fabs(c.reduced));
    EXPECT_EQ(read.counter, double(c.counter));
    ASSERT_EQ(read.lines.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        const sepdrin::LayerLine& l = c.lines[i];
        EXPECT_NEAR(read.lines[i][0], l.nb1, 0.5e-6);
        EXPECT_NEAR(read.lines[i][1], l.nb2, 0.5e-6);
        EXPECT_NEAR(read.lines[i][2], l.absorption, 0.5e-3 * std::fabs(l.absorption));
        EXPECT_NEAR(read.lines[i][3], l.incoherent, 0.5e-3 * std::fabs(l.incoherent));
        EXPECT_NEAR(read.lines[i][4], l.thickness, 0.5e-3);
        EXPECT_NEAR(read.lines[i][5], l.roughness, 0.5e-3);
    }
    double reduced = NAN;
    long long counter = 0;
    sepdrin::readResultCost(file, reduced, counter);
    EXPECT_EQ(reduced, read.reducedCost);
    EXPECT_EQ(counter, c.counter);

    // The window's boxes and cells: as many layer lines as its grid has rows.
    brinmol::FitSetup window = brinmol::test::exampleSetup();
    window.layers.resize(std::min(window.layers.size(), c.lines.size()));
    ASSERT_EQ(brinmol::readFitResultText(file, window), "");
    EXPECT_EQ(brinmol::typedNumber(window.cost), read.reducedCost);
    EXPECT_EQ(brinmol::typedNumber(window.iteration), read.counter);
    for (std::size_t i = 0; i < window.layers.size(); ++i)
        EXPECT_EQ(window.layers[i][brinmol::ThicknessColumn], brinmol::cellText(read.lines[i][4]));
}

const ResultLines kResultLines[] = {
    {"a stack of three", 0.006, 1.0, 0.50823, 68,
     {resultLine(0, 0, 0, 0, 0, 0), resultLine(0.0207, 0.0207, 0, 0, 100.5, 10),
      resultLine(0.045, -0.0056, 1.2e-4, 3e-6, 50.25, 5), resultLine(0.0207, 0.0207, 0, 0, 0, 3)}},
    // A negative exponent field touches the one before it.
    {"negative fields that touch", -0.001, 0.5, 1.5e-12, 0,
     {resultLine(-0.999999, -0.999999, -1e-9, -2e-12, -999.999, 0), resultLine(0.0207, 0.0207, 0, 0, 0, 3)}},
    {"numbers at the edge of their fields", 99.999999, 99.999999, 9.9999e98, 999999999,
     {resultLine(99.999999, 99.999999, 9.99e98, -9.99e98, 99999.999, 99999.999), resultLine(0, 0, 0, 0, 0, 0)}},
};

INSTANTIATE_TEST_SUITE_P(Files, FitResultFileReadAlike, testing::ValuesIn(kResultLines),
                         [](const testing::TestParamInfo<ResultLines>& info) {
                             return testsupport::caseName(info.index, info.param.what);
                         });

// A cost of asterisks (one that is not finite): the window refuses the file naming the field; a
// series run reads no number, its counter still.
TEST(FitResultFileReadAlike, ACostOfAsterisks)
{
    const std::string file = "  0.006000  1.000000************        12\r\n";
    sepdrin::FitResultValues read;
    EXPECT_EQ(sepdrin::readFitResultValues(file, read, 1), "line 1: \"************\" is not a number");
    double reduced = 0;
    long long counter = 0;
    sepdrin::readResultCost(file, reduced, counter);
    EXPECT_TRUE(std::isnan(reduced));
    EXPECT_EQ(counter, 12);
    sepdrin::readResultCost("", reduced, counter);
    EXPECT_TRUE(std::isnan(reduced));
    EXPECT_EQ(counter, 0);
}

// ---- "sepdrin35.jnt" ----

// What the joint window shows of a joint file, as one text: the members with their weights, the
// shared names, the link groups.
std::string jointRecord(const std::vector<std::string>& members, const std::vector<double>& weights,
                        const std::vector<std::vector<std::string>>& shares,
                        const std::vector<std::vector<std::string>>& links)
{
    std::string text;
    for (std::size_t m = 0; m < members.size(); ++m) {
        char weight[32];
        std::snprintf(weight, sizeof weight, "%.17g", weights[m]);
        text += "member " + members[m] + " " + weight + "\n";
    }
    for (const auto& names : shares) {
        text += "share";
        for (const std::string& n : names) text += " " + n;
        text += "\n";
    }
    for (const auto& group : links) {
        text += "link";
        for (const std::string& e : group) text += " " + e;
        text += "\n";
    }
    return text;
}

std::string jointRecord(const sepdrin::JointFile& file)
{
    std::vector<std::string> members;
    std::vector<double> weights;
    for (const auto& m : file.members) {
        members.push_back(m.name);
        weights.push_back(m.weight);
    }
    std::vector<std::vector<std::string>> shares, links;
    for (const auto& s : file.shares) shares.push_back(s.names);
    for (const auto& l : file.links) {
        links.emplace_back();
        for (const auto& e : l.entries) links.back().push_back(e.text());
    }
    return jointRecord(members, weights, shares, links);
}

std::string jointRecord(const brinmol::JointSetup& setup)
{
    std::vector<double> weights;
    for (const std::string& m : setup.members) weights.push_back(*brinmol::typedNumber(brinmol::memberWeight(setup, m)));
    std::vector<std::vector<std::string>> links;
    for (const auto& group : setup.links) {
        links.emplace_back();
        for (const auto& c : group) links.back().push_back(c.text());
    }
    return jointRecord(setup.members, weights, setup.shares, links);
}

// A joint folder holding the file and a folder for each of `members`.
struct JointFolder {
    testsupport::TempFolder folder;
    JointFolder(const std::string& bytes, const std::vector<std::string>& members)
    {
        for (const std::string& m : members) std::filesystem::create_directories(folder.file(m));
        testsupport::writeFile(folder.file(sepdrin::kJointFileName), bytes);
    }
    // The record the engine's call reads, or "slip:" and its listing line.
    std::string engineReads() const
    {
        try {
            return jointRecord(sepdrin::readJointFile(folder.path()));
        } catch (const sepdrin::EngineStop& stop) {
            return "slip:" + stop.line;
        }
    }
    // The record the window shows, or its message.
    std::string windowReads() const
    {
        brinmol::JointSetup setup;
        const std::string why = brinmol::readJointText(testsupport::readFile(folder.file(sepdrin::kJointFileName)), setup);
        return why.empty() ? jointRecord(setup) : "message:" + why;
    }
};

struct JointText {
    const char* what;
    std::string bytes;
    std::string engineSays;  // the engine's slip, "" when it reads the file
    std::string windowSays;  // the window's message, "" when it shows the file
};

void PrintTo(const JointText& c, std::ostream* os) { *os << c.what; }

class JointFileReadAlike : public testing::TestWithParam<JointText> {};

// The engine's call and the window read the file through the one library; where both take it,
// they hold one record. The window shows a file the engine refuses at the fit's start (a member
// or weight given twice, a weight out of its range, an unknown key, a folder not there): it names
// no folder and leaves the keys it does not show to the engine.
TEST_P(JointFileReadAlike, ByTheEngineAndByTheWindow)
{
    const JointText& c = GetParam();
    const JointFolder joint(c.bytes, {"d2o", "h2o", "h2o.v2"});
    const std::string engine = joint.engineReads(), window = joint.windowReads();
    EXPECT_EQ(engine.rfind("slip:", 0) == 0 ? engine.substr(5) : "", c.engineSays);
    EXPECT_EQ(window.rfind("message:", 0) == 0 ? window.substr(8) : "", c.windowSays);
    if (c.engineSays.empty() && c.windowSays.empty()) {
        EXPECT_EQ(window, engine);
    }
}

const std::string kTwoMembers = "member = d2o\r\nmember = h2o\r\n";

INSTANTIATE_TEST_SUITE_P(
    Texts, JointFileReadAlike,
    testing::Values(
        JointText{"plain", kTwoMembers + "weight = h2o 2\r\nshare = thickness_1 Nb1_2\r\nlink = d2o.roughness_1 h2o.roughness_2\r\n", "", ""},
        JointText{"lf_only", "member = d2o\nmember = h2o\nshare = coef\n", "", ""},
        JointText{"cr_in_a_line", kTwoMembers + "share = thickness_1\rNb1_2\r\n", "", ""},
        JointText{"byte_order_mark", "\xEF\xBB\xBF" + kTwoMembers + "link = d2o.coef h2o.coef\r\n", "", ""},
        JointText{"tabs", "member\t=\td2o\t\r\n\tmember =h2o\r\nlink\t= d2o.Nb1_1\th2o.Nb1_1\r\n", "", ""},
        JointText{"comments", "# two contrasts\r\nmember = d2o # heavy\r\n\r\nmember = h2o\r\n# share = coef\r\n", "", ""},
        JointText{"value_and_tie", kTwoMembers + "value = ratio 1 0 2\r\ntie = h2o.coef = ratio * d2o.coef\r\n", "", ""},
        JointText{"entry_split_at_the_last_point", "member = d2o\r\nmember = h2o.v2\r\nlink = d2o.coef h2o.v2.coef\r\n", "", ""},
        JointText{"weights_at_the_edges", kTwoMembers + "weight = d2o 1E-6\r\nweight = h2o 1E6\r\n", "", ""},
        JointText{"weight_past_the_edge", kTwoMembers + "weight = d2o 1.000001E6\r\n",
                  " sepdrin35.jnt line 3: weight d2o 1.000001E6: w must lie from 1E-6 to 1E6", ""},
        JointText{"weight_not_a_number", kTwoMembers + "weight = d2o two\r\n",
                  " sepdrin35.jnt line 3: weight d2o two: w must lie from 1E-6 to 1E6",
                  "line 3: a weight line gives a member and a number"},
        JointText{"member_twice", kTwoMembers + "member = d2o\r\n", " sepdrin35.jnt line 3: member d2o is named twice", ""},
        JointText{"weight_twice", kTwoMembers + "weight = d2o 2\r\nweight = d2o 3\r\n",
                  " sepdrin35.jnt line 4: weight d2o is given twice", ""},
        JointText{"unknown_key", kTwoMembers + "colour = red\r\n", " sepdrin35.jnt line 3: unknown key colour", ""},
        JointText{"no_such_folder", "member = d2o\r\nmember = d2o_new\r\n",
                  " sepdrin35.jnt line 2: member d2o_new: no such folder", ""},
        JointText{"member_of_two_words", kTwoMembers + "member = h2o v2\r\n", " sepdrin35.jnt line 3: member h2o v2: no such folder",
                  "line 3: a member line names one folder"},
        JointText{"entry_without_a_point", kTwoMembers + "link = d2o.coef h2o\r\n", " sepdrin35.jnt line 3: h2o is not <member>.<name>",
                  "line 3: \"h2o\" is not <member>.<name>"}),
    [](const testing::TestParamInfo<JointText>& info) { return testsupport::caseName(info.index, info.param.what); });

// The member lines' slips come in the order of the lines, the folder checks among them, before
// the other keys' slips.
TEST(JointFileReadAlike, TheEnginesSlipsComeInTheOrderOfTheMemberLines)
{
    struct Case {
        std::string bytes;
        std::string slip;       // the engine's call, the members' folders checked
        std::string linesSlip;  // the library's reader handed no check of the folders
    };
    const Case cases[] = {
        {"member = gone\r\nmember =\r\n", " sepdrin35.jnt line 1: member gone: no such folder",
         " sepdrin35.jnt line 2: member names no folder"},
        {"member = d2o\r\nmember =\r\nmember = gone\r\n", " sepdrin35.jnt line 2: member names no folder",
         " sepdrin35.jnt line 2: member names no folder"},
        {"link = a b\r\nmember = d2o\r\nmember = ./d2o\r\n",
         " sepdrin35.jnt line 3: member ./d2o is the folder of member d2o (line 2)",
         " sepdrin35.jnt line 1: a is not <member>.<name>"},
        {"member = d2o\r\nno pair here\r\nmember = gone\r\n", " sepdrin35.jnt line 2: no pair here is not key = value",
         " sepdrin35.jnt line 2: no pair here is not key = value"},
    };
    for (const Case& c : cases) {
        const JointFolder joint(c.bytes, {"d2o"});
        EXPECT_EQ(joint.engineReads(), "slip:" + c.slip) << c.bytes;
        std::string linesSlip;
        try {
            sepdrin::readJointFileText(c.bytes, joint.folder.path());
        } catch (const sepdrin::EngineStop& stop) {
            linesSlip = stop.line;
        }
        EXPECT_EQ(linesSlip, c.linesSlip) << c.bytes;
    }
}

// A member's values the joint window offers for linking are those the engine fits of it, its
// additions read by the one grammar: none they tie, a background only where they fit it.
TEST(JointMemberReadAlike, TheWindowOffersTheValuesTheEngineFits)
{
    const brinmol::FitSetup setup = brinmol::test::exampleSetup();
    const std::string parameterFile = brinmol::formatFitParameterFile(setup);
    const sepdrin::FitParameterFile parameters = sepdrin::parseFitParameters(parameterFile);
    const std::vector<brinmol::AdditionValue> values = brinmol::additionValues(setup);
    ASSERT_GE(values.size(), 3u);
    const std::string first = values[0].name, second = values[1].name;
    const std::string texts[] = {
        "tie = " + first + " = 2\r\n",
        "\xEF\xBB\xBF# tied\r\n\ttie\t=\t" + first + " = 2 # held\r\nbackground = 1E-6\t0\t1E-5\r\n",
        "# tie = " + first + " = 2\nbackground = 1E-6\n",
        "tie = " + first + " = 2\r\r\ntie = " + second + " = " + first + "\r\nbackground = 1E-6 0 1E-5\r\r\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        testsupport::TempFolder joint;
        std::filesystem::create_directories(joint.file("m"));
        testsupport::writeFile(joint.file("m/sepdrin35.in"), parameterFile);
        testsupport::writeFile(joint.file("m/sepdrin35.mdl"), text);
        const sepdrin::ModelAdditions additions = sepdrin::parseModelAdditions(text, parameters);
        std::vector<std::string> fitted;
        for (const brinmol::AdditionValue& v : values) {
            sepdrin::FittedParameter p;
            ASSERT_TRUE(sepdrin::parseValueName(v.name, int(parameters.lines.size()), parameters.settings.isDoubleFit(), p));
            const bool heldBackground = p.kind == sepdrin::ParameterKind::Background && !additions.background[p.line].fitted();
            if (!additions.tied(p) && !heldBackground) fitted.push_back(v.name);
        }
        const brinmol::JointMember member = brinmol::readJointMember(joint.path(), "m");
        ASSERT_EQ(member.problem, "");
        EXPECT_EQ(member.valueNames, fitted);
    }
}

// What the window writes after its edits (members added, weights, links, shares) is read back by
// the engine into the set-up the window held; the lines it does not show stay for the engine.
TEST(JointFileRoundTrip, TheEngineReadsWhatTheWindowWrote)
{
    const std::string existing = "\xEF\xBB\xBF# contrasts\r\nmember = d2o\r\nmember = h2o # light\r\n"
                                 "value = ratio 1 0 2\r\nlink = d2o.coef h2o.coef\r\ntie = h2o.resolution = ratio\r\n";
    const JointFolder joint(existing, {"d2o", "h2o", "cmw"});
    brinmol::JointSetup setup;
    ASSERT_EQ(brinmol::readJointFolder(joint.folder.path(), setup), "");
    ASSERT_EQ(brinmol::addMember(setup, "cmw"), "");
    ASSERT_EQ(brinmol::setMemberWeight(setup, "cmw", "2.5E-1"), "");
    ASSERT_EQ(brinmol::setMemberWeight(setup, "d2o", "1E6"), "");
    ASSERT_EQ(brinmol::linkCells(setup, {{"d2o", "Nb1_1"}, {"cmw", "Nb1_2"}}), "");
    ASSERT_EQ(brinmol::shareCells(setup, {{"h2o", "thickness_1"}, {"cmw", "roughness_2"}}), "");
    ASSERT_EQ(brinmol::writeJointFolder(joint.folder.path(), setup), "");
    EXPECT_EQ(joint.engineReads(), jointRecord(setup));
    const sepdrin::JointFile file = sepdrin::readJointFile(joint.folder.path());
    ASSERT_EQ(file.values.size(), 1u);
    EXPECT_EQ(file.values[0].name, "ratio");
    ASSERT_EQ(file.ties.size(), 1u);
    EXPECT_EQ(file.ties[0].target.text() + " = " + file.ties[0].expression, "h2o.resolution = ratio");
    // A member removed takes its weight and entries with it, and the engine reads that too.
    brinmol::removeMember(setup, "cmw");
    ASSERT_EQ(brinmol::writeJointFolder(joint.folder.path(), setup), "");
    EXPECT_EQ(joint.engineReads(), jointRecord(setup));
}

// ---- "sepdrin35.mdl" ----
// The engine's call reads the file into numbers and stops at its first slip; the window reads
// the texts of its boxes line by line, by the same grammar of lines and keys, and leaves a line
// it cannot show in the file. Both give one record: an item a line, sorted (the engine orders
// its ties by what they read).

std::string numberItem(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string numberItem(const std::string& text)
{
    const std::optional<double> value = brinmol::typedNumber(text);
    return value ? numberItem(*value) : "not a number " + text;
}

// A constraint without its blanks: the engine names it "a >= b", the window keeps it as typed.
std::string unblanked(std::string text)
{
    std::erase(text, ' ');
    return text;
}

std::string sortedItems(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    std::string text;
    for (const std::string& item : items) text += item + "\n";
    return text;
}

std::string additionsRecord(const sepdrin::ModelAdditions& a, bool doubleFit)
{
    std::vector<std::string> items;
    for (int s = 0; s < 2; ++s)
        if (a.frontingGiven[s]) items.push_back((s == 0 ? "fronting " : "fronting_2 ") + numberItem(a.fronting[s]));
    for (int s = 0; s < (doubleFit ? 2 : 1); ++s) {
        const sepdrin::Background& b = a.background[s];
        items.push_back("background_" + std::to_string(s + 1) + " " + numberItem(b.value) + " " + numberItem(b.low) + " " +
                        numberItem(b.high));
    }
    for (const sepdrin::ValueBounds& b : a.bounds)
        items.push_back("bounds " + sepdrin::valueName(b.parameter) + " " + numberItem(b.low) + " " + numberItem(b.high));
    for (const sepdrin::GaussianPrior& p : a.priors)
        items.push_back("prior " + sepdrin::valueName(p.parameter) + " " + numberItem(p.mean) + " " + numberItem(p.sd));
    for (const sepdrin::Tie& t : a.ties) items.push_back("tie " + sepdrin::valueName(t.parameter) + " = " + t.expression);
    for (const sepdrin::Constraint& c : a.constraints) items.push_back("constraint " + unblanked(c.text()));
    for (const sepdrin::FreeValue& v : a.values)
        items.push_back("value " + v.name + " " + numberItem(v.value) + " " + numberItem(v.low) + " " + numberItem(v.high));
    for (const sepdrin::SolventComponent& s : a.solvents)
        items.push_back("solvent " + std::to_string(s.layer + 1) + " " + numberItem(s.fraction) + " " + numberItem(s.low) +
                        " " + numberItem(s.high) + (s.nbGiven ? " nb " + numberItem(s.nb) : ""));
    for (const sepdrin::LeafletComponent& l : a.leaflets)
        items.push_back("leaflet " + std::to_string(l.first + 1) + " " + l.lipid + " " + numberItem(l.area) + " " +
                        numberItem(l.low) + " " + numberItem(l.high) + (l.reverse ? " reverse" : ""));
    return sortedItems(items);
}

std::string additionsRecord(const brinmol::ModelAdditions& a, const brinmol::ComponentAdditions& c, bool doubleFit)
{
    std::vector<std::string> items;
    if (!a.fronting.empty()) items.push_back("fronting " + numberItem(a.fronting));
    if (!a.fronting2.empty()) items.push_back("fronting_2 " + numberItem(a.fronting2));
    for (int s = 0; s < (doubleFit ? 2 : 1); ++s) {
        const brinmol::BackgroundAddition& b = a.background[s];
        const std::string value = b.value.empty() ? "0" : b.value;
        items.push_back("background_" + std::to_string(s + 1) + " " + numberItem(value) + " " +
                        numberItem(b.fit ? b.min : value) + " " + numberItem(b.fit ? b.max : value));
    }
    for (const brinmol::ValueAddition& v : a.values) {
        if (!v.min.empty() || !v.max.empty()) items.push_back("bounds " + v.name + " " + numberItem(v.min) + " " + numberItem(v.max));
        if (!v.priorMean.empty() || !v.priorSd.empty())
            items.push_back("prior " + v.name + " " + numberItem(v.priorMean) + " " + numberItem(v.priorSd));
    }
    for (const brinmol::TieAddition& t : a.ties) items.push_back("tie " + t.name + " = " + t.expression);
    for (const std::string& t : c.constraints) items.push_back("constraint " + unblanked(t));
    for (const brinmol::FreeValueAddition& v : c.values) {
        const bool held = v.min.empty() && v.max.empty();
        items.push_back("value " + v.name + " " + numberItem(v.value) + " " + numberItem(held ? v.value : v.min) + " " +
                        numberItem(held ? v.value : v.max));
    }
    for (const brinmol::SolventAddition& s : c.solvents)
        items.push_back("solvent " + std::to_string(s.line) + " " + numberItem(s.fraction) + " " +
                        numberItem(s.fit ? s.min : s.fraction) + " " + numberItem(s.fit ? s.max : s.fraction) +
                        (s.nb.empty() ? "" : " nb " + numberItem(s.nb)));
    for (const brinmol::LeafletAddition& l : c.leaflets)
        items.push_back("leaflet " + std::to_string(l.line) + " " + l.lipid + " " + numberItem(l.area) + " " +
                        numberItem(l.fit ? l.min : l.area) + " " + numberItem(l.fit ? l.max : l.area) +
                        (l.reverse ? " reverse" : ""));
    return sortedItems(items);
}

// What the engine's call reads for a layer table of four lines (the last the backing medium):
// the record, or "slip:" and its listing line.
std::string engineReadsAdditions(const std::string& bytes, bool doubleFit)
{
    sepdrin::FitParameterFile parameters;
    parameters.lines.resize(4);
    parameters.settings.doubleFit = doubleFit ? 1 : 0;
    try {
        return additionsRecord(sepdrin::parseModelAdditions(bytes, parameters), doubleFit);
    } catch (const sepdrin::EngineStop& stop) {
        return "slip:" + stop.line;
    }
}

// What the window reads: its record, and the messages of its two readers (the keys of the
// additions page, the components page), each the first line it cannot show.
struct WindowReads {
    std::string record, additionsSay, componentsSay;
};

WindowReads windowReadsAdditions(const std::string& bytes, bool doubleFit)
{
    brinmol::ModelAdditions a;
    brinmol::ComponentAdditions c;
    WindowReads read;
    read.additionsSay = brinmol::readModelAdditionsText(bytes, a);
    read.componentsSay = brinmol::readComponentAdditionsText(bytes, c);
    read.record = additionsRecord(a, c, doubleFit);
    return read;
}

struct AdditionsText {
    const char* what;
    std::string bytes;
    bool doubleFit;
    std::string engineSays;     // the engine's slip, "" when it reads the file
    std::string additionsSay;   // the window's messages: its reader of the additions page's keys
    std::string componentsSay;  //   and that of the components page's
    std::string windowShows;    // where the engine refuses the file, the window's record of it
};

void PrintTo(const AdditionsText& c, std::ostream* os) { *os << c.what; }

class AdditionsFileReadAlike : public testing::TestWithParam<AdditionsText> {};

// Where the engine takes the file, the window shows the same additions. Where the engine stops
// the call, the window still shows what it can, leaving the rest of the file as it stands: a
// carriage return within a value is a blank between its words to the window, and a key given
// twice shows its first value.
TEST_P(AdditionsFileReadAlike, ByTheEngineAndByTheWindow)
{
    const AdditionsText& c = GetParam();
    const std::string engine = engineReadsAdditions(c.bytes, c.doubleFit);
    const WindowReads window = windowReadsAdditions(c.bytes, c.doubleFit);
    EXPECT_EQ(engine.rfind("slip:", 0) == 0 ? engine.substr(5) : "", c.engineSays);
    EXPECT_EQ(window.additionsSay, c.additionsSay);
    EXPECT_EQ(window.componentsSay, c.componentsSay);
    if (c.engineSays.empty()) {
        EXPECT_EQ(window.record, engine);
    } else {
        EXPECT_EQ(window.record, c.windowShows);
    }
}

const std::string kNoBackground = "background_1 0 0 0\n";
const std::string kComponentKey = "\"value\" is not a key of the model additions";

const AdditionsText kAdditionsTexts[] = {
    {"a CR in a line", "fronting = 2.07\r\r\nbounds = thickness_1\r10 20\r\n", false,
     " sepdrin35.mdl line 2: bounds: must be <name> <min> <max>", "", "",
     kNoBackground + "bounds thickness_1 10 20\nfronting 2.07\n"},
    {"a CR at a line's end", "fronting = 2.07\r\r\nbackground = 1E-6\r\r\n", false, "", "", "", ""},
    {"a byte-order mark", "\xEF\xBB\xBF" "fronting = 2.07\r\nbackground = 4e-7 0 1e-5\r\n", false, "", "", "", ""},
    {"tabs", "\tbounds\t=\tthickness_2\t0\t300\nprior =\troughness_1 gaussian\t5 1\n\tsolvent\t= 3\t0.2\n", false, "",
     "line 3: \"solvent\" is not a key of the model additions", "", ""},
    {"comments", "# the film\nfronting = 2.07 # silicon\n\n   # end\ntie = thickness_2 = thickness_1 # the same\n", false,
     "", "", "", ""},
    {"a line not key = value", "fronting 2.07\n", false,
     " sepdrin35.mdl line 1: \"fronting 2.07\" is not key = value; keys: fronting, fronting_2, background, background_2, "
     "bounds, prior, tie, constraint, value, solvent, leaflet",
     "line 1: \"fronting 2.07\" is not a key = value line", "", kNoBackground},
    {"a key twice", "fronting = 2.07\nfronting = 3.47\n", false, " sepdrin35.mdl line 2: fronting: given twice",
     "line 2: fronting is given twice", "", kNoBackground + "fronting 2.07\n"},
    {"a value bounded twice", "bounds = coef 0.5 2\nbounds = coef 1 3\n", false,
     " sepdrin35.mdl line 2: bounds: coef given twice (first on line 1)", "line 2: bounds coef is given twice", "",
     kNoBackground + "bounds coef 0.5 2\n"},
    {"a component twice", "solvent = 2 0.3\nsolvent = 2 0.4\n", false,
     " sepdrin35.mdl line 2: solvent: line 2 is already taken by the solvent of line 1", "line 1: \"solvent\" is not a key of the model additions",
     "line 2: solvent 2 is given twice", kNoBackground + "solvent 2 0.3 0.3 0.3\n"},
    {"an unknown key", "colour = red\n", false, " sepdrin35.mdl line 1: unknown key \"colour\"; keys: fronting, fronting_2, "
     "background, background_2, bounds, prior, tie, constraint, value, solvent, leaflet",
     "line 1: \"colour\" is not a key of the model additions", "", kNoBackground},
    {"the fronting Nb at the edges", "fronting = -9.9999999\n", false, "", "", "", ""},
    {"the fronting Nb past its edge", "fronting = 100\n", false,
     " sepdrin35.mdl line 1: fronting: the Nb of the fronting medium must be above -10 and below 100, not 100", "", "",
     kNoBackground + "fronting 100\n"},
    {"numbers in the forms the engine writes", "background = 1D-6 0 .5E-5\nbounds = Nb1_2 -5. +5\n", false, "", "", "", ""},
    {"a number past a double", "background = 1E400\n", false,
     " sepdrin35.mdl line 1: background: the value must be a number, not \"1E400\"",
     "line 1: background takes a value, or a value, a min and a max, not \"1E400\"", "", kNoBackground},
    {"a number with a comma", "fronting = 2,07\n", false,
     " sepdrin35.mdl line 1: fronting: the Nb of the fronting medium must be a number, not \"2,07\"",
     "line 1: fronting takes one Nb, not \"2,07\"", "", kNoBackground},
    {"a prior's sd at 0", "prior = thickness_1 gaussian 10 0\n", false,
     " sepdrin35.mdl line 1: prior: thickness_1: the sd must be above 0, not 0", "", "",
     kNoBackground + "prior thickness_1 10 0\n"},
    {"solvent fractions at the edges", "solvent = 2 0 0 1\nsolvent = 3 1\n", false, "",
     "line 1: \"solvent\" is not a key of the model additions", "", ""},
    {"a solvent fraction past its edge", "solvent = 2 1.0000001\n", false,
     " sepdrin35.mdl line 1: solvent: the fraction: 1.0000001 is not from 0 to 1",
     "line 1: \"solvent\" is not a key of the model additions", "",
     kNoBackground + "solvent 2 1.0000001 1.0000001 1.0000001\n"},
    {"the component keys",
     "value = ratio 1 0 2\nsolvent = 3 0.2 0 0.5 0.0635\nleaflet = 1 DPPC 60 50 70 reverse\n"
     "constraint = thickness_2 >= 4*roughness_2\ntie = thickness_3 = ratio*thickness_1\n",
     false, "", "line 1: " + kComponentKey, "", ""},
    {"spectrum 2", "fronting = 2.07\nfronting_2 = 0.0635\nbackground_2 = 1E-6 0 1E-5\nbounds = Nb2_3 0 0.07\n", true, "",
     "", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Texts, AdditionsFileReadAlike, testing::ValuesIn(kAdditionsTexts),
                         [](const testing::TestParamInfo<AdditionsText>& info) {
                             return testsupport::caseName(info.index, info.param.what);
                         });

// What the window writes from its boxes (in the grid's unit), into a new file or over one of
// the user's, the engine reads back into the additions the window held, and the window reads
// it back into the same boxes.
TEST(AdditionsFileRoundTrip, TheEngineReadsWhatTheWindowWrote)
{
    brinmol::ModelAdditions boxes;
    boxes.fronting = "347";
    boxes.background[0] = {"2E-6", "0", "1E-5", true};
    boxes.values = {{"thickness_2", "10", "30", "20", "2"}, {"Nb1_4", "500", "700", "", ""}, {"coef", "", "", "1", "0.1"}};
    boxes.ties = {{"Nb1_3", "0.5*Nb1_4 + 3"}, {"roughness_2", "thickness_2/4"}};
    brinmol::ComponentAdditions components;
    components.values = {{"ratio", "1", "0", "2"}, {"scale", "3", "", ""}};
    components.solvents = {{3, "0.2", "0", "0.5", true, "635"}};
    components.leaflets = {{1, "DPPC", "60", "50", "70", true, true}};
    components.constraints = {"thickness_3 >= 4*roughness_3", "Nb1_3 <= Nb1_4 - 1"};
    const std::string existing[] = {
        "", "\xEF\xBB\xBF# the film\r\nfronting = 2.07 # silicon\r\nbounds = thickness_1 0 50\r\n\r\nvalue = ratio 1 0 3\r\n"};
    for (const std::string& e : existing) {
        SCOPED_TRACE(e);
        brinmol::ModelAdditions before;
        brinmol::ComponentAdditions componentsBefore;
        brinmol::readModelAdditionsText(e, before);
        brinmol::readComponentAdditionsText(e, componentsBefore);
        ASSERT_EQ(brinmol::checkModelAdditions(boxes, {}), "");
        const brinmol::ModelAdditions inFile = brinmol::inFileUnits(boxes, before);
        const brinmol::ComponentAdditions componentsInFile = brinmol::componentsInFileUnits(components, componentsBefore);
        const std::string written =
            brinmol::updatedComponentAdditions(brinmol::updatedModelAdditions(e, inFile), componentsInFile);
        const std::string held = additionsRecord(inFile, componentsInFile, false);
        EXPECT_EQ(engineReadsAdditions(written, false), held);
        EXPECT_EQ(windowReadsAdditions(written, false).record, held);
    }
}

// ---- "sepdrin35.ser" ----

// A series folder beside a model folder that holds the window's example fit parameter file.
struct SeriesFolders {
    testsupport::TempFolder root;
    SeriesFolders()
    {
        std::filesystem::create_directories(root.file("series"));
        std::filesystem::create_directories(root.file("model"));
        testsupport::writeFile(root.file("model/sepdrin35.in"), brinmol::formatFitParameterFile(brinmol::test::exampleSetup()));
    }
    // The series the engine's call of `method` reads, or "slip:" and its listing line.
    std::string engineReads(const std::string& bytes, sepdrin::FitMethod method) const
    {
        try {
            const sepdrin::SeriesFile f = sepdrin::parseSeriesFile(bytes, root.file("series"), method);
            std::string text = "runs";
            for (const sepdrin::SeriesRun& r : f.runs) text += " " + r.data;
            return text + " start " + (f.start == sepdrin::SeriesStart::Model ? "model" : "previous") + " recentre " +
                   std::to_string(f.recentre) + " from " + std::to_string(f.from) + " resume " + std::to_string(f.resume);
        } catch (const sepdrin::EngineStop& stop) {
            return "slip:" + stop.line;
        }
    }
};

const std::pair<brinmol::FitMethod, sepdrin::FitMethod> kSeriesMethods[] = {
    {brinmol::FitMethod::LeastSquares, sepdrin::FitMethod::LeastSquares},
    {brinmol::FitMethod::DifferentialEvolution, sepdrin::FitMethod::Evolution},
    {brinmol::FitMethod::PosteriorSampling, sepdrin::FitMethod::Sampler}};

// The method the window reads from a series file ("Fit again from run" calls its entry point)
// is the one method whose call the engine lets read the file: by the one grammar, whatever the
// file's byte-order mark, tabs, carriage returns and comments.
TEST(SeriesFileReadAlike, TheWindowsMethodIsTheOneTheEngineTakes)
{
    const SeriesFolders folders;
    const std::string texts[] = {
        "model = ../model\r\nrun = a.05\r\nmethod = evolution\r\n",
        "\xEF\xBB\xBF" "method = sampling\r\nmodel = ../model\r\nrun = a.05\r\n",
        "model = ../model\nrun = a.05\n\tmethod\t=\tleast_squares\t# the default\n",
        "model = ../model\r\nrun = a.05\r\nmethod = evolution\r\r\n",
        "model = ../model\r\nrun = a.05\r\n# method = sampling\r\n",
    };
    for (const std::string& text : texts) {
        const std::optional<brinmol::FitMethod> window = brinmol::seriesFileMethod(text);
        for (const auto& [windowMethod, engineMethod] : kSeriesMethods) {
            const bool takes = folders.engineReads(text, engineMethod).rfind("slip:", 0) != 0;
            // A file that names no method is read by every call; the window then keeps its own.
            EXPECT_EQ(takes, !window || *window == windowMethod) << text << " " << sepdrin::seriesMethodWord(engineMethod);
        }
    }
}

// The file the window writes, and the same made to fit again from a run on, are read back by
// the engine into the series the window held, the run it fits again from among it.
TEST(SeriesFileRoundTrip, TheEngineReadsWhatTheWindowWrote)
{
    const SeriesFolders folders;
    brinmol::SeriesSettings settings;
    settings.modelFolder = "../model";
    settings.files = {{"tv0001.05", ""}, {"tv0002.05", ""}, {"tv0003.05", ""}};
    settings.startFromModel = true;
    settings.recentre = true;
    settings.method = brinmol::FitMethod::DifferentialEvolution;
    ASSERT_EQ(brinmol::checkSeriesSettings(settings), "");
    const std::string written = brinmol::formatSeriesFile(settings);
    const std::string series = "runs tv0001.05 tv0002.05 tv0003.05 start model recentre 1";
    EXPECT_EQ(folders.engineReads(written, sepdrin::FitMethod::Evolution), series + " from 0 resume 0");
    EXPECT_EQ(brinmol::seriesFileMethod(written), settings.method);
    // Fit again from run 2: from a file as written, and from one edited by hand whose first line,
    // after its byte-order mark, is a "from" or "resume" line.
    const std::string existing[] = {written, written + "resume = 1\r\n", "\xEF\xBB\xBF" "from = 3\r\n" + written,
                                    "\xEF\xBB\xBFresume = 1\r\n" + written, "\xEF\xBB\xBF from\t= 1 # first\r\n" + written};
    for (const std::string& e : existing)
        EXPECT_EQ(folders.engineReads(brinmol::seriesFileFrom(e, 2), sepdrin::FitMethod::Evolution), series + " from 2 resume 0")
            << e;
}

}  // namespace

namespace {

// ---- "sepdrin35.chn" and "sepdrin35.ou4" ----

// A chain as one text: its header, then each sample "step walker loglike v1 … vn", the numbers
// in the shortest form that reads back to the same double (so "-0" stays apart from "0").
std::string chainRecord(long long walkers, long long thin, const std::string& seed, const std::string& cost,
                        const std::vector<std::string>& names)
{
    std::string text = "walkers=" + std::to_string(walkers) + " thin=" + std::to_string(thin) + " seed=" + seed +
                       " cost=" + cost + " names=";
    for (const std::string& name : names) text += name + ",";
    return text + "\n";
}

std::string sampleRecord(long long step, long long walker, double loglike, const double* values, std::size_t n)
{
    std::string text = std::to_string(step) + " " + std::to_string(walker) + " " + sepdrin::shortestNumber(loglike);
    for (std::size_t d = 0; d < n; ++d) text += " " + sepdrin::shortestNumber(values[d]);
    return text + "\n";
}

// What the engine reads from a chain to resume it: the header and every whole step, or why not.
std::string engineChain(const std::string& bytes)
{
    try {
        const sepdrin::ChainContents c = sepdrin::readChain(bytes);
        std::string text = chainRecord(c.header.walkers, c.header.thin, std::to_string(c.header.seed), c.header.cost,
                                       c.header.names);
        const std::size_t walkers = static_cast<std::size_t>(c.header.walkers);
        const std::size_t n = static_cast<std::size_t>(c.header.values);
        for (std::size_t s = 0; s < c.steps.size(); ++s)
            for (std::size_t w = 0; w < walkers; ++w)
                text += sampleRecord(c.steps[s], static_cast<long long>(w) + 1, c.loglike[s * walkers + w],
                                     &c.values[(s * walkers + w) * n], n);
        return text;
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

// What the posterior window shows of a chain: the same, its whole steps alone, or its message.
std::string windowChain(const std::string& bytes)
{
    brinmol::PosteriorChain chain;
    if (std::string why = brinmol::readChainText(bytes, chain); !why.empty()) return why;
    brinmol::keepWholeSteps(chain);
    std::string text = chainRecord(chain.walkers, chain.thin, chain.seed, chain.cost, chain.names);
    for (std::size_t k = 0; k < chain.samples(); ++k)
        text += sampleRecord(chain.step[k], chain.walker[k], chain.logLike[k], &chain.values[k * chain.names.size()],
                             chain.names.size());
    return text;
}

const std::string kChainHead = "# sepdrin35.chn walkers=2 values=2 thin=1 seed=7 cost=chi2\r\n";
const std::string kChainNames = "# step walker loglike thickness_2 Nb1_2\r\n";
const std::string kChainRows = "1 1 -3.5 500.1 0.09\r\n1 2 -3.25 499.5 0.08\r\n2 1 -3 500 0.085\r\n2 2 -4 501 0.07\r\n";

// A chain the engine writes, its numbers at the edges of a double.
std::string writtenChain()
{
    sepdrin::ChainHeader header;
    header.walkers = 2;
    header.values = 2;
    header.thin = 3;
    header.seed = sepdrin::kMaxSeed;
    header.cost = "log";
    header.names = {"coef_0", "resolution_0"};
    header.problem = {{"data_1", "film 1.dat"}, {"Nb1_3", "0.0207"}};
    return sepdrin::chainHeaderText(header) +
           sepdrin::chainStepText(3, header, {1.7976931348623157e308, 4.9406564584124654e-324, -0.0, 0.1},
                                  {-1e-300, -std::numeric_limits<double>::infinity()}) +
           sepdrin::chainStepText(6, header, {1, 2, 3, 4}, {0, -2.5});
}

struct ChainText {
    const char* what;
    std::string bytes;
    std::string engineSays;  // the engine's reason, "" when it reads the chain
    std::string windowSays;  // the window's message or what it shows, "" when it shows what the engine reads
    std::string cleanBytes = {};  // the chain as the engine writes it, which the window reads alike ("": `bytes`)
};

void PrintTo(const ChainText& c, std::ostream* os) { *os << c.what; }

class ChainFileReadAlike : public testing::TestWithParam<ChainText> {};

// The engine resuming a chain and the posterior window showing it read one text through the one
// reader: where the engine reads a chain, the window shows the same header and whole steps, bit
// for bit. The window takes more than the engine (LF ends, tabs, a CR between the header's words,
// seed or cost left out, blank lines at the end, a first step other than the thin): it then shows
// what the engine reads of the chain written as the engine writes it. Numbers run together
// neither takes.
TEST_P(ChainFileReadAlike, ByTheEngineAndByTheWindow)
{
    const ChainText& c = GetParam();
    const std::string engine = engineChain(c.bytes);
    const std::string window = windowChain(c.bytes);
    if (c.engineSays.empty()) EXPECT_EQ(engine.substr(0, 8), "walkers=") << engine;
    else EXPECT_EQ(engine, c.engineSays);
    if (c.windowSays.empty()) EXPECT_EQ(window, engineChain(c.cleanBytes.empty() ? c.bytes : c.cleanBytes));
    else EXPECT_EQ(window, c.windowSays);
}

std::string withLf(std::string text)
{
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

const ChainText kChainTexts[] = {
    {"as the engine writes it", writtenChain(), "", ""},
    {"as a sampling wrote it by hand", kChainHead + kChainNames + kChainRows, "", ""},
    {"LF line ends", withLf(kChainHead + kChainNames + kChainRows), "line 1: no header", "",
     kChainHead + kChainNames + kChainRows},
    {"a CR in a header line", "# sepdrin35.chn walkers=2\rvalues=2 thin=1 seed=7 cost=chi2\r\n" + kChainNames + kChainRows,
     "line 1: not the chain's header", "", kChainHead + kChainNames + kChainRows},
    {"a CR in a sample line", kChainHead + kChainNames + "1 1 -3.5\r500.1 0.09\r\n", "line 3: not a sample",
     "line 3: \"1 1 -3.5\r500.1 0.09\" is not a sample of the chain"},
    {"a byte-order mark", "\xEF\xBB\xBF" + kChainHead + kChainNames + kChainRows, "line 1: not the chain's header",
     "line 1: \"\xEF\xBB\xBF# sepdrin35.chn walkers=2 values=2 thin=1 seed=7 cost=chi2\" is not the header of a chain"},
    {"tabs", kChainHead + "#\tstep walker loglike thickness_2\tNb1_2\r\n" + "1\t1 -3.5 500.1\t0.09\r\n1 2 -3.25 499.5 0.08\r\n",
     "line 2: not the names of the values", "", kChainHead + kChainNames + "1 1 -3.5 500.1 0.09\r\n1 2 -3.25 499.5 0.08\r\n"},
    {"seed and cost left out", "# sepdrin35.chn walkers=2 values=2 thin=1\r\n" + kChainNames + kChainRows,
     "line 1: not the chain's header",
     "walkers=2 thin=1 seed= cost= names=thickness_2,Nb1_2,\n1 1 -3.5 500.1 0.09\n1 2 -3.25 499.5 0.08\n2 1 -3 500 "
     "0.085\n2 2 -4 501 0.07\n"},
    {"the settings in another order", "# sepdrin35.chn values=2 walkers=2 thin=1 seed=7 cost=chi2\r\n" + kChainNames + kChainRows,
     "line 1: not walkers=<number>", "", kChainHead + kChainNames + kChainRows},
    {"a header field missing", "# sepdrin35.chn walkers=2 thin=1 seed=7 cost=chi2\r\n" + kChainNames,
     "line 1: not the chain's header",
     "line 1: \"# sepdrin35.chn walkers=2 thin=1 seed=7 cost=chi2\" is not the header of a chain"},
    {"a name missing", kChainHead + "# step walker loglike thickness_2\r\n", "line 2: not the names of the values",
     "line 2: \"# step walker loglike thickness_2\" does not name the 2 values"},
    {"the most walkers", "# sepdrin35.chn walkers=100000 values=1 thin=1 seed=0 cost=log\r\n# step walker loglike a_1\r\n"
     "1 100000 0 0\r\n", "line 3: walker 1 expected", "",
     "# sepdrin35.chn walkers=100000 values=1 thin=1 seed=0 cost=log\r\n# step walker loglike a_1\r\n"},
    {"walkers past the most", "# sepdrin35.chn walkers=100001 values=1 thin=1 seed=0 cost=log\r\n# step walker loglike a_1\r\n",
     "line 1: walkers=100001 is not a whole number from 2 to 100000",
     "line 1: \"# sepdrin35.chn walkers=100001 values=1 thin=1 seed=0 cost=log\" is not the header of a chain"},
    {"the highest step the window takes", kChainHead + kChainNames + "1000000000000 1 -1 1 2\r\n1000000000000 2 -1 1 2\r\n",
     "line 3: step 1 expected",
     "walkers=2 thin=1 seed=7 cost=chi2 names=thickness_2,Nb1_2,\n1000000000000 1 -1 1 2\n1000000000000 2 -1 1 2\n"},
    {"a step past the window's", kChainHead + kChainNames + "1000000000001 1 -1 1 2\r\n", "line 3: step 1 expected",
     "line 3: \"1000000000001 1 -1 1 2\" is not a sample of the chain"},
    {"a step 0", kChainHead + kChainNames + "0 1 -1 1 2\r\n", "line 3: 0 is not a step from 1 to 1000000000000000000",
     "line 3: \"0 1 -1 1 2\" is not a sample of the chain"},
    {"a walker past the header's", kChainHead + kChainNames + "1 3 -1 1 2\r\n", "line 3: walker 1 expected",
     "line 3: \"1 3 -1 1 2\" is not a sample of the chain"},
    {"a value past a double", kChainHead + kChainNames + "1 1 -1 1e309 2\r\n", "line 3: not a sample",
     "line 3: \"1 1 -1 1e309 2\" is not a sample of the chain"},
    {"a value not a number", kChainHead + kChainNames + "1 1 nan 1 nan\r\n1 2 -1 1 2\r\n", "",
     "line 3: \"1 1 nan 1 nan\" is not a sample of the chain"},
    {"numbers run together", kChainHead + kChainNames + "1 1 -3.5 500.1-0.09\r\n", "line 3: not a sample",
     "line 3: \"1 1 -3.5 500.1-0.09\" is not a sample of the chain"},
    {"a signed step", kChainHead + kChainNames + "+1 1 -1 1 2\r\n", "line 3: not a sample",
     "line 3: \"+1 1 -1 1 2\" is not a sample of the chain"},
    {"a truncated last row", kChainHead + kChainNames + kChainRows + "3 1 -3.5 500.", "", ""},
    {"a step not every walker reached", kChainHead + kChainNames + kChainRows + "3 1 -3.5 500.1 0.09\r\n", "", ""},
    {"blank lines at the end", kChainHead + kChainNames + kChainRows + "\r\n  \r\n", "line 7: not a sample", "",
     kChainHead + kChainNames + kChainRows},
};

INSTANTIATE_TEST_SUITE_P(Texts, ChainFileReadAlike, testing::ValuesIn(kChainTexts),
                         [](const testing::TestParamInfo<ChainText>& info) {
                             return testsupport::caseName(info.index, info.param.what);
                         });

// The accepted moves the engine takes from a summary to resume a chain of 4 walkers and 6
// steps, or -1; and what the window shows of the summary: walkers, steps, burn, thin, the
// acceptance and the values' names and medians, or its message.
std::string engineSummary(const std::string& bytes) { return std::to_string(sepdrin::acceptedMovesOfSummary(bytes, 4, 6)); }

std::string windowSummary(const std::string& bytes)
{
    brinmol::PosteriorSummary s;
    if (std::string why = brinmol::readPosteriorSummaryText(bytes, s); !why.empty()) return why;
    std::string text = std::to_string(s.walkers) + " " + std::to_string(s.stepsDone) + " " + std::to_string(s.burn) +
                       " " + std::to_string(s.thin) + " " + sepdrin::shortestNumber(s.acceptance);
    for (const brinmol::PosteriorValue& v : s.values)
        text += " " + v.name + "_" + std::to_string(v.line) + "=" + sepdrin::shortestNumber(v.median);
    return text + (s.bestSampleGiven ? " best" : "") + " | " + s.convergence;
}

// A summary the engine writes, of two values, at the edges of its fields.
std::string writtenSummary(double acceptance)
{
    sepdrin::ChainSummary summary;
    summary.values = {{512.25, 500, 520, 511, 6.5, 1.25, 99999.9}, {-0.5, -1, 0, -0.5, 0.25, 0, 4.5}};
    summary.correlation = {1, -1, -1, 1};
    summary.stepsUsed = 4;
    summary.moreSteps = 1000000;
    return sepdrin::summaryFileText(4, 6, 2, 1, acceptance, {{300, "thickness"}, {0, "coef"}}, summary);
}

struct SummaryText {
    const char* what;
    std::string bytes;
    std::string engineSays;  // the accepted moves the engine takes, or -1
    std::string windowSays;
};

void PrintTo(const SummaryText& c, std::ostream* os) { *os << c.what; }

class SummaryFileReadAlike : public testing::TestWithParam<SummaryText> {};

// The engine takes the first line of a summary when it resumes a chain, the window the whole
// file, through the one reader's lines and words. The window takes more than the engine (LF ends,
// tabs, a CR within a line, counts written as reals, a fraction past 1).
TEST_P(SummaryFileReadAlike, ByTheEngineAndByTheWindow)
{
    const SummaryText& c = GetParam();
    EXPECT_EQ(engineSummary(c.bytes), c.engineSays);
    EXPECT_EQ(windowSummary(c.bytes), c.windowSays);
}

const std::string kReadSummary =
    "4 6 2 1 0.5 thickness_300=512.25 coef_0=-0.5 | Not converged: 1000000 more steps make the chain longer than 50 "
    "tau for every value";

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    return text.replace(text.find(from), from.size(), to);
}

const SummaryText kSummaryTexts[] = {
    {"as the engine writes it", writtenSummary(0.5), "12", kReadSummary},
    {"an acceptance of 0", writtenSummary(0), "0", replaced(kReadSummary, " 0.5 ", " 0 ")},
    {"an acceptance of 1", writtenSummary(1), "24", replaced(kReadSummary, " 0.5 ", " 1 ")},
    {"an acceptance past 1", replaced(writtenSummary(0.5), " 0.5\r\n", " 1.5\r\n"), "-1",
     replaced(kReadSummary, " 0.5 ", " 1.5 ")},
    {"LF line ends", withLf(writtenSummary(0.5)), "-1", kReadSummary},
    {"a CR in a line", replaced(writtenSummary(0.5), "4 6 2 1", "4 6 2\r1"), "-1", kReadSummary},
    {"tabs", replaced(replaced(writtenSummary(0.5), "4 6 2 1", "4\t6\t2\t1"), "  0", "\t0"), "-1", kReadSummary},
    {"a byte-order mark", "\xEF\xBB\xBF" + writtenSummary(0.5), "-1",
     "line 1: \"\xEF\xBB\xBF" "4 6 2 1 2 0.5\" is not the walkers, steps done, burn, thin, values and acceptance fraction"},
    {"counts written as reals", replaced(writtenSummary(0.5), "4 6 2 1", "4.0 6 2 1"), "-1", kReadSummary},
    {"a header field missing", replaced(writtenSummary(0.5), "4 6 2 1 2", "4 6 2 2"), "-1",
     "line 1: \"4 6 2 2 0.5\" is not the walkers, steps done, burn, thin, values and acceptance fraction"},
    {"another chain's summary", replaced(writtenSummary(0.5), "4 6", "4 7"), "-1",
     replaced(kReadSummary, "4 6", "4 7")},
    {"a truncated last row",
     writtenSummary(0.5).substr(0, writtenSummary(0.5).rfind("Not") + 7), "12",
     "line 6: \"Not con\" is not the convergence line"},
    {"rows missing", writtenSummary(0.5).substr(0, writtenSummary(0.5).find("\r\n") + 2), "12",
     "the file holds 1 lines, not 6"},
};

INSTANTIATE_TEST_SUITE_P(Texts, SummaryFileReadAlike, testing::ValuesIn(kSummaryTexts),
                         [](const testing::TestParamInfo<SummaryText>& info) {
                             return testsupport::caseName(info.index, info.param.what);
                         });

}  // namespace
