// Least squares and differential evolution against a minimum the test finds itself: a plain
// Gauss–Newton on the engine's own curve of a nickel film, for both costs. The evolution must
// find that minimum in bounds wide enough for side minima, where the least squares started 40 %
// off in thickness ends in one.
#include "engine/calls/method_calls.h"
#include "engine/calls/method_end.h"
#include "engine/fitting/evolution.h"
#include "engine/model/worker_pool.h"

#include "method_fixture.h"
#include "uncertainty_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using namespace enginetest;

constexpr int kPoints = 60;
constexpr double kK0 = 0.006, kDk = 0.0012;

// The fitted values of the film: thickness, roughness to the vacuum, Nb.
using Triple = std::array<double, 3>;

// The engine's curve at any values, through a call of the folder prepared once.
class EngineCurve {
public:
    explicit EngineCurve(const std::string& folder) : call_(folder) { call_.prepare(" test"); }
    std::vector<double> at(const Triple& x)
    {
        call_.lines()[0].thickness = x[0];
        call_.lines()[0].roughness = x[1];
        call_.lines()[0].nb1 = call_.lines()[0].nb2 = x[2];
        call_.refreshAllDensities();
        call_.totalCost();
        return call_.model(1).modelReflectivity();
    }
    const sepdrin::Spectrum& data() const { return call_.spectrum(1); }

private:
    sepdrin::FitCall call_;
};

// The residuals of a cost, computed here from the engine's curve and the data.
std::vector<double> residualsOf(EngineCurve& engine, const Triple& x, bool chi2)
{
    const std::vector<double> rc = engine.at(x);
    const sepdrin::Spectrum& d = engine.data();
    std::vector<double> t;
    for (std::size_t i = 0; i < rc.size(); ++i)
        t.push_back(chi2 ? (rc[i] - d.r[i]) / d.sigma[i] : (std::log(rc[i]) - std::log(d.r[i])) * d.r[i] / d.sigma[i]);
    return t;
}

// Gauss–Newton from `x`: normal equations solved by elimination, central differences.
Triple gaussNewton(EngineCurve& engine, Triple x, bool chi2)
{
    const Triple h{1e-3, 1e-3, 1e-6};
    for (int iteration = 0; iteration < 50; ++iteration) {
        const std::vector<double> r = residualsOf(engine, x, chi2);
        std::vector<Triple> J(r.size());
        for (int j = 0; j < 3; ++j) {
            Triple up = x, down = x;
            up[j] += h[j];
            down[j] -= h[j];
            const std::vector<double> a = residualsOf(engine, up, chi2), b = residualsOf(engine, down, chi2);
            for (std::size_t i = 0; i < r.size(); ++i) J[i][j] = (a[i] - b[i]) / (2 * h[j]);
        }
        double A[3][4] = {};
        for (std::size_t i = 0; i < r.size(); ++i)
            for (int j = 0; j < 3; ++j) {
                for (int k = 0; k < 3; ++k) A[j][k] += J[i][j] * J[i][k];
                A[j][3] -= J[i][j] * r[i];
            }
        for (int c = 0; c < 3; ++c)
            for (int row = c + 1; row < 3; ++row) {
                const double f = A[row][c] / A[c][c];
                for (int k = c; k < 4; ++k) A[row][k] -= f * A[c][k];
            }
        Triple step;
        for (int row = 2; row >= 0; --row) {
            double s = A[row][3];
            for (int k = row + 1; k < 3; ++k) s -= A[row][k] * step[k];
            step[row] = s / A[row][row];
        }
        double largest = 0;
        for (int j = 0; j < 3; ++j) {
            x[j] += step[j];
            largest = std::max(largest, std::abs(step[j]) / h[j]);
        }
        if (largest < 1e-3) break;
    }
    return x;
}

// A folder fitting thickness and roughness of the nickel film and its Nb, from `start` Å, on the
// engine's window (the minimum of the step search's curve).
struct NickelFit {
    FitFolder folder;
    NickelFit(const std::string& data, double start, const std::string& settings, double thicknessMin = 0,
              double thicknessMax = 1000)
        : folder(parameters(start, thicknessMin, thicknessMax), data)
    {
        testsupport::writeFile(folder.folder.file("sepdrin35.cfg"), "smearing = part\r\n" + settings);
    }
    static Parameters parameters(double start, double thicknessMin, double thicknessMax)
    {
        Parameters p = nickelFilm(start);
        p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
        p.maxIterations = 100;
        p.thickness = {thicknessMin, thicknessMax, 1.0};
        p.roughness = {0.0, 20.0, 0.5};
        p.nb = {-0.01, 0.2, 0.001};
        p.layers[0].thicknessMark = 1;
        p.layers[0].roughnessMark = 1;
        p.layers[0].nbMark = 1;
        return p;
    }
    UncertaintyFile uncertainties() const { return readUncertainties(folder.read("sepdrin35.ou3")); }
};

Triple valuesOf(const UncertaintyFile& u)
{
    return {u.parameters.at(0).value, u.parameters.at(1).value, u.parameters.at(2).value};
}

class MethodMinimum : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        data_ = measured(engineCurve(nickelFilm(), kPoints, kK0, kDk), 0.05, 17);
    }
    // The minimum of one cost found by Gauss–Newton from the true values.
    static Triple minimum(bool chi2)
    {
        testsupport::TempFolder scratch;
        Parameters p = NickelFit::parameters(300, 0, 1000);
        testsupport::writeFile(scratch.file("sepdrin35.in"), p.text());
        testsupport::writeFile(scratch.file("data1.dat"), data_);
        testsupport::writeFile(scratch.file("sepdrin35.ou1"), "0\r\n");
        EngineCurve engine(scratch.path());
        return gaussNewton(engine, {300.0, 5.0, 0.0941}, chi2);
    }
    static std::string data_;
};
std::string MethodMinimum::data_;

TEST_F(MethodMinimum, LeastSquaresLandsOnTheGaussNewtonMinimumOfEitherCost)
{
    for (const bool chi2 : {false, true}) {
        const Triple expected = minimum(chi2);
        NickelFit fit(data_, 290.0, chi2 ? "cost = chi2\r\n" : "cost = log\r\n");
        ASSERT_TRUE(sepdrin::runLeastSquares(fit.folder.folder.path())) << fit.folder.read("sepdrin35.out");
        const UncertaintyFile u = fit.uncertainties();
        ASSERT_EQ(u.count, 3);
        const Triple found = valuesOf(u);
        for (int j = 0; j < 3; ++j) {
            ASSERT_TRUE(u.parameters[std::size_t(j)].determined);
            EXPECT_LT(std::abs(found[j] - expected[j]), 0.05 * u.parameters[std::size_t(j)].sigma)
                << (chi2 ? "chi2 " : "log ") << u.parameters[std::size_t(j)].name << " " << found[j] << " "
                << expected[j];
        }
        EXPECT_EQ(fit.folder.status(), "2\r\n");
        const std::string listing = fit.folder.read("sepdrin35.out");
        EXPECT_NE(listing.find(std::string(" Least squares (Levenberg-Marquardt), cost ") + (chi2 ? "chi2" : "log") +
                               ", smearing part, resolution boxes\r\n"),
                  std::string::npos);
        EXPECT_NE(listing.find(" Evaluations used :"), std::string::npos);
        EXPECT_NE(listing.find(" Stopped          : "), std::string::npos);
    }
}

TEST_F(MethodMinimum, EvolutionFindsTheMinimumWhereLeastSquaresFromFortyPerCentOffDoesNot)
{
    const Triple expected = minimum(false);
    // Bounds from 50 % to 150 % of the thickness hold side minima.
    NickelFit off(data_, 420.0, "", 150.0, 450.0);
    ASSERT_TRUE(sepdrin::runLeastSquares(off.folder.folder.path()));
    const UncertaintyFile side = off.uncertainties();
    EXPECT_GT(std::abs(side.parameters.at(0).value - expected[0]), 10.0 * side.parameters[0].sigma)
        << "least squares from 420 A reached " << side.parameters[0].value;

    NickelFit global(data_, 420.0, "population = 20\r\nseed = 3\r\nmax_evaluations = 40000\r\n", 150.0, 450.0);
    ASSERT_TRUE(sepdrin::runEvolution(global.folder.folder.path())) << global.folder.read("sepdrin35.out");
    const UncertaintyFile u = global.uncertainties();
    const Triple found = valuesOf(u);
    for (int j = 0; j < 3; ++j)
        EXPECT_LT(std::abs(found[j] - expected[j]), 0.1 * u.parameters[std::size_t(j)].sigma)
            << u.parameters[std::size_t(j)].name << " " << found[j] << " " << expected[j];
    EXPECT_NE(global.folder.read("sepdrin35.out").find(" Differential evolution (pagmo2 DE, 8 islands), cost log"),
              std::string::npos);
}

}  // namespace
