// The smearing of the methods past the step search: the exact Gaussian of the resolution of the
// fit parameter file, or of each point's own σ of Qz from an ORSO file, against a direct
// numerical convolution of the exact reflectivity of a nickel film, fringe minima included.
#include "engine/calls/fit_call.h"
#include "engine/calls/method_end.h"
#include "engine/fitting/residuals.h"
#include "engine/methods/fit_methods.h"
#include "engine/model/gaussian_smearing.h"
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

double exactReflectivity(double k, const std::vector<Layer>& film = kFilm)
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
    return reflectivity::reflectivityAt(stack, std::abs(k));
}

// ∫R(k')·exp(−(k'−k)²/2σ²)dk' / ∫exp(−(k'−k)²/2σ²)dk' by Simpson's rule over ±6 σ.
double convolved(double k, double sigma, const std::vector<Layer>& film = kFilm)
{
    const int intervals = 2400;
    const double h = 12.0 * sigma / intervals;
    double sum = 0.0, weights = 0.0;
    for (int i = 0; i <= intervals; ++i) {
        const double x = -6.0 * sigma + i * h;
        const double w = (i == 0 || i == intervals ? 1.0 : i % 2 ? 4.0 : 2.0) * std::exp(-x * x / (2 * sigma * sigma));
        sum += w * exactReflectivity(k + x, film);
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
    testsupport::writeFile(window.folder.file("sepdrin35.cfg"), "smearing = part\r\n");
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
    EXPECT_NE(listing.find(" Smearing used    : each point's resolution kernel (data file), from one fine grid a data set\r\n"),
              std::string::npos)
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

// The film's folder, its call prepared as a method prepares it, at points `k` of data file σ
// `sQz` (an ORSO file) or, without, at the constant 5 % dQ/Q of the boxes.
struct PreparedFilm {
    FitFolder folder;
    std::unique_ptr<sepdrin::FitCall> call;
    PreparedFilm(const std::vector<double>& k, const std::vector<double>& sQz, const std::vector<Layer>& film = kFilm)
        : folder(filmParameters(sQz, film), "")
    {
        if (sQz.empty()) {
            std::vector<Point> points;
            for (double x : k) points.push_back({x, exactReflectivity(x), 0.1 * exactReflectivity(x)});
            testsupport::writeFile(folder.folder.file("data1.dat"), curveFile("TV0100.00 nickel", points));
        } else {
            testsupport::writeFile(folder.folder.file("film.ort"), orsoFile(k, sQz));
        }
        call = std::make_unique<sepdrin::FitCall>(folder.folder.path());
        sepdrin::MethodSettings settings;
        if (!sQz.empty()) settings.resolution = sepdrin::ResolutionSource::File;
        prepareMethodCall(*call, settings, " CURVE");
    }
    static Parameters filmParameters(const std::vector<double>& sQz, const std::vector<Layer>& film)
    {
        Parameters p = constantResolution();
        p.layers = film;
        if (!sQz.empty()) p.names[0] = "film.ort";
        return p;
    }
};

// The options of a method's settings file that holds `text`.
sepdrin::ResidualOptions optionsOf(const std::string& text)
{
    return sepdrin::fitResidualOptions(sepdrin::parseMethodSettings(text, sepdrin::FitMethod::LeastSquares));
}

// The largest relative difference of `curve` from the direct convolution of `film` at `sigma`.
double largestApart(const std::vector<double>& curve, const std::vector<double>& k, const std::vector<double>& sigma,
                    const std::vector<Layer>& film = kFilm)
{
    EXPECT_EQ(curve.size(), k.size());
    double largest = 0.0;
    for (std::size_t i = 0; i < k.size() && i < curve.size(); ++i) {
        const double direct = sigma[i] > 0.0 ? convolved(k[i], sigma[i], film) : exactReflectivity(k[i], film);
        largest = std::max(largest, std::abs(curve[i] / direct - 1.0));
    }
    return largest;
}

constexpr double kSigmaPerFullWidth = 0.42466090014400953;  // 1/(2√(2 ln 2))

// The methods' default smearing is the exact Gaussian: every point within 1e-4 of the direct
// convolution, at the boxes' 5 % dQ/Q, and at σ of the data file that vary by a factor of 5 along
// the curve, where points of σ 0 are the reflectivity at their own k.
TEST(Smearing, TheDefaultIsTheExactGaussianAtEveryPoint)
{
    const std::vector<double> k = ks();
    std::vector<double> varying;
    for (std::size_t i = 0; i < k.size(); ++i)
        varying.push_back(i % 17 == 5 ? 0.0 : 2 * k[i] * (0.01 + 0.04 * double(i) / double(k.size() - 1)));
    const struct {
        const char* what;
        std::vector<double> sQz;  // empty: the boxes
        const char* settings;
    } cases[] = {{"boxes, the default", {}, ""},
                 {"boxes, smearing = gaussian", {}, "smearing = gaussian\n"},
                 {"data file, the default", varying, "resolution = file\n"},
                 {"data file, smearing = part", varying, "resolution = file\nsmearing = part\n"}};
    for (const auto& c : cases) {
        PreparedFilm film(k, c.sQz);
        sepdrin::Residuals residuals(*film.call, optionsOf(c.settings));
        std::vector<double> t, costs, sigma;
        ASSERT_TRUE(residuals.at(sepdrin::currentValues(*film.call), false, t, costs)) << c.what;
        for (std::size_t i = 0; i < k.size(); ++i)
            sigma.push_back(c.sQz.empty() ? 0.05 * k[i] * kSigmaPerFullWidth : c.sQz[i] / 2.0);
        EXPECT_LT(largestApart(residuals.curve(1), k, sigma), 1e-4) << c.what;
    }
    // smearing = part is the step search's curve, to the bit.
    PreparedFilm film(k, {});
    sepdrin::Residuals window(*film.call, optionsOf("smearing = part\n"));
    std::vector<double> t, costs;
    ASSERT_TRUE(window.at(sepdrin::currentValues(*film.call), false, t, costs));
    film.call->totalCost();
    EXPECT_EQ(window.curve(1), film.call->model(1).modelReflectivity());
}

// Values that move what the shared grid was made for: the substrate's critical edge (a true
// corner of the curve), the film's, its thickness, a fitted resolution within the grid's reach
// and past it. Each curve is within 1e-4 of the convolution of the values' own stack and σ, and
// the same bits as a fresh evaluation at those values alone, after any other.
TEST(Smearing, ValuesThatMoveTheStackOrTheResolutionKeepTheCurveExact)
{
    // Silicon 500 Å on nickel, from below nickel's critical edge: its corner inside the curve.
    const std::vector<Layer> layers{{0, 0, 0.0207, 0.0207, 0, 0, 0, 500.0, 0, 4.0},
                                    {0, 0, 0.0941, 0.0941, 0, 0, 0, 0.0, 0, 2.0}};
    std::vector<double> k;
    for (int i = 0; i < 100; ++i) k.push_back(0.002 + 0.0005 * i);
    PreparedFilm film(k, {}, layers);
    const sepdrin::Values base = sepdrin::currentValues(*film.call);
    const struct {
        const char* what;
        double substrateNb, filmNb, thickness, spread;  // factors
    } cases[] = {{"as made", 1, 1, 1, 1},           {"substrate's Nb +3 %", 1.03, 1, 1, 1},
                 {"substrate's Nb -0.1 %", 0.999, 1, 1, 1}, {"film's Nb +2 %", 1, 1.02, 1, 1},
                 {"thickness +5 %", 1, 1, 1.05, 1},  {"resolution +5 %", 1, 1, 1, 1.05},
                 {"resolution +40 %", 1, 1, 1, 1.4}, {"all at once", 1.01, 0.99, 0.97, 0.9}};
    sepdrin::Residuals running(*film.call, optionsOf(""));
    std::vector<double> t, costs;
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            sepdrin::Values v = base;
            v.lines[1].nb1 = v.lines[1].nb2 = base.lines[1].nb1 * c.substrateNb;
            v.lines[0].nb1 = v.lines[0].nb2 = base.lines[0].nb1 * c.filmNb;
            v.lines[0].thickness = base.lines[0].thickness * c.thickness;
            v.fullAngularSpread = base.fullAngularSpread * c.spread;
            ASSERT_TRUE(running.at(v, false, t, costs)) << c.what;
            std::vector<Layer> moved = layers;
            moved[1].nb1 *= c.substrateNb;
            moved[0].nb1 *= c.filmNb;
            moved[0].thickness *= c.thickness;
            if (pass == 0) {
                std::vector<double> sigma;
                for (double x : k) sigma.push_back(0.05 * c.spread * x * kSigmaPerFullWidth);
                EXPECT_LT(largestApart(running.curve(1), k, sigma, moved), 1e-4) << c.what;
            }
            sepdrin::Residuals fresh(*film.call, optionsOf(""));
            std::vector<double> alone;
            ASSERT_TRUE(fresh.at(v, false, alone, costs)) << c.what;
            EXPECT_EQ(t, alone) << c.what << ", pass " << pass;
        }
    }
}

// Many values side by side on the workers: the same bits at 1, 3 and 8 threads and twice, with
// the resolution and the substrate's Nb moved at some.
TEST(Smearing, TheExactGaussianIsTheSameBitsOnAnyNumberOfThreads)
{
    std::vector<double> k;
    for (int i = 0; i < 90; ++i) k.push_back(0.004 + 0.0005 * i);
    PreparedFilm film(k, {});
    const sepdrin::Values base = sepdrin::currentValues(*film.call);
    std::vector<sepdrin::Values> values;
    for (int i = 0; i < 24; ++i) {
        sepdrin::Values v = base;
        v.lines[0].thickness += 0.5 * i;
        if (i % 3 == 1) v.fullAngularSpread *= 1.0 + 0.02 * i;
        if (i % 4 == 2) v.lines[1].nb1 = v.lines[1].nb2 = base.lines[1].nb1 * (1.0 + 0.001 * i);
        values.push_back(v);
    }
    std::vector<std::vector<double>> first;
    for (int threads : {1, 3, 8, 1, 3, 8}) {
        reflectivity::setEvaluationThreads(threads);
        sepdrin::ResidualSet set(*film.call, optionsOf(""));
        std::vector<std::vector<double>> t;
        std::vector<char> ok;
        set.atEach(values, t, ok);
        for (char one : ok) ASSERT_TRUE(one) << threads << " threads";
        if (first.empty()) first = t;
        EXPECT_EQ(t, first) << threads << " threads";
    }
    reflectivity::setEvaluationThreads(0);
}

}  // namespace

// A fit's steps that move the film's critical edge (its Nb) and its thickness past what the grid
// of the start serves. Steps that round alike take one grid; each curve is within 1e-4 of the
// convolution of its own stack; every residual is the same bits as a fresh evaluation at those
// values alone, whatever ran before, and side by side on 1, 3 and 8 threads, twice. With the film
// mixed with the backing medium, the grid of the start is the one made for the mixed film.
TEST(Smearing, StepsOfAFitPastTheStartsGridShareOneGridWhateverRanBefore)
{
    std::vector<double> k;
    for (int i = 0; i < 100; ++i) k.push_back(0.004 + 0.0005 * i);
    const double mixed = 0.7 * kFilm[0].nb1 + 0.3 * kFilm[1].nb1;  // 30 % of the silicon under it
    const struct {
        const char* what;
        const char* additions;
        double filmNb;  // the Nb the curve is made of at factor 1
    } setups[] = {{"nickel", "", kFilm[0].nb1}, {"nickel with 30 % silicon", "solvent = 1 0.3\n", mixed}};
    const struct {
        double nb, thickness;  // factors of the start's
        int step;              // the steps of one number take one grid
    } values[] = {{1.0, 1.0, 0},         {1.06, 1.0, 1},     {1.06 * (1 + 1e-4), 1.0, 1}, {1.06, 1.0002, 1},
                  {0.93, 1.0, 2},        {0.93, 0.99, 2},    {1.06, 1.0, 1},              {1.0, 1.0 + 1e-4, 0}};
    for (const auto& setup : setups) {
        FitFolder folder(PreparedFilm::filmParameters({}, kFilm), "");
        std::vector<Point> points;
        for (double x : k) points.push_back({x, exactReflectivity(x), 0.1 * exactReflectivity(x)});
        testsupport::writeFile(folder.folder.file("data1.dat"), curveFile("TV0100.00 nickel", points));
        if (*setup.additions) testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), setup.additions);
        sepdrin::FitCall call(folder.folder.path());
        prepareMethodCall(call, sepdrin::MethodSettings{}, " CURVE");
        const sepdrin::Values base = sepdrin::currentValues(call);
        std::vector<sepdrin::Values> all;
        for (const auto& c : values) {
            sepdrin::Values v = base;
            v.lines[0].nb1 = v.lines[0].nb2 = base.lines[0].nb1 * c.nb;
            v.lines[0].thickness = base.lines[0].thickness * c.thickness;
            all.push_back(v);
        }
        sepdrin::Residuals running(call, optionsOf(""));
        std::vector<std::vector<double>> alone, nodes(3);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const std::string what = std::string(setup.what) + ", values " + std::to_string(i);
            std::vector<double> t, costs;
            ASSERT_TRUE(running.at(all[i], false, t, costs)) << what;
            std::vector<double>& grid = nodes[static_cast<std::size_t>(values[i].step)];
            if (grid.empty()) grid = running.fineNodes(1);
            EXPECT_EQ(running.fineNodes(1), grid) << what;
            if (i == 1 || i == 4) {
                // The film's own stack: its Nb (mixed, as the components give it, scaled alike:
                // the silicon's share holds still) and thickness.
                std::vector<Layer> moved = kFilm;
                moved[0].nb1 = setup.filmNb + (values[i].nb - 1.0) * (*setup.additions ? 0.7 : 1.0) * kFilm[0].nb1;
                moved[0].thickness *= values[i].thickness;
                std::vector<double> sigma;
                for (double x : k) sigma.push_back(0.05 * x * kSigmaPerFullWidth);
                EXPECT_LT(largestApart(running.curve(1), k, sigma, moved), 1e-4) << what;
            }
            sepdrin::Residuals fresh(call, optionsOf(""));
            std::vector<double> own;
            ASSERT_TRUE(fresh.at(all[i], false, own, costs)) << what;
            EXPECT_EQ(t, own) << what;
            alone.push_back(own);
        }
        // The start's grid is made for the start's own stack, mixed: the grid that exactly
        // serves it, as the film typed with the mixed Nb would have.
        std::vector<sepdrin::LayerLine> lines;
        ASSERT_TRUE(sepdrin::componentLines(call, base, lines));
        sepdrin::SpectrumModel model;
        model.setAllDensities(lines, 1);
        std::vector<double> thickness, sigma;
        const sepdrin::Spectrum& spectrum = call.spectrum(1);
        for (std::size_t i = 0; i < spectrum.k.size(); ++i)
            sigma.push_back(sepdrin::halfWidth(call.resolution(), spectrum.k[i], spectrum.lambda[i]) *
                            sepdrin::kSigmaPerHalfWidth);
        reflectivity::GaussianSmearing own;
        own.build(spectrum.k.data(), sigma.data(), sigma.size(), sepdrin::smearingDesignOf(model, lines, thickness));
        EXPECT_EQ(nodes[0], own.nodes()) << setup.what;
        for (int threads : {1, 3, 8, 1, 3, 8}) {
            reflectivity::setEvaluationThreads(threads);
            sepdrin::ResidualSet set(call, optionsOf(""));
            std::vector<std::vector<double>> t;
            std::vector<char> ok;
            set.atEach(all, t, ok);
            for (char one : ok) ASSERT_TRUE(one) << setup.what << ", " << threads << " threads";
            EXPECT_EQ(t, alone) << setup.what << ", " << threads << " threads";
        }
        reflectivity::setEvaluationThreads(0);
    }
}
