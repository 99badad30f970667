// The settings file of the least squares, the differential evolution and the sampler: what each
// method reads, the defaults, and every slip refused with one line that names the key.
#include "engine/model/engine_data.h"
#include "engine/files/method_settings.h"

#include "case_name.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using sepdrin::FitMethod;
using sepdrin::MethodSettings;

// The line a slip stops the call with, or "" when the text is read.
std::string stopOf(const std::string& text, FitMethod method)
{
    // Only sepdrin::EngineStop is caught here, so any other exception escapes the call and gtest
    // reports it as a failure of that row rather than as a mismatched line.
    try {
        sepdrin::parseMethodSettings(text, method);
    } catch (const sepdrin::EngineStop& stop) {
        // The line is returned whole, with the leading space that every expected line in the table
        // begins with, so comparisons are byte for byte.
        return stop.line;
    }
    // A text read without a stop gives "", which is how the table's last rows assert that a method
    // accepts the text.
    return "";
}

// Four texts must leave every field at its default: an empty file, a lone CRLF, comments mixed
// with blanks, a tab and a bare LF, and a commented key with no line end at all.
TEST(MethodSettings, AnEmptyFileOrOneOfCommentsAndBlanksGivesTheDefaults)
{
    for (const std::string text : {"", "\r\n", "# nothing set\r\n\r\n   \t \n", "#cost = chi2"}) {
        const MethodSettings ls = sepdrin::parseMethodSettings(text, FitMethod::LeastSquares);
        // Least squares and evolution default to the log cost; the sampler's default, checked
        // below, is Chi2.
        EXPECT_EQ(ls.cost, sepdrin::CostKind::Log);
        EXPECT_EQ(ls.smearing, sepdrin::Smearing::Gaussian);
        EXPECT_EQ(ls.resolution, sepdrin::ResolutionSource::Boxes);
        // The defaults are compared against the named constants, so this holds whatever numbers
        // kLeastSquaresEvaluations and kEvolutionEvaluations carry.
        EXPECT_EQ(ls.maxEvaluations, sepdrin::kLeastSquaresEvaluations);
        const MethodSettings de = sepdrin::parseMethodSettings(text, FitMethod::Evolution);
        EXPECT_EQ(de.maxEvaluations, sepdrin::kEvolutionEvaluations);
        EXPECT_EQ(de.seed, 1u);
        // Population 0 is only reachable by leaving the key out, since the table refuses any
        // written population below 5.
        EXPECT_EQ(de.population, 0);
        EXPECT_EQ(sepdrin::parseMethodSettings(text, FitMethod::Sampler).cost, sepdrin::CostKind::Chi2);
    }
}

TEST(MethodSettings, AByteOrderMarkAndTheSamplersStartAreRead)
{
    // The literal is split after "\xBF" because a hex escape runs on through hex digits, and the
    // "c" of cost would otherwise be taken into it.
    const MethodSettings m = sepdrin::parseMethodSettings("\xEF\xBB\xBF" "cost = log\r\nstart = evolution\r\n", FitMethod::Sampler);
    EXPECT_EQ(m.cost, sepdrin::CostKind::Log);
    EXPECT_EQ(m.start, sepdrin::SamplerStart::Evolution);
    // Without a start key the sampler begins from least squares.
    EXPECT_EQ(sepdrin::parseMethodSettings("", FitMethod::Sampler).start, sepdrin::SamplerStart::LeastSquares);
}

TEST(MethodSettings, EveryKeyIsReadWithBlanksCommentsAndCrLf)
{
    // Every way a line can be laid out appears once: no blanks round "=", runs of spaces, a
    // trailing comment, an empty line, a bare LF and a last line with no line end.
    const std::string text = "# fit settings\r\n"
                             "cost=chi2\r\n"
                             "  smearing   =  part   # the engine's window\r\n"
                             "\r\n"
                             "resolution = file\n"
                             "max_evaluations = 250\r\n"
                             "seed = 4294967295\r\n"
                             "population = 40\r\n"
                             "walkers = 32\r\n"
                             "steps = 600\r\n"
                             "burn = 599\r\n"
                             "thin = 3\r\n"
                             "resume = 1";
    // One text goes to two methods: evolution is checked for the shared keys and population, the
    // sampler for walkers, steps, burn, thin and resume, so neither stops on keys meant for the
    // other.
    const MethodSettings de = sepdrin::parseMethodSettings(text, FitMethod::Evolution);
    EXPECT_EQ(de.cost, sepdrin::CostKind::Chi2);
    EXPECT_EQ(de.smearing, sepdrin::Smearing::Part);
    EXPECT_EQ(de.resolution, sepdrin::ResolutionSource::File);
    EXPECT_EQ(de.maxEvaluations, 250);
    // 4294967295 is 2^32 − 1, the largest seed accepted; the table refuses 4294967296.
    EXPECT_EQ(de.seed, 4294967295ULL);
    EXPECT_EQ(de.population, 40);
    const MethodSettings mc = sepdrin::parseMethodSettings(text, FitMethod::Sampler);
    EXPECT_EQ(mc.walkers, 32);
    EXPECT_EQ(mc.steps, 600);
    // 599 is steps − 1, the top of burn's range, and thin 3 divides steps 600, so both sit at the
    // edge of the checks the table trips.
    EXPECT_EQ(mc.burn, 599);
    EXPECT_EQ(mc.thin, 3);
    EXPECT_TRUE(mc.resume);
}

struct Slip {
    std::string text;
    FitMethod method;
    // Each row pairs a text and the method reading it with the exact stop line expected.
    std::string line;  // "" when the method reads the text
};

class MethodSettingsSlip : public testing::TestWithParam<Slip> {};

TEST_P(MethodSettingsSlip, StopsWithOneLineNamingTheKeyAndItsRange)
{
    EXPECT_EQ(stopOf(GetParam().text, GetParam().method), GetParam().line);
}

// Only the unknown-key and not-key = value lines end with this list; range and duplicate lines
// carry no list.
const std::string kKeys =
    "; keys: cost, smearing, resolution, max_evaluations, seed, population, walkers, steps, burn, thin, resume, start, "
    "data_file_1, data_file_2, dq";

// Keys and values are case sensitive ("Cost", "FWHM", "sQz"), empty values are refused, a bare LF
// ends a line for the line count, a repeated key names its first line, and burn and thin are
// checked against the steps given before them, e.g. steps 100 allows burn 0 to 99 and thin 3 fails
// as no divisor of 100.
INSTANTIATE_TEST_SUITE_P(
    Table, MethodSettingsSlip,
    testing::Values(
        Slip{"cost = log\r\ntolerance = 1\r\n", FitMethod::LeastSquares,
             " sepdrin35.cfg line 2: unknown key \"tolerance\"" + kKeys},
        Slip{"Cost = log", FitMethod::LeastSquares, " sepdrin35.cfg line 1: unknown key \"Cost\"" + kKeys},
        Slip{"cost log", FitMethod::LeastSquares, " sepdrin35.cfg line 1: \"cost log\" is not key = value" + kKeys},
        Slip{"cost = lg", FitMethod::LeastSquares, " sepdrin35.cfg line 1: cost must be log or chi2, not \"lg\""},
        Slip{"cost =", FitMethod::Evolution, " sepdrin35.cfg line 1: cost must be log or chi2, not \"\""},
        Slip{"smearing = box", FitMethod::Sampler,
             " sepdrin35.cfg line 1: smearing must be part, gaussian or kernel, not \"box\""},
        Slip{"resolution = sQz", FitMethod::LeastSquares,
             " sepdrin35.cfg line 1: resolution must be boxes or file, not \"sQz\""},
        Slip{"max_evaluations = x", FitMethod::LeastSquares,
             " sepdrin35.cfg line 1: max_evaluations must be a whole number from 1 to 1000000000, not \"x\""},
        Slip{"max_evaluations = 1e3", FitMethod::Evolution,
             " sepdrin35.cfg line 1: max_evaluations must be a whole number from 1 to 1000000000, not \"1e3\""},
        Slip{"max_evaluations = 0", FitMethod::LeastSquares,
             " sepdrin35.cfg line 1: max_evaluations must be a whole number from 1 to 1000000000, not \"0\""},
        Slip{"max_evaluations = -5", FitMethod::LeastSquares,
             " sepdrin35.cfg line 1: max_evaluations must be a whole number from 1 to 1000000000, not \"-5\""},
        Slip{"seed = 4294967296", FitMethod::Evolution,
             " sepdrin35.cfg line 1: seed must be a whole number from 0 to 4294967295, not \"4294967296\""},
        Slip{"seed = 99999999999999999999999", FitMethod::Sampler,
             " sepdrin35.cfg line 1: seed must be a whole number from 0 to 4294967295, not \"99999999999999999999999\""},
        Slip{"population = 4", FitMethod::Evolution,
             " sepdrin35.cfg line 1: population must be a whole number from 5 to 10000, not \"4\""},
        Slip{"walkers = 7", FitMethod::Sampler,
             " sepdrin35.cfg line 1: walkers must be an even whole number from 2 to 100000, not \"7\""},
        Slip{"steps = 100\nburn = 100", FitMethod::Sampler,
             " sepdrin35.cfg line 2: burn must be a whole number from 0 to 99 (steps - 1), not \"100\""},
        Slip{"steps = 100\nthin = 3", FitMethod::Sampler,
             " sepdrin35.cfg line 2: thin must be a divisor of steps (100), not \"3\""},
        Slip{"resume = yes", FitMethod::Sampler, " sepdrin35.cfg line 1: resume must be 0 or 1, not \"yes\""},
        Slip{"start = random", FitMethod::Sampler,
             " sepdrin35.cfg line 1: start must be least_squares or evolution, not \"random\""},
        Slip{"data_file_1 =", FitMethod::Evolution,
             " sepdrin35.cfg line 1: data_file_1 must be the name of a data file, not \"\""},
        Slip{"data_file_2 = a.dat\ndata_file_2 = b.dat", FitMethod::Sampler,
             " sepdrin35.cfg line 2: data_file_2 given twice (first on line 1)"},
        Slip{"dq = FWHM", FitMethod::LeastSquares, " sepdrin35.cfg line 1: dq must be fwhm or sigma, not \"FWHM\""},
        Slip{"dq =", FitMethod::Sampler, " sepdrin35.cfg line 1: dq must be fwhm or sigma, not \"\""},
        Slip{"dq = sigma\ndq = fwhm", FitMethod::Evolution, " sepdrin35.cfg line 2: dq given twice (first on line 1)"},
        Slip{"\xEF\xBB\xBF" "cost = lg", FitMethod::LeastSquares, " sepdrin35.cfg line 1: cost must be log or chi2, not \"lg\""},
        Slip{"cost = log\ncost = chi2", FitMethod::LeastSquares,
             " sepdrin35.cfg line 2: cost given twice (first on line 1)"},
        // A key of another method is left to that method.
        Slip{"walkers = 7\npopulation = 1", FitMethod::LeastSquares, ""},
        Slip{"max_evaluations = 0", FitMethod::Sampler, ""},
        Slip{"cost = chi2 # a comment = with equals\r\n", FitMethod::LeastSquares, ""}),
    [](const testing::TestParamInfo<Slip>& info) { return testsupport::caseName(info.index, info.param.text); });

TEST(MethodSettings, EveryMethodReadsDqAsFwhmUnlessSigma)
{
    for (FitMethod method : {FitMethod::LeastSquares, FitMethod::Evolution, FitMethod::Sampler}) {
        // Leaving dq out, or writing fwhm, gives Fwhm; only the lowercase sigma gives Sigma, and a
        // trailing comment after it is dropped before the value is compared.
        EXPECT_EQ(sepdrin::parseMethodSettings("", method).dq, sepdrin::DqKind::Fwhm);
        EXPECT_EQ(sepdrin::parseMethodSettings("dq = fwhm", method).dq, sepdrin::DqKind::Fwhm);
        EXPECT_EQ(sepdrin::parseMethodSettings("dq = sigma # refl1d's files", method).dq, sepdrin::DqKind::Sigma);
    }
}

TEST(MethodSettings, AnAbsentFileGivesTheDefaultsAndAFolderOfThatNameStops)
{
    // A new empty folder has no sepdrin35.cfg, so the defaults come back without a stop.
    testsupport::TempFolder folder;
    EXPECT_EQ(sepdrin::readMethodSettings(folder.path(), FitMethod::LeastSquares).maxEvaluations,
              sepdrin::kLeastSquaresEvaluations);
    testsupport::writeFile(folder.file("sepdrin35.cfg"), "cost = chi2\r\n");
    EXPECT_EQ(sepdrin::readMethodSettings(folder.path(), FitMethod::LeastSquares).cost, sepdrin::CostKind::Chi2);
    // The file is removed first so that the same name can be created as a directory.
    std::filesystem::remove(folder.file("sepdrin35.cfg"));
    std::filesystem::create_directory(folder.file("sepdrin35.cfg"));
    try {
        sepdrin::readMethodSettings(folder.path(), FitMethod::LeastSquares);
        // Reached only when no stop was thrown; ADD_FAILURE records the failure and lets the test
        // go on to its end.
        ADD_FAILURE() << "a folder read as settings";
    } catch (const sepdrin::EngineStop& stop) {
        // A directory at the settings name stops with this exact line, the file name followed by
        // the access error in brackets.
        EXPECT_EQ(stop.line, " Cannot read settings file : sepdrin35.cfg (Path/File access error)");
    }
}

}  // namespace
