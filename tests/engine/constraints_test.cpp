// Inequality constraints of the model additions: their slips, a start that breaks one refused,
// the least squares ending on the boundary of one its unconstrained minimum breaks, and a chain
// whose every sample keeps it.
#include "engine/calls/method_calls.h"
#include "engine/files/chain_file.h"
#include "engine/files/fit_parameters.h"
#include "engine/files/model_additions.h"
#include "engine/fitting/constraints.h"

#include "case_name.h"
#include "fit_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

using namespace enginetest;

// A film of Nb 0.04 on silicon: line 2 of its table, its thickness and roughness marked.
sepdrin::FitParameterFile filmFile()
{
    // The parsed parameter file lets parseModelAdditions resolve value names against a three-line
    // table, which is why the messages offer N from 1 to 3.
    Parameters p;
    p.layers = film(92.0, 2.0);
    p.layers[1].thicknessMark = 1;
    p.layers[1].roughnessMark = 1;
    return sepdrin::parseFitParameters(p.text());
}

// Returns the line carried by the EngineStop that parsing throws, or an empty string when the text
// is accepted.
std::string slipOf(const std::string& text)
{
    try {
        sepdrin::parseModelAdditions(text, filmFile());
    } catch (const sepdrin::EngineStop& stop) {
        return stop.line;
    }
    return "";
}

// The stored text puts single spaces around the relation but keeps each side as written, for
// example "Nb1_2*100". The lines are numbered from 1. `uses` lists the values a constraint reads,
// one per name.
TEST(Constraints, BothRelationsAreReadWithTheValuesTheirSidesRead)
{
    const sepdrin::ModelAdditions a = sepdrin::parseModelAdditions(
        "constraint = thickness_2 >= 4 * roughness_2\r\nconstraint =roughness_2+roughness_3<=  Nb1_2*100\r\n", filmFile());
    ASSERT_EQ(a.constraints.size(), 2u);
    EXPECT_EQ(a.constraints[0].text(), "thickness_2 >= 4 * roughness_2");
    EXPECT_TRUE(a.constraints[0].atLeast);
    EXPECT_EQ(a.constraints[0].line, 1);
    ASSERT_EQ(a.constraints[0].uses.size(), 2u);
    EXPECT_EQ(sepdrin::valueName(a.constraints[0].uses[0]), "thickness_2");
    EXPECT_EQ(sepdrin::valueName(a.constraints[0].uses[1]), "roughness_2");
    EXPECT_EQ(a.constraints[1].text(), "roughness_2+roughness_3 <= Nb1_2*100");
    EXPECT_FALSE(a.constraints[1].atLeast);
    EXPECT_EQ(a.constraints[1].uses.size(), 3u);

    // Margins: left − right for ">=", right − left for "<=".
    sepdrin::Values v;
    // Three lines, so that names ending _1 to _3 have values; the index is one less than the
    // name's suffix.
    v.lines.resize(3);
    v.lines[1].thickness = 30.0;
    v.lines[1].roughness = 5.0;
    v.lines[2].roughness = 2.0;
    v.lines[1].nb1 = 0.04;
    sepdrin::ConstraintEvaluator evaluator(a.constraints);
    // Margin of the ">=" constraint: 30 − 4·5 = 10.
    EXPECT_DOUBLE_EQ(evaluator.margin(0, v), 10.0);
    EXPECT_DOUBLE_EQ(evaluator.margin(1, v), -3.0);
    const sepdrin::Constraint* broken = evaluator.broken(v);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->line, 2);
    // With Nb 0.1 the margin becomes 10 − 7 = 3, and no constraint is broken.
    v.lines[1].nb1 = 0.1;
    EXPECT_EQ(evaluator.broken(v), nullptr);
}

// A model-additions text and the stop line it must raise; an empty line means the text is
// accepted.
struct Slip {
    std::string text, line;
};

class ConstraintSlip : public testing::TestWithParam<Slip> {};

TEST_P(ConstraintSlip, IsRefusedNamingTheLineAndTheKey)
{
    EXPECT_EQ(slipOf(GetParam().text), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConstraintSlip,
    testing::Values(
        Slip{"constraint = thickness_2 > 10",
             " sepdrin35.mdl line 1: constraint: must be <expression> >= <expression> or <expression> <= <expression>"},
        Slip{"constraint = thickness_2",
             " sepdrin35.mdl line 1: constraint: must be <expression> >= <expression> or <expression> <= <expression>"},
        Slip{"constraint = 1 <= thickness_2 <= 50",
             " sepdrin35.mdl line 1: constraint: must be <expression> >= <expression> or <expression> <= <expression>"},
        Slip{"constraint = thickness_2 >= 1 >= 0",
             " sepdrin35.mdl line 1: constraint: must be <expression> >= <expression> or <expression> <= <expression>"},
        Slip{"constraint = >= 4*roughness_2", " sepdrin35.mdl line 1: constraint: no expression before >="},
        Slip{"constraint = thickness_2 <=  ", " sepdrin35.mdl line 1: constraint: no expression after <="},
        Slip{"\nconstraint = thickness_9 >= 1",
             " sepdrin35.mdl line 2: constraint: unknown value \"thickness_9\" (thickness_N, roughness_N, Nb1_N with N "
             "from 1 to 3, coef, resolution, background_1)"},
        Slip{"constraint = thickness_2 >= 4*(roughness_2",
             " sepdrin35.mdl line 1: constraint: \"4*(roughness_2\" cannot be read: Missing parenthesis"},
        Slip{"constraint = 2 >= 1", " sepdrin35.mdl line 1: constraint: 2 >= 1 reads no value"},
        Slip{"constraint = thickness_2 >= 10\nconstraint = thickness_2>=10",
             " sepdrin35.mdl line 2: constraint: thickness_2 >= 10 given twice (first on line 1)"},
        Slip{"constraint = thickness_2 >= 10\nconstraint = thickness_2 <= 1000", ""}),
    [](const testing::TestParamInfo<Slip>& info) { return testsupport::caseName(info.index, info.param.text); });

// A film of Nb 0.04, `thickness` Å and `roughness` Å to the vacuum, on silicon.
std::vector<Layer> filmOnSilicon(double thickness, double roughness)
{
    // Two rows: the film with its roughness to the vacuum, then the silicon substrate with zero
    // thickness and roughness.
    return {{0, 0, 0.04, 0.04, 0, 0, 0, thickness, 0, roughness}, {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 0.0}};
}

// The film of 100 Å and 3 Å fitted from 92 Å and 2 Å, under "thickness_1 + 10*roughness_1 <=
// 120", which its truth (130) breaks.
struct ConstrainedFilm : FitFolder {
    explicit ConstrainedFilm(const std::string& settings, double startThickness = 92.0)
        : FitFolder(start(startThickness), computedData(truth()))
    {
        testsupport::writeFile(folder.file("sepdrin35.mdl"), "# the film thinner than its truth\r\n"
                                                              "constraint = thickness_1 + 10*roughness_1 <= 120\r\n");
        testsupport::writeFile(folder.file("sepdrin35.cfg"), settings);
    }
    static Parameters truth()
    {
        Parameters p;
        p.layers = filmOnSilicon(100.0, 3.0);
        return p;
    }
    static Parameters start(double thickness)
    {
        Parameters p;
        p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
        p.layers = filmOnSilicon(thickness, 2.0);
        p.layers[0].thicknessMark = 1;
        p.layers[0].roughnessMark = 1;
        return p;
    }
};

TEST(Constraints, TheLeastSquaresEndsOnTheBoundaryOfAConstraintItsMinimumBreaksAndNamesIt)
{
    ConstrainedFilm f("cost = chi2\r\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(f.folder.path())) << f.read("sepdrin35.out");
    const Result r = readResult(f);
    const double thickness = r.rows.at(0).thickness, roughness = r.rows.at(0).roughness;
    const double sum = thickness + 10.0 * roughness;
    EXPECT_LE(sum, 120.0 + 1e-3);  // the file's three decimals
    // The sum must lie within 0.01 below the bound and 0.001 above it, so the fit has stopped on
    // the boundary and not short of it.
    EXPECT_GT(sum, 120.0 - 0.01) << f.read("sepdrin35.out");
    const std::vector<std::string> listing = f.listing();
    EXPECT_NE(std::find(listing.begin(), listing.end(), " Constraint       : thickness_1 + 10*roughness_1 <= 120"),
              listing.end());
    // The listing line is matched by its prefix only, because it ends in a margin whose digits
    // vary.
    const auto active = std::find_if(listing.begin(), listing.end(), [](const std::string& l) {
        return l.rfind(" Constraint active : thickness_1 + 10*roughness_1 <= 120 (sepdrin35.mdl line 2), margin ", 0) == 0;
    });
    EXPECT_NE(active, listing.end()) << f.read("sepdrin35.out");
    // The σ hold with the constraint: thickness_1 + 10·roughness_1 does not move, so the two
    // are fully anticorrelated, σ of the thickness ten times the roughness's.
    const std::vector<std::string> ou3 = linesOf(f.read("sepdrin35.ou3"));
    ASSERT_GE(ou3.size(), 5u) << f.read("sepdrin35.ou3");
    // Reads the fourth whitespace field of an ou3 line as σ. "undetermined" becomes NaN, which
    // then fails the ASSERT_GT, since every comparison with NaN is false.
    auto sigmaOf = [&](std::size_t line) {
        std::istringstream in(ou3[line]);
        std::string number, name, value, sigma;
        in >> number >> name >> value >> sigma;
        return sigma == "undetermined" ? NAN : std::stod(sigma);
    };
    const double sigmaThickness = sigmaOf(1), sigmaRoughness = sigmaOf(2);
    ASSERT_GT(sigmaRoughness, 0.0) << f.read("sepdrin35.ou3");
    EXPECT_NEAR(sigmaThickness, 10.0 * sigmaRoughness, 1e-3 * sigmaThickness) << f.read("sepdrin35.ou3");
    EXPECT_LE(std::stod(ou3[3].substr(7, 7)), -0.999) << f.read("sepdrin35.ou3");
}

TEST(Constraints, NoSampleOfTheChainBreaksTheConstraint)
{
    // With 8 walkers and 300 steps the chain holds 2400 samples, and seed 5 makes the run
    // repeatable.
    ConstrainedFilm f("cost = chi2\r\nwalkers = 8\r\nsteps = 300\r\nseed = 5\r\n");
    ASSERT_TRUE(sepdrin::runPosteriorSampling(f.folder.path())) << f.read("sepdrin35.out");
    const sepdrin::ChainContents chain = sepdrin::readChain(f.read("sepdrin35.chn"));
    const auto& names = chain.header.names;
    // Gives a column's index, or names.size() when the name is absent, which the ASSERT_LT checks
    // below catch.
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    const std::size_t thickness = static_cast<std::size_t>(at("thickness_1")),
                      roughness = static_cast<std::size_t>(at("roughness_1"));
    ASSERT_LT(thickness, names.size());
    ASSERT_LT(roughness, names.size());
    const std::size_t n = names.size();
    // The values are stored sample after sample, each with n columns, so dividing by n counts the
    // samples.
    const std::size_t samples = chain.values.size() / n;
    ASSERT_EQ(samples, 8u * 300u);
    // Starts at HUGE_VAL so that the first sample sets the closest distance to the bound.
    double closest = HUGE_VAL;
    for (std::size_t s = 0; s < samples; ++s) {
        const double sum = chain.values[s * n + thickness] + 10.0 * chain.values[s * n + roughness];
        EXPECT_LE(sum, 120.0) << "sample " << s;
        closest = std::min(closest, 120.0 - sum);
    }
    // The chain presses against the boundary, where the likelihood is highest.
    EXPECT_LT(closest, 0.5);
}

TEST(Constraints, AStartThatBreaksAConstraintIsRefusedNamingIt)
{
    // A start of 105 Å gives 105 + 10·2 = 125 > 120. Each method must refuse it before fitting,
    // name the constraint and its line, and leave status 0.
    for (const auto& [name, run] : std::vector<std::pair<const char*, bool (*)(const std::string&)>>{
             {"least squares", sepdrin::runLeastSquares},
             {"evolution", sepdrin::runEvolution},
             {"sampler", sepdrin::runPosteriorSampling}}) {
        SCOPED_TRACE(name);
        ConstrainedFilm f("cost = chi2\r\n", 105.0);
        EXPECT_FALSE(run(f.folder.path()));
        EXPECT_EQ(f.listing().back(),
                  " sepdrin35.mdl line 2: constraint: thickness_1 + 10*roughness_1 <= 120 is broken at the start: 125 > 120");
        EXPECT_EQ(f.status(), "0\r\n");
    }
}

TEST(Constraints, TheEvolutionKeepsTheConstraint)
{
    // The evolution's result must also respect the bound, with 0.001 of slack for the three
    // decimals in the result file.
    ConstrainedFilm f("cost = chi2\r\nmax_evaluations = 3000\r\nseed = 2\r\n");
    ASSERT_TRUE(sepdrin::runEvolution(f.folder.path())) << f.read("sepdrin35.out");
    const Result r = readResult(f);
    EXPECT_LE(r.rows.at(0).thickness + 10.0 * r.rows.at(0).roughness, 120.0 + 1e-3);
}

}  // namespace
