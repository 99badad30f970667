// What posterior sampling finds against what the data allow, computed here on the engine's own
// curve: on a film whose posterior is nearly Gaussian, the spread and correlations of the chain
// against the covariance (JᵀJ)⁻¹ of χ²; on a roughness near 0, whose posterior is skewed against
// its bound, the percentiles of the chain against a direct integration of the posterior on a grid.
#include "uncertainty_fixture.h"

#include "engine/calls/method_calls.h"
#include "engine/fitting/posterior_sampling.h"

#include <Eigen/Dense>

#include <cmath>
#include <random>
#include <sstream>

using namespace enginetest;

namespace {

// The engine's curve at the data points and χ² on the data, for any values of the layer table.
class EngineCurve {
public:
    explicit EngineCurve(const std::string& folder) : call_(folder) { call_.prepare(" CURVE"); }

    std::vector<double> curve(const std::vector<sepdrin::LayerLine>& lines)
    {
        call_.lines() = lines;
        call_.refreshAllDensities();
        call_.totalCost();
        return call_.model(1).modelReflectivity();
    }
    double chi2(const std::vector<sepdrin::LayerLine>& lines)
    {
        const std::vector<double> rc = curve(lines);
        const sepdrin::Spectrum& s = call_.spectrum(1);
        double sum = 0.0;
        for (std::size_t i = 0; i < rc.size(); ++i) sum += std::pow((rc[i] - s.scaledR[i]) / s.scaledSigma[i], 2);
        return sum;
    }
    const sepdrin::Spectrum& spectrum() const { return call_.spectrum(1); }
    std::vector<sepdrin::LayerLine> lines() const { return call_.lines(); }

private:
    sepdrin::FitCall call_;
};

// The model curve with Gaussian noise of 10 % of R, that σ given as the points' uncertainty.
std::string noisy(const std::vector<Point>& model, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    std::vector<Point> data;
    for (const Point& p : model) data.push_back({p.x, p.y + 0.1 * p.y * normal(random), 0.1 * p.y});
    return curveFile("TV0100.00 noisy film", data);
}

struct SummaryLine {
    std::string name;
    double median = 0, lower = 0, upper = 0, mean = 0, sd = 0, tau = 0, ess = 0;
};
struct Summary {
    std::vector<SummaryLine> values;
    std::vector<std::vector<double>> correlation;
};

Summary readSummary(const FitFolder& f)
{
    Summary s;
    const std::vector<std::string> lines = linesOf(f.read("sepdrin35.ou4"));
    std::istringstream head(lines.at(0));
    std::size_t walkers = 0, steps = 0, burn = 0, thin = 0, n = 0;
    head >> walkers >> steps >> burn >> thin >> n;
    for (std::size_t j = 0; j < n; ++j) {
        std::istringstream in(lines.at(1 + j));
        SummaryLine v;
        int line = 0;
        in >> line >> v.name >> v.median >> v.lower >> v.upper >> v.mean >> v.sd >> v.tau >> v.ess;
        s.values.push_back(v);
    }
    for (std::size_t j = 0; j < n; ++j) {
        std::istringstream in(lines.at(1 + n + j));
        std::vector<double> row(n);
        for (double& r : row) in >> r;
        s.correlation.push_back(row);
    }
    return s;
}

}  // namespace

TEST(PosteriorStatistics, AGaussianPosteriorHasTheCovarianceOfChi2)
{
    // A 150 Å film (Nb 0.04, roughness 5 Å) on silicon, under the vacuum, 60 points, 10 % noise.
    Parameters p = filmInLineOne();
    p.layers[0].thicknessMark = p.layers[0].roughnessMark = p.layers[0].nbMark = 1;
    p.thickness = {100, 200, 1};
    p.roughness = {0, 20, 1};
    p.nb = {0.0, 0.08, 0.001};
    FitFolder f(p, noisy(modelPoints(p, 60), 17));
    testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "walkers = 24\nsteps = 1500\nburn = 300\nseed = 3\n");
    ASSERT_TRUE(sepdrin::runPosteriorSampling(f.folder.path()));
    const Summary s = readSummary(f);
    ASSERT_EQ(s.values.size(), 3u);

    // J of the residuals (Rc − R)/σ by central differences at the posterior's median.
    EngineCurve engine(f.folder.path());
    std::vector<sepdrin::LayerLine> centre = engine.lines();
    centre[0].thickness = s.values[0].median;
    centre[0].roughness = s.values[1].median;
    centre[0].nb1 = centre[0].nb2 = s.values[2].median;
    const sepdrin::Spectrum& spectrum = engine.spectrum();
    const int n = spectrum.size();
    ASSERT_EQ(n, 60);
    Eigen::MatrixXd J(n, 3);
    const double steps[3] = {0.01, 0.01, 1e-6};
    for (int j = 0; j < 3; ++j) {
        auto moved = [&](double h) {
            std::vector<sepdrin::LayerLine> lines = centre;
            if (j == 0) lines[0].thickness += h;
            if (j == 1) lines[0].roughness += h;
            if (j == 2) lines[0].nb1 = lines[0].nb2 = lines[0].nb1 + h;
            return engine.curve(lines);
        };
        const std::vector<double> up = moved(steps[j]), down = moved(-steps[j]);
        for (int i = 0; i < n; ++i)
            J(i, j) = (up[static_cast<std::size_t>(i)] - down[static_cast<std::size_t>(i)]) / (2 * steps[j]) /
                      spectrum.scaledSigma[static_cast<std::size_t>(i)];
    }
    const Eigen::Matrix3d covariance = (J.transpose() * J).inverse();
    for (int j = 0; j < 3; ++j) {
        const double sigma = std::sqrt(covariance(j, j));
        EXPECT_NEAR(s.values[static_cast<std::size_t>(j)].sd / sigma, 1.0, 0.10) << s.values[static_cast<std::size_t>(j)].name;
        for (int k = 0; k < 3; ++k) {
            const double r = covariance(j, k) / std::sqrt(covariance(j, j) * covariance(k, k));
            EXPECT_NEAR(s.correlation[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)], r, 0.05)
                << j << " " << k;
        }
    }
}

TEST(PosteriorStatistics, ASkewedPosteriorHasThePercentilesOfItsGridIntegral)
{
    // A 150 Å film with a sharp top (roughness 0, its bound) and its thickness.
    Parameters p = filmInLineOne();
    p.layers[0].roughness = 0.0;
    p.layers[0].thicknessMark = p.layers[0].roughnessMark = 1;
    p.thickness = {100, 200, 1};
    p.roughness = {0, 20, 1};
    FitFolder f(p, noisy(modelPoints(p, 60), 29));
    testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "walkers = 16\nsteps = 2000\nburn = 300\nseed = 9\n");
    ASSERT_TRUE(sepdrin::runPosteriorSampling(f.folder.path()));
    const Summary s = readSummary(f);
    ASSERT_EQ(s.values.size(), 2u);

    // exp(−χ²/2) on a grid covering the posterior, the roughness from its bound 0; its
    // marginals by summing the other value out.
    EngineCurve engine(f.folder.path());
    std::vector<sepdrin::LayerLine> lines = engine.lines();
    const int cells = 120;
    const double t0 = s.values[0].median - 7 * s.values[0].sd, t1 = s.values[0].median + 7 * s.values[0].sd;
    const double r0 = 0.0, r1 = s.values[1].upper + 7 * s.values[1].sd;
    std::vector<double> logp(cells * cells);
    double top = -1e300;
    for (int a = 0; a < cells; ++a)
        for (int b = 0; b < cells; ++b) {
            lines[0].thickness = t0 + (a + 0.5) * (t1 - t0) / cells;
            lines[0].roughness = r0 + (b + 0.5) * (r1 - r0) / cells;
            logp[static_cast<std::size_t>(a * cells + b)] = -0.5 * engine.chi2(lines);
            top = std::max(top, logp[static_cast<std::size_t>(a * cells + b)]);
        }
    std::vector<double> thickness(cells, 0.0), roughness(cells, 0.0);
    for (int a = 0; a < cells; ++a)
        for (int b = 0; b < cells; ++b) {
            const double w = std::exp(logp[static_cast<std::size_t>(a * cells + b)] - top);
            thickness[static_cast<std::size_t>(a)] += w;
            roughness[static_cast<std::size_t>(b)] += w;
        }
    // The value below which a fraction q of a marginal lies, linear within a cell.
    auto quantile = [&](const std::vector<double>& marginal, double low, double high, double q) {
        double total = 0.0;
        for (double m : marginal) total += m;
        double below = 0.0;
        for (int c = 0; c < cells; ++c) {
            const double next = below + marginal[static_cast<std::size_t>(c)] / total;
            if (next >= q) return low + (c + (q - below) / (next - below)) * (high - low) / cells;
            below = next;
        }
        return high;
    };
    const double grid[2][2] = {{quantile(thickness, t0, t1, 0.1587), quantile(thickness, t0, t1, 0.8413)},
                               {quantile(roughness, r0, r1, 0.1587), quantile(roughness, r0, r1, 0.8413)}};
    for (std::size_t j = 0; j < 2; ++j) {
        const double width = grid[j][1] - grid[j][0];
        EXPECT_NEAR(s.values[j].lower, grid[j][0], 0.1 * width) << s.values[j].name;
        EXPECT_NEAR(s.values[j].upper, grid[j][1], 0.1 * width) << s.values[j].name;
    }
    // The roughness's posterior is skewed: its median lies nearer its lower percentile.
    const double median = quantile(roughness, r0, r1, 0.5);
    EXPECT_LT(median - grid[1][0], grid[1][1] - median);
}
