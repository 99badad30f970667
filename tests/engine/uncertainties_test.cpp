// The uncertainty file "sepdrin35.ou3": its numbers against the formula evaluated by the test on
// the engine's own cost, and its edge cases (no effect, full correlation, a bound, a double fit,
// the resolution and the coef, nothing fitted, a call that stops early, each fit method).
#include "case_name.h"
#include "method_fixture.h"
#include "uncertainty_fixture.h"

#include "engine/fitting/uncertainties.h"
#include "engine/methods/fit_methods.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

using namespace enginetest;

// The inverse of a small symmetric matrix by Gauss-Jordan elimination with partial pivoting.
std::vector<std::vector<double>> inverse(std::vector<std::vector<double>> a)
{
    const std::size_t n = a.size();
    std::vector<std::vector<double>> b(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) b[i][i] = 1.0;
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        std::swap(b[c], b[pivot]);
        const double d = a[c][c];
        for (std::size_t k = 0; k < n; ++k) {
            a[c][k] /= d;
            b[c][k] /= d;
        }
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (std::size_t k = 0; k < n; ++k) {
                a[r][k] -= f * a[c][k];
                b[r][k] -= f * b[c][k];
            }
        }
    }
    return b;
}

TEST(Uncertainties, AgreeWithTheFormulaOnTheEnginesCost)
{
    // Thickness, Nb and roughness of a film on silicon, 60 points of 5 % uncertainty.
    Parameters p = filmInLineOne();
    p.layers[0].thicknessMark = p.layers[0].nbMark = p.layers[0].roughnessMark = 1;
    p.maxIterations = 0;
    const std::string data = noisyData(modelPoints(p, 60), 0.05, 7);
    // The model the call ends at: off the data's model, so that the cost is that of a fit.
    p.layers[0].thickness = 150.4;
    p.layers[0].nb1 = p.layers[0].nb2 = 0.0401;
    FitFolder f(p, data);
    ASSERT_TRUE(sepdrin::runStepSearch(f.folder.path()));
    const UncertaintyFile u = readUncertainties(f.read("sepdrin35.ou3"));
    ASSERT_EQ(u.count, 3);
    EXPECT_EQ(u.points, 60);

    // The test's own: the residuals of the engine's total cost, their Jacobian by a four-point
    // stencil of steps ten times the engine's, JᵀJ inverted by elimination.
    sepdrin::FitCall call(f.folder.path());
    call.prepare(" SEPDRIN35 : INPUT LAYER PARAMETERS");
    call.costSettings().highQWeight = 0;
    call.costSettings().constraint = 0.0;
    const sepdrin::LayerLine best = call.lines()[0];
    auto residuals = [&](int j, double delta) {
        sepdrin::LayerLine& line = call.lines()[0];
        line = best;
        (j == 0 ? line.thickness : j == 1 ? line.roughness : line.nb1) += delta;
        line.nb2 = line.nb1;
        call.refreshAllDensities();
        const double cost = call.totalCost();
        const sepdrin::Spectrum& sp = call.spectrum(1);
        const std::vector<double>& rc = call.model(1).modelReflectivity();
        std::vector<double> t;
        double sum = 0.0;
        for (int i = 0; i < sp.size(); ++i) {
            t.push_back((std::log(rc[std::size_t(i)]) - std::log(sp.scaledR[std::size_t(i)])) *
                        sp.scaledR[std::size_t(i)] / sp.scaledSigma[std::size_t(i)]);
            sum += t.back() * t.back();
        }
        EXPECT_NEAR(sum, cost, 1e-9 * cost);  // the residuals are those of the engine's cost
        return t;
    };
    // s² is the cost over the points less the values that move (written in E12.5); the fit
    // result file's reduced cost divides by one more.
    std::vector<double> t0 = residuals(0, 0.0);
    double cost = 0.0;
    for (double t : t0) cost += t * t;
    const double s2 = cost / (60.0 - 3.0);
    EXPECT_NEAR(u.reducedCost, s2, 3e-5 * s2);
    EXPECT_NEAR(readResult(f).reducedCost, cost / (60.0 - 3.0 + 1.0), 3e-5 * s2);
    const double steps[] = {1e-3 * best.thickness, 1e-3 * best.roughness, 1e-3 * best.nb1};
    std::vector<std::vector<double>> jacobian(3);
    for (int j = 0; j < 3; ++j) {
        const double h = steps[j];
        std::vector<double> a = residuals(j, 2 * h), b = residuals(j, h), c = residuals(j, -h), d = residuals(j, -2 * h);
        for (std::size_t i = 0; i < a.size(); ++i) jacobian[std::size_t(j)].push_back((-a[i] + 8 * b[i] - 8 * c[i] + d[i]) / (12 * h));
    }
    std::vector<std::vector<double>> normal(3, std::vector<double>(3, 0.0));
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t k = 0; k < 3; ++k)
            for (std::size_t i = 0; i < jacobian[j].size(); ++i) normal[j][k] += jacobian[j][i] * jacobian[k][i];
    std::vector<std::vector<double>> c = inverse(normal);

    // The file's order: thickness, roughness, Nb1.
    const char* names[] = {"thickness", "roughness", "Nb1"};
    for (std::size_t j = 0; j < 3; ++j) {
        const UncertaintyLine& l = u.parameters[j];
        EXPECT_EQ(l.name, names[j]);
        EXPECT_EQ(l.line, 1);
        ASSERT_TRUE(l.determined) << names[j];
        EXPECT_FALSE(l.bound);
        const double sigma = std::sqrt(s2 * c[j][j]);
        EXPECT_NEAR(l.sigma, sigma, 0.01 * sigma) << names[j];
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(u.correlation[j][k], c[j][k] / std::sqrt(c[j][j] * c[k][k]), 0.01) << names[j] << " " << names[k];
    }
    EXPECT_EQ(u.parameters[0].value, 150.4);
    EXPECT_EQ(u.parameters[2].value, 0.0401);
}

// With cost = chi2 the residuals (Rc − R)/σ carry no unit, but the points' 1/σ do: whether a value
// moves the curve is judged free of the data's units, so that values the data fix well are never
// left undetermined. Nickel on titanium on silicon, 7 values, 10 % noise, three draws in which
// no value ends on its bound (the silicon's roughness, 3 ± 1 to 3 Å, often ends at 0): every σ
// agrees with s²·(JᵀJ)⁻¹ of χ², J computed here on the engine's curve at the fitted values.
TEST(Uncertainties, Chi2SigmasOfEveryValueFollowTheFormula)
{
    for (std::uint64_t seed : {4u, 5u, 6u}) {
        Parameters p = nickelOnTitanium();
        p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
        p.maxIterations = 1000;
        p.thickness = {75.0, 450.0, 0.01};
        p.roughness = {0.0, 20.0, 0.01};
        p.nb = {-0.03, 0.14, 0.00001};
        for (std::size_t i = 0; i < 3; ++i) {
            p.layers[i].roughnessMark = 1;
            if (i < 2) p.layers[i].thicknessMark = p.layers[i].nbMark = 1;
        }
        FitFolder f(p, measured(engineCurve(nickelOnTitanium(), 60, 0.006, 0.0012), 0.10, seed));
        testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "cost = chi2\r\nsmearing = part\r\n");
        ASSERT_TRUE(sepdrin::runLeastSquares(f.folder.path()));
        const UncertaintyFile u = readUncertainties(f.read("sepdrin35.ou3"));
        ASSERT_EQ(u.count, 7) << f.read("sepdrin35.ou3");

        // The fitted values as the file gives them, in its order.
        sepdrin::FitCall call(f.folder.path());
        call.prepare(" CURVE");
        std::vector<sepdrin::LayerLine> best = call.lines();
        auto valueOf = [](std::vector<sepdrin::LayerLine>& lines, std::size_t j) -> double& {
            const std::size_t at[] = {0, 1, 0, 1, 2, 0, 1};
            sepdrin::LayerLine& l = lines[at[j]];
            return j < 2 ? l.thickness : j < 5 ? l.roughness : l.nb1;
        };
        for (std::size_t j = 0; j < 7; ++j) valueOf(best, j) = u.parameters[j].value;
        for (sepdrin::LayerLine& l : best) l.nb2 = l.nb1;
        auto residuals = [&](std::size_t j, double delta) {
            std::vector<sepdrin::LayerLine> lines = best;
            valueOf(lines, j) += delta;
            for (sepdrin::LayerLine& l : lines) l.nb2 = l.nb1;
            call.lines() = lines;
            call.refreshAllDensities();
            call.totalCost();
            const std::vector<double>& rc = call.model(1).modelReflectivity();
            const sepdrin::Spectrum& sp = call.spectrum(1);
            std::vector<double> t;
            for (int i = 0; i < sp.size(); ++i)
                t.push_back((rc[std::size_t(i)] - sp.scaledR[std::size_t(i)]) / sp.scaledSigma[std::size_t(i)]);
            return t;
        };
        std::vector<std::vector<double>> jacobian(7);
        for (std::size_t j = 0; j < 7; ++j) {
            const double h = j < 5 ? 1e-3 : 1e-6;
            const std::vector<double> a = residuals(j, 2 * h), b = residuals(j, h), c = residuals(j, -h),
                                      d = residuals(j, -2 * h);
            for (std::size_t i = 0; i < a.size(); ++i) jacobian[j].push_back((-a[i] + 8 * b[i] - 8 * c[i] + d[i]) / (12 * h));
        }
        std::vector<std::vector<double>> normal(7, std::vector<double>(7, 0.0));
        for (std::size_t j = 0; j < 7; ++j)
            for (std::size_t k = 0; k < 7; ++k)
                for (std::size_t i = 0; i < jacobian[j].size(); ++i) normal[j][k] += jacobian[j][i] * jacobian[k][i];
        const std::vector<std::vector<double>> c = inverse(normal);
        for (std::size_t j = 0; j < 7; ++j) {
            const UncertaintyLine& l = u.parameters[j];
            ASSERT_TRUE(l.determined) << "seed " << seed << " " << l.name << " " << l.line;
            const double sigma = std::sqrt(u.reducedCost * c[j][j]);
            EXPECT_NEAR(l.sigma, sigma, 0.02 * sigma) << "seed " << seed << " " << l.name << " " << l.line;
        }
    }
}

// The covariance of a Jacobian whose two columns are equal: neither value is fixed, the third
// is, with the variance of its own column.
TEST(Uncertainties, EqualColumnsLeaveBothUndetermined)
{
    sepdrin::Uncertainties u;
    u.parameters.resize(3);
    const int n = 4;
    std::vector<double> j = {1, 2, 3, 4, 1, 2, 3, 4, 1, -1, -1, 1};
    sepdrin::covarianceFromJacobian(j, n, {false, false, false}, 2.0, u);
    EXPECT_FALSE(u.parameters[0].determined);
    EXPECT_FALSE(u.parameters[1].determined);
    ASSERT_TRUE(u.parameters[2].determined);
    // Column 3 is orthogonal to the others: σ² = s²/|c|².
    EXPECT_NEAR(u.parameters[2].sigma, std::sqrt(2.0 / 4.0), 1e-12);
    EXPECT_EQ(u.r(0, 1), 0.0);
    EXPECT_EQ(u.r(0, 0), 1.0);
}

// One edge case: the fit parameter file, the data, the method, what the file must hold.
struct EdgeCase {
    const char* name;
    std::function<void(Parameters&)> set;
    std::function<bool(const std::string&)> method;
    bool twoSpectra;
    std::function<void(const UncertaintyFile&)> check;
};

std::vector<std::string> namesOf(const UncertaintyFile& u)
{
    std::vector<std::string> names;
    for (const UncertaintyLine& l : u.parameters) names.push_back(std::to_string(l.line) + " " + l.name);
    return names;
}

void expectZeroOffDiagonal(const UncertaintyFile& u, std::size_t j)
{
    for (std::size_t k = 0; k < u.correlation.size(); ++k)
        if (k != j) {
            EXPECT_EQ(u.correlation[j][k], 0.0);
            EXPECT_EQ(u.correlation[k][j], 0.0);
        }
}

const std::vector<EdgeCase>& edgeCases()
{
    using V = std::vector<std::string>;
    static const std::vector<EdgeCase> cases = {
        {"a value without effect: the substrate's thickness",
         [](Parameters& p) { p.layers[0].thicknessMark = p.layers[1].thicknessMark = 1; }, sepdrin::runStepSearch,
         false,
         [](const UncertaintyFile& u) {
             EXPECT_EQ(namesOf(u), (V{"1 thickness", "2 thickness"}));
             EXPECT_TRUE(u.parameters[0].determined);
             EXPECT_FALSE(u.parameters[1].determined);
             expectZeroOffDiagonal(u, 1);
         }},
        {"two values fully correlated: the thicknesses of two identical adjacent layers",
         [](Parameters& p) {
             p.layers.insert(p.layers.begin() + 1, Layer{0, 0, 0.04, 0.04, 0, 0, 1, 70.0, 1, 0.0});
             p.layers[0].thickness = 80.0;
             p.layers[0].thicknessMark = p.layers[0].nbMark = 1;
         },
         sepdrin::runStepSearch, false,
         [](const UncertaintyFile& u) {
             // The roughness between the two has no effect either; the Nb of the first is fixed.
             EXPECT_EQ(namesOf(u), (V{"1 thickness", "2 thickness", "2 roughness", "1 Nb1"}));
             EXPECT_FALSE(u.parameters[0].determined);
             EXPECT_FALSE(u.parameters[1].determined);
             EXPECT_FALSE(u.parameters[2].determined);
             EXPECT_TRUE(u.parameters[3].determined);
             for (std::size_t j = 0; j < 3; ++j) expectZeroOffDiagonal(u, j);
         }},
        {"a value on its bound",
         [](Parameters& p) {
             p.thickness = {100, 150, 0.5};
             p.layers[0].thicknessMark = p.layers[0].nbMark = 1;
         },
         sepdrin::runStepSearch, false,
         [](const UncertaintyFile& u) {
             EXPECT_EQ(namesOf(u), (V{"1 thickness", "1 Nb1"}));
             EXPECT_TRUE(u.parameters[0].determined);
             EXPECT_TRUE(u.parameters[0].bound);
             EXPECT_FALSE(u.parameters[1].bound);
         }},
        {"a double fit, the two Nb moving together",
         [](Parameters& p) { p.layers[0].nbMark = p.layers[0].thicknessMark = 1; }, sepdrin::runStepSearch, true,
         [](const UncertaintyFile& u) {
             EXPECT_EQ(u.points, 120);
             EXPECT_EQ(namesOf(u), (V{"1 thickness", "1 Nb1"}));
             EXPECT_TRUE(u.parameters[1].determined);
         }},
        {"a double fit, the two Nb apart",
         [](Parameters& p) {
             p.layers[0].nbMark = 1;
             p.layers[0].nb2 = 0.045;
         },
         sepdrin::runStepSearch, true,
         [](const UncertaintyFile& u) {
             EXPECT_EQ(namesOf(u), (V{"1 Nb1", "1 Nb2"}));
             EXPECT_TRUE(u.parameters[0].determined);
             EXPECT_TRUE(u.parameters[1].determined);
             EXPECT_EQ(u.parameters[1].value, 0.045);
         }},
        {"the resolution and the coef fitted",
         [](Parameters& p) {
             p.fitResolution = 1;
             p.resolutionStep = 0.0001;
             p.fitCoef = 1;
             p.coef = 1.02;
             p.layers[0].thicknessMark = 1;
         },
         sepdrin::runStepSearch, false,
         [](const UncertaintyFile& u) {
             EXPECT_EQ(namesOf(u), (V{"0 resolution", "0 coef", "1 thickness"}));
             EXPECT_EQ(u.parameters[0].value, 0.03);  // the full width, as the result file writes it
             EXPECT_EQ(u.parameters[1].value, 1.02);
             for (const UncertaintyLine& l : u.parameters) EXPECT_TRUE(l.determined) << l.name;
         }},
        {"no fitted value", [](Parameters&) {}, sepdrin::runStepSearch, false,
         [](const UncertaintyFile& u) {
             EXPECT_EQ(u.points, 60);
             EXPECT_EQ(u.count, 0);
             EXPECT_GT(u.reducedCost, 0.0);
             EXPECT_TRUE(u.correlation.empty());
         }},
        {"the Monte Carlo fit",
         [](Parameters& p) {
             p.maxIterations = 5;
             p.layers[0].thicknessMark = 1;
         },
         sepdrin::runMonteCarlo, false, [](const UncertaintyFile& u) { EXPECT_EQ(namesOf(u), (V{"1 thickness"})); }},
        {"the brute force",
         [](Parameters& p) {
             p.maxIterations = 1;
             p.thickness = {148, 152, 1};
             p.layers[0].thicknessMark = 1;
         },
         sepdrin::runBruteForce, false,
         [](const UncertaintyFile& u) {
             EXPECT_EQ(namesOf(u), (V{"1 thickness"}));
             EXPECT_EQ(u.parameters[0].value, 150.0);
         }},
        {"the random sampling",
         [](Parameters& p) {
             p.maxIterations = 5;
             p.nb = {0.039, 0.041, 0.001};
             p.layers[0].nbMark = 1;
         },
         sepdrin::runRandomSampling, false, [](const UncertaintyFile& u) { EXPECT_EQ(namesOf(u), (V{"1 Nb1"})); }},
    };
    return cases;
}

class UncertaintyEdges : public testing::TestWithParam<std::size_t> {};

TEST_P(UncertaintyEdges, FileHoldsTheCase)
{
    const EdgeCase& c = edgeCases()[GetParam()];
    Parameters p = filmInLineOne();
    p.maxIterations = 0;
    // The angular and wavelength spreads of the resolution case are in its data too.
    if (std::string(c.name).find("resolution") != std::string::npos) {
        p.angularSpreadWave = 0.03;
        p.wavelengthSpread = 0.05;
    }
    const std::string data = noisyData(modelPoints(p, 60), 0.05, 11);
    c.set(p);
    if (c.twoSpectra) {
        p.names = {"data1.dat", "", "calc1.dat", "data2.dat", "", "calc2.dat"};
        p.doubleFit = 1;
    }
    FitFolder f(p, data);
    if (c.twoSpectra) testsupport::writeFile(f.folder.file("data2.dat"), noisyData(modelPoints(filmInLineOne(), 60), 0.05, 12));
    testsupport::writeFile(f.folder.file("sepdrin35.ou3"), "an earlier call\r\n");
    ASSERT_TRUE(c.method(f.folder.path()));
    EXPECT_EQ(f.status(), "2\r\n");
    const std::string text = f.read("sepdrin35.ou3");
    for (std::string line : linesOf(text)) EXPECT_EQ(line.find_first_of("\r\n*"), std::string::npos) << line;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const UncertaintyFile u = readUncertainties(text);
    EXPECT_EQ(u.correlation.size(), u.parameters.size());
    for (std::size_t j = 0; j < u.correlation.size(); ++j) {
        ASSERT_EQ(u.correlation[j].size(), u.parameters.size());
        EXPECT_EQ(u.correlation[j][j], 1.0);
        for (std::size_t k = 0; k < j; ++k) EXPECT_EQ(u.correlation[j][k], u.correlation[k][j]);
    }
    for (const UncertaintyLine& l : u.parameters)
        if (l.determined) {
            EXPECT_TRUE(std::isfinite(l.sigma) && l.sigma > 0.0) << l.name;
        }
    c.check(u);
}

INSTANTIATE_TEST_SUITE_P(Table, UncertaintyEdges, testing::Range<std::size_t>(0, edgeCases().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return testsupport::caseName(info.param, edgeCases()[info.param].name);
                         });

// A call that stops before its end leaves no uncertainty file of an earlier call: a missing
// data file, and a brute force with nothing marked (which writes nothing else either).
TEST(Uncertainties, CallThatStopsEarlyLeavesNone)
{
    Parameters p = filmInLineOne();
    p.layers[0].thicknessMark = 1;
    FitFolder f(p, "");
    std::filesystem::remove(f.folder.file("data1.dat"));
    testsupport::writeFile(f.folder.file("sepdrin35.ou3"), "an earlier call\r\n");
    EXPECT_FALSE(sepdrin::runStepSearch(f.folder.path()));
    EXPECT_FALSE(std::filesystem::exists(f.folder.file("sepdrin35.ou3")));

    p.layers[0].thicknessMark = 0;
    testsupport::writeFile(f.folder.file("sepdrin35.in"), p.text());
    testsupport::writeFile(f.folder.file("sepdrin35.ou3"), "an earlier call\r\n");
    EXPECT_TRUE(sepdrin::runBruteForce(f.folder.path()));
    EXPECT_FALSE(std::filesystem::exists(f.folder.file("sepdrin35.ou3")));
}

// s² of the least squares' file: the cost of the measured points over the points less the values
// that move, whatever the fit result file's reduced cost counts. A fitted background is a value
// that moves, a value held where its min and max meet is not (and is undetermined), and a prior's
// term is no part of the points' cost. The fit result file divides the whole cost by
// n − p + 1, p counted from the fit parameter file (thickness, roughness, Nb: 3).
struct ReducedCostCase {
    const char* name;
    bool heldThickness;
    const char* prior;  // the additions' prior line on roughness_1, or ""
    double priorMean, priorSd;
    int moving;
};

class ReducedCost : public testing::TestWithParam<ReducedCostCase> {};

TEST_P(ReducedCost, CountsThePointsAndTheValuesThatMove)
{
    const ReducedCostCase& c = GetParam();
    Parameters p = filmInLineOne();
    p.layers[0].thicknessMark = p.layers[0].nbMark = p.layers[0].roughnessMark = 1;
    const std::string data = noisyData(modelPoints(p, 60), 0.05, 8);
    p.layers[0].roughness = 5.5;
    if (c.heldThickness) p.thickness = {150.0, 150.0, 0.01};
    FitFolder f(p, data);
    testsupport::writeFile(f.folder.file("sepdrin35.mdl"), std::string("background = 1E-7 1E-9 1E-5\n") + c.prior);
    ASSERT_TRUE(sepdrin::runLeastSquares(f.folder.path())) << f.read("sepdrin35.out");
    const UncertaintyFile u = readUncertainties(f.read("sepdrin35.ou3"));
    const Result result = readResult(f);
    ASSERT_EQ(u.count, 4);  // thickness, roughness, Nb1, background
    EXPECT_EQ(u.points, 60);
    EXPECT_EQ(u.parameters[3].name, "background");
    EXPECT_EQ(u.parameters[0].determined, !c.heldThickness);
    double pointsCost = result.reducedCost * (60.0 - 3.0 + 1.0);
    if (c.priorSd > 0.0) {
        const double z = (result.rows.at(0).roughness - c.priorMean) / c.priorSd;
        pointsCost -= z * z;
        EXPECT_GT(z * z, 1e-3 * pointsCost);  // the prior's term is there to leave out
    }
    const double s2 = pointsCost / (60.0 - c.moving);
    EXPECT_NEAR(u.reducedCost, s2, 1e-4 * s2);
}

INSTANTIATE_TEST_SUITE_P(Table, ReducedCost,
                         testing::Values(ReducedCostCase{"a_fitted_background", false, "", 0.0, 0.0, 4},
                                         ReducedCostCase{"a_held_thickness", true, "", 0.0, 0.0, 3},
                                         ReducedCostCase{"a_prior", false, "prior = roughness_1 gaussian 5.3 0.5\n",
                                                         5.3, 0.5, 4}),
                         [](const testing::TestParamInfo<ReducedCostCase>& info) { return std::string(info.param.name); });

// A tie that reads a value held where its min and max meet reads a constant: its σ comes from
// the values that move alone, not "undetermined".
TEST(Uncertainties, ATieReadingAHeldValueKeepsItsSigma)
{
    Parameters p = filmInLineOne();
    p.layers[0].nbMark = p.layers[0].roughnessMark = 1;
    p.layers[0].thicknessMark = 1;
    const std::string data = noisyData(modelPoints(p, 60), 0.05, 8);
    p.thickness = {150.0, 150.0, 0.01};
    FitFolder f(p, data);
    testsupport::writeFile(f.folder.file("sepdrin35.mdl"), "tie = roughness_2 = thickness_1 / 100 + roughness_1 / 2\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(f.folder.path())) << f.read("sepdrin35.out");
    const std::string text = f.read("sepdrin35.ou3");
    const std::size_t tied = text.find(" tied\r\n");
    ASSERT_NE(tied, std::string::npos) << text;
    const std::string line = text.substr(text.rfind("\r\n", tied) + 2, tied - text.rfind("\r\n", tied) - 2);
    EXPECT_EQ(line.find("undetermined"), std::string::npos) << line;
    EXPECT_NE(line.find("roughness"), std::string::npos) << line;
}

// The uncertainty file takes at most 2p + 1 evaluations of the residuals.
TEST(Uncertainties, TakeAtMostTwoEvaluationsPerValueAndOne)
{
    Parameters p = filmInLineOne();
    p.fitCoef = 1;
    p.layers[0].thicknessMark = p.layers[0].nbMark = p.layers[0].roughnessMark = 1;
    FitFolder f(p, noisyData(modelPoints(p, 60), 0.05, 3));
    sepdrin::FitCall call(f.folder.path());
    call.prepare(" SEPDRIN35 : INPUT LAYER PARAMETERS");
    const sepdrin::Uncertainties u = sepdrin::computeUncertainties(call);
    ASSERT_EQ(u.parameters.size(), 4u);
    EXPECT_LE(u.evaluations, 2 * 4 + 1);
}

}  // namespace
