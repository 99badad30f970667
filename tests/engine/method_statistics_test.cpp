// The two costs of the least squares over many noisy data sets of one nickel film: χ² on R
// gives the true roughness on average, the engine's log cost a roughness biased low, growing
// with the noise. The spread of the fitted values is compared with the σ of "sepdrin35.ou3".
#include "engine/calls/method_calls.h"
#include "engine/fitting/least_squares.h"

#include "fit_fixture.h"
#include "method_fixture.h"
#include "uncertainty_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace enginetest;

struct Bias {
    double roughness = 0;  // mean fitted − true, in units of the mean σ
    double spread = 0;     // standard deviation of the fitted roughness over the mean σ
};

// Fits `sets` data sets of relative noise `relative` on R (σ the true noise) with `cost`.
Bias roughnessBias(double relative, const std::string& cost, int sets)
{
    const std::vector<Point> curve = engineCurve(nickelFilm(), 60, 0.006, 0.0012);
    std::mt19937_64 generator(2024);
    std::normal_distribution<double> normal;
    double sum = 0, sumSquares = 0, sigma = 0;
    for (int set = 0; set < sets; ++set) {
        std::vector<Point> data;
        for (const Point& p : curve) data.push_back({p.x, p.y * (1.0 + relative * normal(generator)), relative * p.y});
        Parameters p = nickelFilm();
        p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
        p.roughness = {0.0, 20.0, 0.5};
        p.layers[0].thicknessMark = p.layers[0].roughnessMark = p.layers[0].nbMark = 1;
        FitFolder f(p, curveFile("TV0100.00 noisy nickel", data));
        testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "cost = " + cost + "\r\nsmearing = part\r\n");
        EXPECT_TRUE(sepdrin::runLeastSquares(f.folder.path()));
        const UncertaintyFile u = readUncertainties(f.read("sepdrin35.ou3"));
        const double roughness = u.parameters.at(1).value - 5.0;
        sum += roughness;
        sumSquares += roughness * roughness;
        sigma += u.parameters[1].sigma;
    }
    sigma /= sets;
    const double mean = sum / sets;
    return {mean / sigma, std::sqrt(sumSquares / sets - mean * mean) / sigma};
}

TEST(CostBias, ChiSquareOnRFitsTheRoughnessWithoutBiasWhereTheLogCostFitsItLow)
{
    const int sets = 120;
    const Bias chi2 = roughnessBias(0.10, "chi2", sets);
    const Bias log = roughnessBias(0.10, "log", sets);
    std::printf("10 %% noise, roughness: chi2 bias %+.3f sigma (spread %.3f sigma), log bias %+.3f sigma (spread %.3f "
                "sigma)\n",
                chi2.roughness, chi2.spread, log.roughness, log.spread);
    // The mean of 120 fits is known to about 0.1 σ.
    EXPECT_LT(std::abs(chi2.roughness), 0.3);
    EXPECT_LT(log.roughness, chi2.roughness - 0.3);
    // σ of the uncertainties describes the spread of the fits.
    EXPECT_NEAR(chi2.spread, 1.0, 0.25);
}

}  // namespace
