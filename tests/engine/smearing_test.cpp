// The smearing of the methods past the step search: a full Gaussian of the resolution of the
// fit parameter file, or of each point's own σ of Qz from an ORSO file, against a direct
// numerical convolution of the exact reflectivity of a nickel film, fringe minima included.
#include "engine/methods/fit_methods.h"
#include "engine/model/kernel.h"

#include "fit_fixture.h"
#include "method_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>

namespace {

using namespace enginetest;

// Nickel 500 Å (roughness 4 Å) on silicon (roughness 2 Å), under the vacuum.
const std::vector<Layer> kFilm{{0, 0, 0.0941, 0.0941, 0, 0, 0, 500.0, 0, 4.0}, {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 2.0}};

double exactReflectivity(double k)
{
    std::vector<std::complex<double>> rho;
    std::vector<double> thickness, roughness;
    for (const Layer& l : kFilm) {
        rho.emplace_back(l.nb1, -l.absorption / 3.5999999046325684);
        thickness.push_back(l.thickness);
        roughness.push_back(l.roughness);
    }
    reflectivity::LayerStack stack;
    stack.layers = static_cast<int>(kFilm.size()) - 1;
    stack.density = rho.data();
    stack.thickness = thickness.data();
    stack.roughness = roughness.data();
    return reflectivity::reflectivityAt(stack, std::abs(k));
}

// ∫R(k')·exp(−(k'−k)²/2σ²)dk' / ∫exp(−(k'−k)²/2σ²)dk' by Simpson's rule over ±6 σ.
double convolved(double k, double sigma)
{
    const int intervals = 2400;
    const double h = 12.0 * sigma / intervals;
    double sum = 0.0, weights = 0.0;
    for (int i = 0; i <= intervals; ++i) {
        const double x = -6.0 * sigma + i * h;
        const double w = (i == 0 || i == intervals ? 1.0 : i % 2 ? 4.0 : 2.0) * std::exp(-x * x / (2 * sigma * sigma));
        sum += w * exactReflectivity(k + x);
        weights += w;
    }
    return sum / weights;
}

std::vector<double> ks()
{
    std::vector<double> k;
    for (int i = 0; i < 120; ++i) k.push_back(0.008 + 0.0004 * i);
    return k;
}

std::vector<double> calculated(const FitFolder& f)
{
    std::vector<double> r;
    const std::vector<std::string> rows = linesOf(f.read("calc1.dat"));
    for (std::size_t i = 1; i < rows.size(); ++i) r.push_back(std::stod(rows[i].substr(11, 10)));
    return r;
}

// The largest relative difference from the convolution, and that at the deepest fringe minimum
// of the convolution inside the range.
struct Agreement {
    double largest = 0, atMinimum = -1;
};
Agreement agreement(const std::vector<double>& curve, const std::function<double(std::size_t)>& sigma)
{
    const std::vector<double> k = ks();
    std::vector<double> direct;
    for (std::size_t i = 0; i < k.size(); ++i) direct.push_back(convolved(k[i], sigma(i)));
    Agreement a;
    EXPECT_EQ(curve.size(), k.size());
    double deepest = HUGE_VAL;
    for (std::size_t i = 0; i < k.size() && i < curve.size(); ++i) {
        const double difference = std::abs(curve[i] / direct[i] - 1.0);
        a.largest = std::max(a.largest, difference);
        const bool minimum = i > 0 && i + 1 < k.size() && direct[i] < direct[i - 1] && direct[i] < direct[i + 1] &&
                             k[i] > 0.03;
        if (minimum && direct[i] / direct[i - 1] < deepest) {
            deepest = direct[i] / direct[i - 1];
            a.atMinimum = difference;
        }
    }
    return a;
}

// A call that computes the curve of the film at the points, nothing fitted.
Parameters constantResolution()
{
    Parameters p;
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.fixedAngle = 1;
    p.constantDl = 1;
    p.angularSpreadAngle = 0.05;  // the full width over k: 5 % dQ/Q
    p.layers = kFilm;
    return p;
}

TEST(Smearing, AFullGaussianAtFivePerCentAgreesWithTheConvolutionAtEveryPointWhereTheWindowDoesNot)
{
    std::vector<Point> points;
    for (double k : ks()) points.push_back({k, exactReflectivity(k), 0.1 * exactReflectivity(k)});
    const std::string data = curveFile("TV0100.00 nickel", points);
    auto sigma = [](std::size_t i) { return 0.05 * ks()[i] / (2.0 * std::sqrt(2.0 * std::log(2.0))); };

    FitFolder gaussian(constantResolution(), data);
    testsupport::writeFile(gaussian.folder.file("sepdrin35.cfg"), "smearing = gaussian\r\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(gaussian.folder.path())) << gaussian.read("sepdrin35.out");
    const Agreement g = agreement(calculated(gaussian), sigma);
    EXPECT_LT(g.largest, 0.005);
    ASSERT_GE(g.atMinimum, 0.0) << "no fringe minimum in the range";
    EXPECT_LT(g.atMinimum, 0.005);

    // The engine's window, on the same call, does not: the test tells them apart.
    FitFolder window(constantResolution(), data);
    ASSERT_TRUE(sepdrin::runLeastSquares(window.folder.path()));
    EXPECT_GT(agreement(calculated(window), sigma).largest, 0.02);
}

std::string orsoFile(const std::vector<double>& k, const std::vector<double>& sQz)
{
    std::string text = "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
                       "# data_source: {experiment: {title: Film}, sample: {name: Ni}}\n"
                       "# columns: [{name: Qz, unit: 1/angstrom}, {name: R}, {error_of: R}, {error_of: Qz}]\n";
    for (std::size_t i = 0; i < k.size(); ++i) {
        char row[160];
        const double r = exactReflectivity(k[i]);
        std::snprintf(row, sizeof row, "%.12g %.12g %.12g %.12g\n", 2 * k[i], r, 0.1 * r, sQz[i]);
        text += row;
    }
    return text;
}

TEST(Smearing, TheFilesOwnResolutionGivesEachPointItsGaussian)
{
    const std::vector<double> k = ks();
    std::vector<double> sQz;
    // σ of Qz from 1 % to 4 % of Qz across the curve, as no setting of the boxes gives.
    for (std::size_t i = 0; i < k.size(); ++i) sQz.push_back(2 * k[i] * (0.01 + 0.03 * double(i) / double(k.size())));
    Parameters p = constantResolution();
    p.names[0] = "film.ort";
    FitFolder f(p, "");
    testsupport::writeFile(f.folder.file("film.ort"), orsoFile(k, sQz));
    testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "resolution = file\r\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(f.folder.path())) << f.read("sepdrin35.out");
    const Agreement a = agreement(calculated(f), [&](std::size_t i) { return sQz[i] / 2.0; });
    EXPECT_LT(a.largest, 0.005);
    ASSERT_GE(a.atMinimum, 0.0);
    EXPECT_LT(a.atMinimum, 0.005);
}

TEST(Smearing, TheFilesOwnResolutionFromAFileWithoutItStopsNamingTheFile)
{
    std::vector<Point> points;
    for (double k : ks()) points.push_back({k, exactReflectivity(k), 0.1 * exactReflectivity(k)});
    FitFolder f(constantResolution(), curveFile("TV0100.00 nickel", points));
    testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "resolution = file\r\n");
    EXPECT_FALSE(sepdrin::runLeastSquares(f.folder.path()));
    EXPECT_EQ(f.listing().back(), " No resolution sQz for every point of data file : data1.dat");
    EXPECT_EQ(f.status(), "0\r\n");
}

}  // namespace
