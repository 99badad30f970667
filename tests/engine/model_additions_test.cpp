// The model additions of the methods past the step search ("sepdrin35.mdl"): its slips, the
// fronting medium against the same model typed relative to it and against an Abeles matrix
// written here, the background, ties, priors and per-value bounds, and the points near zero.
#include "engine/calls/method_calls.h"
#include "engine/files/model_additions.h"
#include "engine/calls/method_end.h"
#include "engine/fitting/residuals.h"
#include "engine/series/series_fit.h"

#include "method_fixture.h"
#include "uncertainty_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

using namespace enginetest;
using Complex = std::complex<double>;

constexpr double kSilicon = 0.0207;

// A polymer film of 250 Å measured through silicon against D₂O, with Nb either real (`fronting`
// 0: the values typed relative to silicon) or real less `fronting`.
Parameters filmAgainstWater(double relativeTo, double absorption = 0.0, double roughness = 4.0)
{
    Parameters p = nickelFilm();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.maxIterations = 100;
    p.layers = {{0, 0, 0.0140 - relativeTo, 0.0140 - relativeTo, absorption, 0, 0, 250.0, 0, roughness},
                {0, 0, 0.0635 - relativeTo, 0.0635 - relativeTo, 0, 0, 0, 0.0, 0, 3.0}};
    return p;
}

std::string gridData(int points, double k0, double dk)
{
    std::vector<Point> grid;
    for (int i = 0; i < points; ++i) grid.push_back({k0 + dk * i, 1e-3, 1e-4});
    return curveFile("TV0100.00 film", grid);
}

// A call of a method past the step search prepared in `folder`, its model additions read.
struct PreparedCall {
    sepdrin::FitCall call;
    explicit PreparedCall(const std::string& folder, sepdrin::CostKind cost = sepdrin::CostKind::Chi2) : call(folder)
    {
        sepdrin::MethodSettings m;
        m.cost = cost;
        call.readParameters();
        sepdrin::readAdditions(call, m);
        call.prepareData(" test");
    }
    std::vector<double> curve(const sepdrin::Values& v, sepdrin::ResidualOptions o = {})
    {
        o.cost = sepdrin::CostKind::Chi2;
        sepdrin::Residuals r(call, o);
        std::vector<double> t, costs;
        EXPECT_TRUE(r.at(v, false, t, costs));
        return r.curve(1);
    }
};

TEST(ModelAdditions, FrontingMediumGivesTheCurveOfTheModelTypedRelativeToIt)
{
    const std::string data = gridData(80, 0.004, 0.001);
    for (const auto& smearing : {sepdrin::Smearing::Part, sepdrin::Smearing::Gaussian}) {
        FitFolder fronted(filmAgainstWater(0.0), data), relative(filmAgainstWater(kSilicon), data);
        testsupport::writeFile(fronted.folder.file("sepdrin35.mdl"), "# silicon\r\nfronting = 0.0207\r\n");
        PreparedCall a(fronted.folder.path()), b(relative.folder.path());
        sepdrin::ResidualOptions o;
        o.smearing = smearing;
        const std::vector<double> ca = a.curve(sepdrin::currentValues(a.call), o);
        const std::vector<double> cb = b.curve(sepdrin::currentValues(b.call), o);
        ASSERT_EQ(ca.size(), cb.size());
        for (std::size_t i = 0; i < ca.size(); ++i) EXPECT_NEAR(ca[i], cb[i], 1e-12 * cb[i]) << i;
        // Below the critical edge of silicon into D₂O the film reflects all.
        EXPECT_GT(ca.front(), 0.9);
    }
}

// |r|² of layers under a fronting medium by the Abeles characteristic matrices, no roughness.
double abeles(double k, double fronting, const std::vector<Layer>& layers)
{
    auto kz = [&](const Layer& l) {
        // The absorption over 3.6, as the engine holds 3.6 (in single precision).
        const Complex rho(l.nb1 - fronting, -l.absorption / sepdrin::kAbsorptionDivisor);
        return std::sqrt(Complex(k * k, 0.0) - 4.0 * M_PI * 1e-4 * rho);
    };
    Complex m11 = 1, m12 = 0, m21 = 0, m22 = 1;
    for (std::size_t j = 0; j + 1 < layers.size(); ++j) {
        const Complex q = kz(layers[j]);
        const Complex c = std::cos(q * layers[j].thickness), s = std::sin(q * layers[j].thickness);
        // The characteristic matrix of a layer (the time factor exp(−iωt), an absorbing layer's
        // kz in the upper half plane).
        const Complex a11 = c, a12 = Complex(0, -1) * s / q, a21 = Complex(0, -1) * q * s, a22 = c;
        const Complex n11 = m11 * a11 + m12 * a21, n12 = m11 * a12 + m12 * a22;
        const Complex n21 = m21 * a11 + m22 * a21, n22 = m21 * a12 + m22 * a22;
        m11 = n11, m12 = n12, m21 = n21, m22 = n22;
    }
    const Complex k0(k, 0.0), ks = kz(layers.back());
    const Complex r = ((m11 + m12 * ks) * k0 - (m21 + m22 * ks)) / ((m11 + m12 * ks) * k0 + (m21 + m22 * ks));
    return std::norm(r);
}

TEST(ModelAdditions, FrontingMediumWithAbsorptionAgreesWithAnAbelesMatrix)
{
    Parameters p = filmAgainstWater(0.0, 2.5e-3, 0.0);
    p.layers.back().roughness = 0.0;
    p.angularSpreadWave = 0.0;
    p.wavelengthSpread = 0.0;
    FitFolder folder(p, gridData(60, 0.005, 0.0015));
    testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), "fronting = 0.0207\n");
    PreparedCall call(folder.folder.path());
    const std::vector<double> curve = call.curve(sepdrin::currentValues(call.call));
    const sepdrin::Spectrum& s = call.call.spectrum(1);
    for (int i = 0; i < s.size(); ++i) {
        const double expected = abeles(s.k[std::size_t(i)], kSilicon, p.layers);
        EXPECT_NEAR(curve[std::size_t(i)], expected, 1e-10 * expected) << "k " << s.k[std::size_t(i)];
    }
}

// The nickel film with thickness, roughness and Nb marked.
Parameters markedNickel(double thickness = 300.0)
{
    Parameters p = nickelFilm(thickness);
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.maxIterations = 100;
    p.roughness = {0.0, 20.0, 0.5};
    p.nb = {-0.01, 0.2, 0.001};
    p.layers[0].thicknessMark = p.layers[0].roughnessMark = p.layers[0].nbMark = 1;
    return p;
}

struct Slip {
    const char* file;
    const char* words;  // in the one listing line
};

TEST(ModelAdditions, SlipStopsTheCallWithOneLineNamingTheLineAndKey)
{
    const std::string data = measured(engineCurve(nickelFilm(), 40, 0.006, 0.0015), 0.05, 3);
    const Slip slips[] = {
        {"fronting = 0.0207\nnonsense", "sepdrin35.mdl line 2: \"nonsense\" is not key = value"},
        {"fronts = 0.0207", "sepdrin35.mdl line 1: unknown key \"fronts\""},
        {"fronting = silicon", "sepdrin35.mdl line 1: fronting: the Nb of the fronting medium must be a number"},
        {"fronting = 0.02\nfronting = 0.03", "sepdrin35.mdl line 2: fronting: given twice"},
        {"fronting = 1e39", "sepdrin35.mdl line 1: fronting: the Nb of the fronting medium must be above -10 and below 100"},
        {"background = 1e-7 1e-6 1e-5", "sepdrin35.mdl line 1: background: the value 1e-7 is outside 1e-6 to 1e-5"},
        {"background = 1e-6 1e-5 1e-7", "sepdrin35.mdl line 1: background: the min 1e-5 is above the max 1e-7"},
        {"background_2 = 1e-7", "sepdrin35.mdl line 1: background_2: there is no spectrum 2"},
        {"bounds = thickness_1 400 200", "sepdrin35.mdl line 1: bounds: thickness_1: the min 400 is above the max 200"},
        {"bounds = thickness_3 0 10", "sepdrin35.mdl line 1: bounds: unknown value \"thickness_3\""},
        {"bounds = Nb2_1 0 1", "sepdrin35.mdl line 1: bounds: unknown value \"Nb2_1\""},
        {"bounds = thickness_1 200 400\n# again\nbounds = thickness_1 250 350",
         "sepdrin35.mdl line 3: bounds: thickness_1 given twice (first on line 1)"},
        {"prior = roughness_1 normal 5 1", "sepdrin35.mdl line 1: prior: must be <name> gaussian <mean> <sd>"},
        {"prior = roughness_1 gaussian 5 0", "sepdrin35.mdl line 1: prior: roughness_1: the sd must be above 0"},
        {"tie = thickness_1 = 2*thickness_1", "sepdrin35.mdl line 1: tie: thickness_1 reads itself"},
        {"tie = thickness_1 = roughness_1 * 60\ntie = roughness_1 = thickness_1 / 60",
         "sepdrin35.mdl line 1: tie: thickness_1 reads itself through other ties"},
        // A tie that only reads a value of a cycle is not the one named.
        {"tie = roughness_1 = thickness_1 / 60\ntie = thickness_1 = Nb1_1 * 3000\ntie = Nb1_1 = thickness_1 / 3000",
         "sepdrin35.mdl line 2: tie: thickness_1 reads itself through other ties"},
        {"tie = thickness_1 = 300 - depth_2", "sepdrin35.mdl line 1: tie: unknown value \"depth_2\""},
        {"tie = thickness_1 = (300 - roughness_1", "sepdrin35.mdl line 1: tie: \"(300 - roughness_1\" cannot be read"},
        // muparser's assignment would set the value it names; a number past a double's range is
        // named as a number.
        {"tie = thickness_1 = roughness_1 = 5",
         "sepdrin35.mdl line 1: tie: \"roughness_1 = 5\" cannot be read: \"=\" would set a value"},
        {"tie = thickness_1 = 300 + 0*(roughness_1 = 5)", "\"=\" would set a value"},
        {"tie = thickness_1 = 1e400 * roughness_1", "sepdrin35.mdl line 1: tie: \"1e400 * roughness_1\" cannot be read: "
                                                    "the number 1e400 is out of range"},
        // A thickness or a roughness below 0 is no model.
        {"bounds = roughness_1 -4 4", "sepdrin35.mdl line 1: bounds: roughness_1: the min -4 is below 0"},
        {"bounds = thickness_1 -1e-9 400", "sepdrin35.mdl line 1: bounds: thickness_1: the min -1e-9 is below 0"},
        // A tie that gives no model at the start values names itself and what it gives.
        {"tie = roughness_1 = thickness_1 - 500",
         "sepdrin35.mdl line 1: tie: roughness_1 = thickness_1 - 500 gives -200 at the start: below 0, below which a "
         "roughness cannot go"},
        {"# above the kind's max\ntie = thickness_1 = 3000",
         "sepdrin35.mdl line 2: tie: thickness_1 = 3000 gives 3000 at the start: above the thickness max 1000 of "
         "sepdrin35.in"},
        {"tie = Nb1_1 = 0.25", "tie: Nb1_1 = 0.25 gives 0.25 at the start: above the Nb max 0.2 of sepdrin35.in"},
        {"tie = roughness_1 = sqrt(-1)", "tie: roughness_1 = sqrt(-1) gives no finite number at the start"},
        {"tie = roughness_1 = 1/(thickness_1 - 300)", "gives no finite number at the start"},
        {"tie = roughness_1 = 1e300 * 1e300", "gives no finite number at the start"},
        {"bounds = roughness_1 1 4\ntie = roughness_1 = thickness_1 / 60",
         "sepdrin35.mdl line 2: tie: roughness_1 = thickness_1 / 60 gives 5 at the start: above the max 4 of its bounds "
         "line"},
        // The start is the methods' own: thickness_1 moved into its bounds.
        {"bounds = thickness_1 100 200\ntie = roughness_1 = 310 - thickness_1",
         "tie: roughness_1 = 310 - thickness_1 gives 110 at the start: above the roughness max 20"},
    };
    for (const auto& [name, run] : methodsPastTheStepSearch()) {
        for (const Slip& slip : slips) {
            FitFolder folder(markedNickel(), data);
            testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), slip.file);
            EXPECT_FALSE(run(folder.folder.path())) << name << ": " << slip.file;
            const std::vector<std::string> listing = folder.listing();
            ASSERT_EQ(listing.size(), 1u) << name << ": " << slip.file;
            EXPECT_NE(listing[0].find(slip.words), std::string::npos) << name << ": " << listing[0];
            EXPECT_FALSE(std::filesystem::exists(folder.folder.file("calc1.dat"))) << name << ": " << slip.file;
            EXPECT_FALSE(std::filesystem::exists(folder.folder.file("sepdrin35.ou3"))) << name << ": " << slip.file;
        }
    }
}

// The model curve of the nickel film plus `background`, with relative noise.
std::string withBackground(double background, double noise, std::uint64_t seed, int points = 70)
{
    std::vector<Point> curve = engineCurve(nickelFilm(), points, 0.006, 0.0022);
    for (Point& p : curve) p.y += background;
    return measured(curve, noise, seed);
}

TEST(ModelAdditions, LeastSquaresRecoversTheBackgroundAndTheCurveFollowsTheTail)
{
    constexpr double kBackground = 4e-7;
    FitFolder folder(markedNickel(290.0), withBackground(kBackground, 0.05, 21));
    testsupport::writeFile(folder.folder.file("sepdrin35.cfg"), "cost = chi2\n");
    testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), "background = 1e-6 0 1e-5\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(folder.folder.path())) << folder.read("sepdrin35.out");
    const UncertaintyFile u = readUncertainties(folder.read("sepdrin35.ou3"));
    ASSERT_EQ(u.parameters.size(), 4u);
    const UncertaintyLine& b = u.parameters.back();
    EXPECT_EQ(b.name, "background");
    EXPECT_EQ(b.line, 1);
    ASSERT_TRUE(b.determined);
    EXPECT_LT(std::abs(b.value - kBackground), b.sigma) << b.value << " ± " << b.sigma;
    EXPECT_NEAR(u.parameters[0].value, 300.0, 3 * u.parameters[0].sigma);
    // The calculated curve holds the background: its tail is flat at it.
    const std::vector<std::string> rows = linesOf(folder.read("calc1.dat"));
    const double last = std::stod(rows.back().substr(11, 10));
    const double truth = engineCurve(nickelFilm(), 70, 0.006, 0.0022).back().y + kBackground;
    EXPECT_NEAR(last, truth, 0.05 * truth);
    EXPECT_GT(kBackground, 0.3 * truth);
}

TEST(ModelAdditions, TiedValueHoldsAtEveryEvaluationAndItsSigmaIsPropagated)
{
    // Nickel on titanium, the titanium as thick as 450 Å less the nickel and twice its roughness.
    Parameters p = nickelOnTitanium();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.maxIterations = 100;
    p.layers[0].thicknessMark = p.layers[0].roughnessMark = p.layers[0].nbMark = 1;
    p.layers[1].thicknessMark = 1;  // marked, but tied: not fitted
    const std::string data = measured(engineCurve(nickelOnTitanium(), 60, 0.006, 0.0012), 0.05, 5);
    FitFolder folder(p, data);
    testsupport::writeFile(folder.folder.file("sepdrin35.cfg"), "cost = chi2\n");
    testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), "tie = thickness_2 = 440 - thickness_1 + 2*roughness_1\n");

    {
        // Whatever thickness_2 the values carry, the curve is that of the tie's.
        PreparedCall call(folder.folder.path());
        sepdrin::Values tied = sepdrin::currentValues(call.call), other = tied;
        tied.lines[1].thickness = 440.0 - tied.lines[0].thickness + 2 * tied.lines[0].roughness;
        other.lines[1].thickness = 17.0;
        EXPECT_EQ(call.curve(other), call.curve(tied));
        const sepdrin::FittedVector vector(call.call, tied);
        ASSERT_EQ(vector.size(), 3u);
        const double x[] = {280.25, 4.5, 0.09};
        EXPECT_EQ(vector.valuesAt(x).lines[1].thickness, 440.0 - 280.25 + 2 * 4.5);
    }

    ASSERT_TRUE(sepdrin::runLeastSquares(folder.folder.path())) << folder.read("sepdrin35.out");
    const std::string text = folder.read("sepdrin35.ou3");
    const UncertaintyFile u = readUncertainties(text);
    ASSERT_EQ(u.parameters.size(), 3u);
    // The tied line after the correlation rows.
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 1u + 2 * 3 + 1);
    std::istringstream in(lines.back());
    int line = 0;
    std::string name, tiedWord;
    double value = 0, sigma = 0;
    in >> line >> name >> value >> sigma >> tiedWord;
    EXPECT_EQ(line, 2);
    EXPECT_EQ(name, "thickness");
    EXPECT_EQ(tiedWord, "tied");
    const double t1 = u.parameters[0].value, r1 = u.parameters[1].value;
    EXPECT_NEAR(value, 440.0 - t1 + 2 * r1, 2.5e-3);  // each of the file's values to 1E-3
    // gᵀ C g with g = (−1, 2, 0) over thickness_1, roughness_1, Nb1_1.
    const double st = u.parameters[0].sigma, sr = u.parameters[1].sigma, rho = u.correlation[0][1];
    const double expected = std::sqrt(st * st + 4 * sr * sr - 4 * rho * st * sr);
    EXPECT_NEAR(sigma, expected, 0.01 * expected);
}

TEST(ModelAdditions, PriorAloneFixesAValueTheDataDoNot)
{
    // Line 2 has the silicon's Nb: its thickness moves no curve; only the prior fixes it.
    Parameters p = nickelFilm();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.layers = {{0, 0, 0.0941, 0.0941, 0, 0, 0, 300.0, 0, 5.0},
                {0, 0, 0.0207, 0.0207, 0, 0, 1, 100.0, 0, 0.0},
                {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 0.0}};
    const std::string data = measured(engineCurve(p, 40, 0.006, 0.0015), 0.05, 9);
    FitFolder folder(p, data);
    testsupport::writeFile(folder.folder.file("sepdrin35.cfg"),
                           "walkers = 16\nsteps = 3000\nburn = 300\nseed = 3\n");
    testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), "prior = thickness_2 gaussian 50 5\n");
    ASSERT_TRUE(sepdrin::runPosteriorSampling(folder.folder.path())) << folder.read("sepdrin35.out");
    // The summary's line of the value: line, name, median, lower, upper, mean, sd, …
    const std::vector<std::string> summary = linesOf(folder.read("sepdrin35.ou4"));
    bool found = false;
    for (const std::string& l : summary) {
        std::istringstream in(l);
        int line = 0;
        std::string name;
        double median = 0, lower = 0, upper = 0, mean = 0, sd = 0;
        if (!(in >> line >> name >> median >> lower >> upper >> mean >> sd) || name != "thickness") continue;
        found = true;
        EXPECT_NEAR(mean, 50.0, 1.0);
        EXPECT_NEAR(sd, 5.0, 0.1);
    }
    EXPECT_TRUE(found) << folder.read("sepdrin35.ou4");
}

TEST(ModelAdditions, OwnBoundsNarrowerThanTheKindsAreNeverLeft)
{
    const std::string data = measured(engineCurve(nickelFilm(), 40, 0.006, 0.0015), 0.05, 13);
    for (const auto& [name, run] : methodsPastTheStepSearch()) {
        FitFolder folder(markedNickel(320.0), data);
        testsupport::writeFile(folder.folder.file("sepdrin35.cfg"),
                               "cost = chi2\nmax_evaluations = 3000\nwalkers = 8\nsteps = 200\n");
        testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), "bounds = thickness_1 280 290\n");
        ASSERT_TRUE(run(folder.folder.path())) << name << folder.read("sepdrin35.out");
        const UncertaintyFile u = readUncertainties(folder.read("sepdrin35.ou3"));
        EXPECT_GE(u.parameters.at(0).value, 280.0) << name;
        EXPECT_LE(u.parameters.at(0).value, 290.0) << name;
        // The start of 320 Å moved to the max, with its line.
        EXPECT_NE(folder.read("sepdrin35.out").find("Start moved      : thickness_1 from 320 to its max 290"),
                  std::string::npos)
            << name << folder.read("sepdrin35.out");
        if (std::string(name) != "sampler") continue;
        // Every sample of the chain: after the header lines, step, walker, log likelihood, values.
        for (const std::string& l : linesOf(folder.read("sepdrin35.chn"))) {
            if (l.empty() || l[0] == '#') continue;
            std::istringstream in(l);
            double step, walker, loglike, thickness;
            if (!(in >> step >> walker >> loglike >> thickness)) continue;
            EXPECT_GE(thickness, 280.0);
            EXPECT_LE(thickness, 290.0);
        }
    }
}

TEST(ModelAdditions, ChiSquaredUsesPointsAtOrBelowZeroTheLogCostLeavesOut)
{
    std::vector<Point> curve = engineCurve(nickelFilm(), 50, 0.006, 0.003);
    // Background-subtracted data: the tail scatters about 0.
    for (std::size_t i = 40; i < curve.size(); ++i) curve[i] = {curve[i].x, i % 2 ? -2e-8 : 1e-8, 5e-8};
    std::vector<Point> data = curve;
    for (std::size_t i = 0; i < 40; ++i) data[i].dy = 0.05 * data[i].y;
    struct Case {
        const char* cost;
        int points;
        const char* line;
    } cases[] = {{"chi2", 50, nullptr}, {"log", 40, " Points left out  : 10 of R at or below 1E-7 (log cost)"}};
    for (const Case& c : cases) {
        FitFolder folder(markedNickel(), curveFile("TV0100.00 subtracted", data));
        testsupport::writeFile(folder.folder.file("sepdrin35.cfg"), std::string("cost = ") + c.cost + "\n");
        ASSERT_TRUE(sepdrin::runLeastSquares(folder.folder.path())) << folder.read("sepdrin35.out");
        EXPECT_EQ(readUncertainties(folder.read("sepdrin35.ou3")).points, c.points) << c.cost;
        const std::string listing = folder.read("sepdrin35.out");
        if (c.line) EXPECT_NE(listing.find(c.line), std::string::npos) << listing;
        else EXPECT_EQ(listing.find("Points left out"), std::string::npos) << listing;
    }
}

}  // namespace

namespace {

// Under a fronting medium the empty top line is that medium: the roughness of the interface below
// it is fitted, where under a vacuum the empty line keeps it at 0 (half its thickness).
TEST(ModelAdditions, RoughnessUnderTheFrontingMediumsTopLineIsFitted)
{
    auto stack = [](double relativeTo, double topNb) {
        Parameters p = filmAgainstWater(relativeTo);
        p.layers.insert(p.layers.begin(), Layer{0, 0, topNb, topNb, 0, 0, 0, 0.0, 0, 0.0});
        return p;
    };
    const std::string data = measured(engineCurve(stack(kSilicon, 0.0), 80, 0.004, 0.0012), 0.05, 8);
    Parameters p = stack(0.0, kSilicon);
    p.layers[1].thicknessMark = p.layers[1].roughnessMark = 1;
    p.layers[1].roughness = 1.0;
    FitFolder folder(p, data);
    testsupport::writeFile(folder.folder.file("sepdrin35.cfg"), "cost = chi2\n");
    testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), "fronting = 0.0207\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(folder.folder.path())) << folder.read("sepdrin35.out");
    const UncertaintyFile u = readUncertainties(folder.read("sepdrin35.ou3"));
    ASSERT_EQ(u.parameters.size(), 2u);
    EXPECT_FALSE(u.parameters[1].bound);
    EXPECT_NEAR(u.parameters[1].value, 4.0, 3 * u.parameters[1].sigma) << folder.read("sepdrin35.ou3");
    EXPECT_NEAR(u.parameters[0].value, 250.0, 3 * u.parameters[0].sigma);
}

}  // namespace

namespace {

// A double fit: spectrum 2 has a fronting medium and a background of its own, spectrum 1 those of
// the file's first keys.
TEST(ModelAdditions, EachSpectrumOfADoubleFitHasItsFrontingMediumAndBackground)
{
    auto folderOf = [](double front1, double front2) {
        Parameters p = filmAgainstWater(0.0);
        p.names = {"data1.dat", "", "calc1.dat", "data2.dat", "", "calc2.dat"};
        p.doubleFit = 1;
        for (Layer& l : p.layers) {
            l.nb1 -= front1;
            l.nb2 -= front2;
        }
        auto f = std::make_unique<FitFolder>(p, gridData(50, 0.004, 0.0015));
        testsupport::writeFile(f->folder.file("data2.dat"), gridData(40, 0.005, 0.0015));
        return f;
    };
    const auto fronted = folderOf(0.0, 0.0), relative = folderOf(kSilicon, 0.0);
    // Spectrum 1 through silicon, spectrum 2 from the vacuum; background only on spectrum 2.
    testsupport::writeFile(fronted->folder.file("sepdrin35.mdl"),
                           "fronting = 0.0207\nfronting_2 = 0\nbackground_2 = 3e-7\n");
    PreparedCall a(fronted->folder.path()), b(relative->folder.path());
    sepdrin::Residuals ra(a.call, {}), rb(b.call, {});
    std::vector<double> t, costs;
    ASSERT_TRUE(ra.at(sepdrin::currentValues(a.call), false, t, costs));
    ASSERT_TRUE(rb.at(sepdrin::currentValues(b.call), false, t, costs));
    for (int number : {1, 2}) {
        const std::vector<double>& ca = ra.curve(number);
        const std::vector<double>& cb = rb.curve(number);
        ASSERT_EQ(ca.size(), cb.size());
        const double background = number == 2 ? 3e-7 : 0.0;
        for (std::size_t i = 0; i < ca.size(); ++i)
            EXPECT_NEAR(ca[i], cb[i] + background, 1e-12 * (cb[i] + background)) << number << " " << i;
    }
}

}  // namespace

namespace {

// A tied value outside its range is no model, whatever method asks: the residuals give none, as
// for a value outside its bounds. The ends themselves are models.
TEST(ModelAdditions, TiedValueOutsideItsRangeOrNotFiniteGivesNoResiduals)
{
    struct Case {
        const char* additions;
        const char* name;  // the value moved
        double at;
        bool model;
    } cases[] = {
        {"tie = roughness_2 = roughness_1 - 3", "roughness_1", 2.0, false},  // roughness_2 −1 Å
        {"tie = roughness_2 = roughness_1 - 3", "roughness_1", 3.0, true},   // 0 Å
        {"tie = roughness_2 = roughness_1 - 3", "roughness_1", 23.0, true},  // the roughness max 20
        {"tie = roughness_2 = roughness_1 - 3", "roughness_1", 23.5, false},
        {"tie = thickness_2 = thickness_1 - 250", "thickness_1", 240.0, false},
        {"tie = thickness_2 = 2 * thickness_1", "thickness_1", 500.0, true},  // the thickness max 1000
        {"tie = thickness_2 = 2 * thickness_1", "thickness_1", 500.5, false},
        {"tie = Nb1_2 = -Nb1_1", "Nb1_1", 0.009, true},  // the Nb min −0.01
        {"tie = Nb1_2 = -Nb1_1", "Nb1_1", 0.011, false},
        {"tie = thickness_2 = sqrt(thickness_1 - 300)", "thickness_1", 299.0, false},
        {"tie = thickness_2 = 1 / (thickness_1 - 299)", "thickness_1", 299.0, false},
        // A bounds line of the tied value is its range, in place of its kind's.
        {"bounds = thickness_2 40 60\ntie = thickness_2 = thickness_1 - 250", "thickness_1", 310.0, true},
        {"bounds = thickness_2 40 60\ntie = thickness_2 = thickness_1 - 250", "thickness_1", 310.5, false},
    };
    Parameters p = nickelOnTitanium();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.roughness = {0.0, 20.0, 0.5};
    p.layers[0].thicknessMark = p.layers[0].roughnessMark = p.layers[0].nbMark = 1;
    p.layers[0].nb1 = p.layers[0].nb2 = -0.005;
    const std::string data = measured(engineCurve(nickelOnTitanium(), 40, 0.006, 0.0015), 0.05, 4);
    for (const Case& c : cases) {
        FitFolder folder(p, data);
        testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), c.additions);
        PreparedCall call(folder.folder.path());
        sepdrin::FittedParameter moved;
        ASSERT_TRUE(sepdrin::parseValueName(c.name, 3, false, moved));
        sepdrin::Values v = sepdrin::currentValues(call.call);
        sepdrin::setValue(v, moved, c.at);
        for (const auto smearing : {sepdrin::Smearing::Part, sepdrin::Smearing::Gaussian}) {
            sepdrin::ResidualOptions o;
            o.smearing = smearing;
            sepdrin::Residuals r(call.call, o);
            std::vector<double> t, costs;
            EXPECT_EQ(r.at(v, false, t, costs), c.model) << c.additions << " at " << c.name << " = " << c.at;
        }
    }
}

// Nickel on titanium whose data want the titanium's roughness 5 Å below the nickel's while a
// tie puts it 10 Å below: every method ends with the tied roughness at 0 or above, never past
// it, and the least squares says that the tie holds it at its limit.
TEST(ModelAdditions, EveryMethodKeepsATiedValueWithinItsRange)
{
    Parameters truth = nickelOnTitanium();
    truth.layers[0].roughness = 5.0;
    truth.layers[1].roughness = 0.0;
    const std::string data = measured(engineCurve(truth, 60, 0.006, 0.0012), 0.03, 17);
    for (const auto& [name, run] : methodsPastTheStepSearch()) {
        Parameters p = nickelOnTitanium();
        p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
        p.maxIterations = 100;
        p.roughness = {0.0, 20.0, 0.5};
        p.layers[0].roughness = 14.0;
        p.layers[0].roughnessMark = 1;
        FitFolder folder(p, data);
        testsupport::writeFile(folder.folder.file("sepdrin35.cfg"),
                               "cost = chi2\nmax_evaluations = 3000\nwalkers = 8\nsteps = 200\nseed = 2\n");
        testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), "tie = roughness_2 = roughness_1 - 10\n");
        ASSERT_TRUE(run(folder.folder.path())) << name << folder.read("sepdrin35.out");
        const UncertaintyFile u = readUncertainties(folder.read("sepdrin35.ou3"));
        ASSERT_EQ(u.parameters.size(), 1u) << name;
        EXPECT_GE(u.parameters[0].value, 10.0) << name;
        // Pressed against the limit: the data pull the roughness of the nickel down to 5 Å.
        EXPECT_LT(u.parameters[0].value, 10.5) << name;
        const std::string listing = folder.read("sepdrin35.out");
        if (std::string(name) == "least squares") {
            EXPECT_NE(listing.find(" Tie at limit     : roughness_2 = "), std::string::npos) << listing;
        }
        if (std::string(name) != "sampler") continue;
        for (const std::string& l : linesOf(folder.read("sepdrin35.chn"))) {
            if (l.empty() || l[0] == '#') continue;
            std::istringstream in(l);
            double step, walker, loglike, roughness;
            if (!(in >> step >> walker >> loglike >> roughness)) continue;
            EXPECT_GE(roughness, 10.0);
        }
    }
}

// A series run starting where the run before it ended moves its bounds with it (recentre = 1);
// a thickness's and a roughness's bounds stop at 0, a background's go where they go.
TEST(ModelAdditions, RecentredBoundsOfAThicknessOrRoughnessStopAtZero)
{
    const std::string model = "bounds = roughness_1 0 8\r\nbounds = thickness_1 90 110\r\nbounds = Nb1_1 0.05 0.15\r\n"
                              "background = 1e-7 -1e-7 3e-7\r\n";
    const sepdrin::NamedValues modelStart{
        {"roughness_1", 4.0}, {"thickness_1", 100.0}, {"Nb1_1", 0.1}, {"background_1", 1e-7}};
    const sepdrin::NamedValues previous{
        {"roughness_1", 0.0}, {"thickness_1", 5.0}, {"Nb1_1", 0.02}, {"background_1", 0.0}};
    EXPECT_EQ(sepdrin::runAdditionsText(model, previous, modelStart, true),
              "bounds = roughness_1 0 4\r\nbounds = thickness_1 0 15\r\nbounds = Nb1_1 -0.03 0.07\r\n"
              "background = 0 -2e-07 2e-07\r\n");
}

}  // namespace
