// The smearing of the methods past the step search: a full Gaussian of the resolution of the
// fit parameter file, or of each point's own σ of Qz from an ORSO file, against a direct
// numerical convolution of the exact reflectivity of a nickel film, fringe minima included.
#include "engine/methods/fit_methods.h"
#include "engine/model/kernel.h"
#include "engine/model/worker_pool.h"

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

// Each point's own kernel, as the reduction writes it into the ORSO file: a triangle of k that
// rises from 0.985 k to its peak at 0.995 k and falls to 1.045 k (the long tail of a pulse),
// tabulated at 21 abscissae with each cell's probability.
struct TabulatedKernel {
    std::vector<double> k, weight;
};

TabulatedKernel skewedKernel(double k)
{
    const double a = 0.985 * k, b = 0.995 * k, d = 1.045 * k;
    auto density = [&](double x) { return x <= a || x >= d ? 0.0 : x < b ? (x - a) / (b - a) : (d - x) / (d - b); };
    TabulatedKernel kernel;
    const int nodes = 21;
    const double step = (d - a) / (nodes - 1);
    double total = 0.0;
    for (int j = 0; j < nodes; ++j) {
        const double at = a + step * j, from = std::max(a, at - step / 2), to = std::min(d, at + step / 2);
        double mass = 0.0;
        constexpr int n = 400;
        for (int i = 0; i <= n; ++i)
            mass += (i == 0 || i == n ? 1.0 : i % 2 ? 4.0 : 2.0) * density(from + (to - from) * i / n) * (to - from) / (3.0 * n);
        kernel.k.push_back(at);
        kernel.weight.push_back(mass);
        total += mass;
    }
    for (double& w : kernel.weight) w /= total;
    return kernel;
}

// The reflectivity of `film` averaged over the kernel's density (each weight over its cell's
// width, straight between abscissae) by Simpson's rule.
double overKernel(const std::vector<Layer>& film, const TabulatedKernel& t, double& sigma)
{
    std::vector<std::complex<double>> rho;
    std::vector<double> thickness, roughness;
    for (const Layer& l : film) {
        rho.emplace_back(l.nb1, -l.absorption / 3.5999999046325684);
        thickness.push_back(l.thickness);
        roughness.push_back(l.roughness);
    }
    reflectivity::LayerStack stack;
    stack.layers = static_cast<int>(film.size()) - 1;
    stack.density = rho.data();
    stack.thickness = thickness.data();
    stack.roughness = roughness.data();
    auto cell = [&](std::size_t i) {
        return ((i + 1 < t.k.size() ? t.k[i + 1] : t.k[i]) - (i > 0 ? t.k[i - 1] : t.k[i])) / 2.0;
    };
    auto density = [&](double x) {
        std::size_t j = 1;
        while (j + 1 < t.k.size() && x > t.k[j]) ++j;
        const double u = (x - t.k[j - 1]) / (t.k[j] - t.k[j - 1]);
        return t.weight[j - 1] / cell(j - 1) * (1.0 - u) + t.weight[j] / cell(j) * u;
    };
    constexpr int intervals = 4000;
    const double h = (t.k.back() - t.k.front()) / intervals;
    double sum = 0.0, weights = 0.0, first = 0.0, second = 0.0;
    for (int i = 0; i <= intervals; ++i) {
        const double x = t.k.front() + i * h;
        const double w = (i == 0 || i == intervals ? 1.0 : i % 2 ? 4.0 : 2.0) * density(x);
        sum += w * reflectivity::reflectivityAt(stack, x);
        weights += w;
        first += w * x;
        second += w * x * x;
    }
    sigma = std::sqrt(second / weights - (first / weights) * (first / weights));
    return sum / weights;
}

// An ORSO file of `film` measured through each point's skewed kernel, with the kernel's columns
// and, as sQz, the σ of the same kernel.
std::string kernelOrsoFile(const std::vector<Layer>& film, const std::vector<double>& k)
{
    std::string text = "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
                       "# data_source: {experiment: {title: Film}, sample: {name: Ni}}\n"
                       "# columns:\n# - {name: Qz, unit: 1/angstrom}\n# - {name: R}\n# - {error_of: R}\n# - {error_of: Qz}\n";
    for (const char* prefix : {"kernel_Qz_", "kernel_w_"})
        for (int j = 1; j <= 21; ++j) text += "# - {name: " + std::string(prefix) + std::to_string(j) + "}\n";
    for (double point : k) {
        const TabulatedKernel t = skewedKernel(point);
        double sigma = 0.0;
        const double r = overKernel(film, t, sigma);
        char row[128];
        std::snprintf(row, sizeof row, "%.17g %.17g %.17g %.17g", 2 * point, r, 0.01 * r, 2 * sigma);
        text += row;
        for (double x : t.k) {
            std::snprintf(row, sizeof row, " %.17g", 2 * x);
            text += row;
        }
        for (double w : t.weight) {
            std::snprintf(row, sizeof row, " %.17g", w);
            text += row;
        }
        text += "\n";
    }
    return text;
}

// A nickel film of sharp fringes measured through a skewed kernel: fitted with each point's
// kernel (the default when the file holds it, or named) its thickness comes back; fitted with
// the Gaussian of the same σ it is biased.
TEST(Smearing, EachPointsOwnKernelRecoversTheFilmWhereItsGaussianIsBiased)
{
    const std::vector<Layer> truth{{0, 0, 0.0941, 0.0941, 0, 0, 0, 800.0, 0, 3.0}, {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 2.0}};
    std::vector<double> k;
    for (int i = 0; i < 120; ++i) k.push_back(0.012 + 0.0004 * i);
    const std::string file = kernelOrsoFile(truth, k);
    auto fitted = [&](const std::string& settings, std::string* listing = nullptr, std::string* files = nullptr) {
        Parameters p = constantResolution();
        p.names[0] = "film.ort";
        p.layers = truth;
        p.layers[0].thickness = 790.0;
        p.layers[0].thicknessMark = 1;
        FitFolder f(p, "");
        testsupport::writeFile(f.folder.file("film.ort"), file);
        testsupport::writeFile(f.folder.file("sepdrin35.cfg"), settings);
        EXPECT_TRUE(sepdrin::runLeastSquares(f.folder.path())) << f.read("sepdrin35.out");
        if (listing) *listing = f.read("sepdrin35.out");
        if (files) *files = f.read("sepdrin35.ou2") + f.read("calc1.dat");
        return readResult(f).rows.at(0).thickness;
    };
    std::string listing;
    std::string files;
    const double byDefault = fitted("", &listing, &files);
    EXPECT_NE(listing.find(" Smearing: each point's resolution kernel of data file : film.ort\r\n"), std::string::npos)
        << listing;
    EXPECT_NEAR(byDefault, 800.0, 0.2);
    EXPECT_EQ(fitted("smearing = kernel\r\n"), byDefault);
    // The same bits on one, three and eight threads, and when fitted again.
    for (int threads : {1, 3, 8, 8}) {
        reflectivity::setEvaluationThreads(threads);
        std::string again;
        fitted("", nullptr, &again);
        EXPECT_EQ(again, files) << threads << " threads";
    }
    reflectivity::setEvaluationThreads(0);
    const double gaussian = fitted("resolution = file\r\n");
    EXPECT_GT(std::abs(gaussian - 800.0), 2.0) << gaussian;
    std::printf("800 A nickel through a skewed kernel: %.3f A with the kernel, %.3f A with its Gaussian\n", byDefault,
                gaussian);
}

// smearing = kernel on a data file without kernels stops the call, naming the file.
TEST(Smearing, TheKernelFromAFileWithoutItStopsNamingTheFile)
{
    std::vector<Point> points;
    for (double k : ks()) points.push_back({k, exactReflectivity(k), 0.1 * exactReflectivity(k)});
    FitFolder f(constantResolution(), curveFile("TV0100.00 nickel", points));
    testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "smearing = kernel\r\n");
    EXPECT_FALSE(sepdrin::runLeastSquares(f.folder.path()));
    EXPECT_EQ(f.listing().back(), " No resolution kernel for every point of data file : data1.dat");
    EXPECT_EQ(f.status(), "0\r\n");
}

}  // namespace
