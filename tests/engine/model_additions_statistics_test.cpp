// The background of the model additions over many noisy data sets: with cost = chi2 the fitted
// roughness of a nickel film over a background of 4E-7 shows no bias, the background fitted too.
#include "engine/calls/method_end.h"
#include "engine/model/worker_pool.h"

#include "fit_fixture.h"
#include "method_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace enginetest;

TEST(BackgroundStatistics, RoughnessOverABackgroundIsFittedWithoutBias)
{
    constexpr int kSets = 200;
    constexpr double kBackground = 4e-7, kNoise = 0.05, kRoughness = 5.0;
    // Evaluations run on one thread for the whole loop, and the count is set back to 0 once the
    // fits are done.
    reflectivity::setEvaluationThreads(1);
    std::vector<Point> curve = engineCurve(nickelFilm(), 50, 0.006, 0.003);
    // The background is added before the noise, so each point's 5 % noise and its σ scale with the
    // reflectivity plus the background.
    for (Point& p : curve) p.y += kBackground;
    Parameters p = nickelFilm();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.roughness = {0.0, 20.0, 0.5};
    // Thickness, roughness and Nb are marked, and the background makes a fourth fitted value,
    // which is why four uncertainties are expected and the roughness is index 1.
    p.layers[0].thicknessMark = p.layers[0].roughnessMark = p.layers[0].nbMark = 1;
    std::mt19937_64 generator(60);
    std::normal_distribution<double> normal;
    sepdrin::MethodSettings settings;
    settings.cost = sepdrin::CostKind::Chi2;
    settings.smearing = sepdrin::Smearing::Part;  // the data are the engine's curve, smeared by its window
    settings.maxEvaluations = 2000;
    double sum = 0, sigma = 0;
    int fitted = 0;
    for (int set = 0; set < kSets; ++set) {
        std::vector<Point> data;
        for (const Point& q : curve) data.push_back({q.x, q.y * (1.0 + kNoise * normal(generator)), kNoise * q.y});
        FitFolder f(p, curveFile("TV0100.00 noisy nickel", data));
        // The background starts at 1e-7, below the true 4e-7, and may move between 0 and 1e-5.
        testsupport::writeFile(f.folder.file("sepdrin35.mdl"), "background = 1e-7 0 1e-5\n");
        // The parameters are read first, then the additions, then the data are prepared; the least
        // squares starts from the values read.
        sepdrin::FitCall call(f.folder.path());
        call.readParameters();
        sepdrin::readAdditions(call, settings);
        call.prepareData(" statistics");
        const sepdrin::LeastSquaresResult r =
            sepdrin::leastSquaresFrom(call, call, settings, sepdrin::currentValues(call), settings.maxEvaluations, false);
        ASSERT_TRUE(r.ok) << set;
        sepdrin::ResidualOptions plain = sepdrin::fitResidualOptions(settings);
        plain.fitTerms = false;
        const sepdrin::Uncertainties u = sepdrin::computeUncertainties(call, r.values, plain);
        ASSERT_EQ(u.parameters.size(), 4u);
        const sepdrin::ParameterUncertainty& roughness = u.parameters[1];

        // Fits with an undetermined roughness or one on a bound are left out, but at least 180 of
        // the 200 must count.
        if (!roughness.determined || roughness.onBound) continue;
        sum += roughness.value - kRoughness;
        sigma += roughness.sigma;
        ++fitted;
    }
    reflectivity::setEvaluationThreads(0);
    ASSERT_GE(fitted, kSets * 9 / 10);
    // This is the mean deviation over the mean σ: a deviation sum of 12 Å and a σ sum of 400 Å
    // over 200 fits give 0.06 / 2 = 0.03 σ.
    const double bias = sum / fitted / (sigma / fitted);
    std::printf("roughness over a background, chi2: bias %+.4f sigma over %d fits\n", bias, fitted);
    EXPECT_LT(std::abs(bias), 0.1);
}

}  // namespace
