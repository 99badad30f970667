// The least squares where the minimum holds values on their bounds: a polymer film on an oxide
// the data cannot resolve, whose thickness and roughness end on their min. From 20 starts every
// fit must reach the cost of a minimisation the test makes itself (a projected Gauss–Newton that
// holds a value on its bound while the gradient pushes it out, then a coordinate search), say
// which values end on a bound, count its evaluations, and give the same bits at any thread count.
#include "engine/calls/method_calls.h"
#include "engine/calls/method_end.h"
#include "engine/model/worker_pool.h"

#include "fit_fixture.h"
#include "oxide_film_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace enginetest;

// The cost Σt² of the least squares' residuals at fitted values x.
class CostAt {
public:
    CostAt(const sepdrin::FitCall& call, const sepdrin::MethodSettings& settings, const sepdrin::FittedVector& vector)
        : vector_(vector), residuals_(call, sepdrin::fitResidualOptions(settings))
    {
    }
    std::vector<double> residuals(const std::vector<double>& x)
    {
        std::vector<double> t, costs;
        if (!residuals_.at(vector_.valuesAt(x.data()), false, t, costs)) t.assign(t.size(), HUGE_VAL);
        return t;
    }
    double operator()(const std::vector<double>& x)
    {
        double sum = 0.0;
        for (double r : residuals(x)) sum += r * r;
        return sum;
    }

private:
    const sepdrin::FittedVector& vector_;
    sepdrin::Residuals residuals_;
};

// Solves the symmetric system A d = b by elimination with partial pivoting.
std::vector<double> solve(std::vector<std::vector<double>> A, std::vector<double> b)
{
    const std::size_t n = b.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::abs(A[r][c]) > std::abs(A[pivot][c])) pivot = r;
        std::swap(A[c], A[pivot]);
        std::swap(b[c], b[pivot]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = A[r][c] / A[c][c];
            for (std::size_t k = c; k < n; ++k) A[r][k] -= f * A[c][k];
            b[r] -= f * b[c];
        }
    }
    std::vector<double> d(n);
    for (std::size_t r = n; r-- > 0;) {
        double s = b[r];
        for (std::size_t k = r + 1; k < n; ++k) s -= A[r][k] * d[k];
        d[r] = s / A[r][r];
    }
    return d;
}

// The reference minimum from x: damped Gauss–Newton steps on the values not held, each step cut
// back into the bounds, a value held while it sits on a bound its gradient pushes it beyond; then
// a coordinate search in steps from 1E-2 down to 1E-7 of each value's range, until no step lowers
// the cost.
std::vector<double> referenceMinimum(CostAt& cost, const sepdrin::FittedVector& vector, std::vector<double> x)
{
    const std::size_t p = x.size();
    std::vector<double> low = vector.low, high = vector.high, scale(p);
    for (std::size_t j = 0; j < p; ++j) scale[j] = std::isfinite(high[j]) ? high[j] - low[j] : std::abs(x[j]);
    double f = cost(x), damping = 1e-3;
    for (int iteration = 0; iteration < 400 && damping < 1e12; ++iteration) {
        const std::vector<double> r = cost.residuals(x);
        std::vector<std::vector<double>> J(p);
        for (std::size_t j = 0; j < p; ++j) {
            const double h = 1e-6 * scale[j];
            std::vector<double> up = x, down = x;
            up[j] = std::min(x[j] + h, high[j]);
            down[j] = std::max(x[j] - h, low[j]);
            const std::vector<double> a = cost.residuals(up), b = cost.residuals(down);
            for (std::size_t i = 0; i < r.size(); ++i) J[j].push_back((a[i] - b[i]) / (up[j] - down[j]));
        }
        std::vector<double> g(p, 0.0);
        for (std::size_t j = 0; j < p; ++j)
            for (std::size_t i = 0; i < r.size(); ++i) g[j] += J[j][i] * r[i];
        std::vector<std::size_t> free;
        for (std::size_t j = 0; j < p; ++j)
            if (!((x[j] <= low[j] && g[j] > 0.0) || (x[j] >= high[j] && g[j] < 0.0))) free.push_back(j);
        bool moved = false;
        while (!moved && damping < 1e12) {
            std::vector<std::vector<double>> A(free.size(), std::vector<double>(free.size(), 0.0));
            std::vector<double> b(free.size());
            for (std::size_t a = 0; a < free.size(); ++a) {
                b[a] = -g[free[a]];
                for (std::size_t c = 0; c < free.size(); ++c)
                    for (std::size_t i = 0; i < r.size(); ++i) A[a][c] += J[free[a]][i] * J[free[c]][i];
                A[a][a] *= 1.0 + damping;
            }
            const std::vector<double> d = solve(A, b);
            std::vector<double> next = x;
            for (std::size_t a = 0; a < free.size(); ++a)
                next[free[a]] = std::clamp(x[free[a]] + d[a], low[free[a]], high[free[a]]);
            const double fn = cost(next);
            if (fn < f) {
                moved = f - fn > 1e-13 * f;
                x = next;
                f = fn;
                damping = std::max(damping / 4.0, 1e-9);
                if (!moved) damping = 1e12;
            } else {
                damping *= 4.0;
            }
        }
    }
    for (double step = 1e-2; step >= 1e-7; step /= 4.0) {
        for (bool lowered = true; lowered;) {
            lowered = false;
            for (std::size_t j = 0; j < p; ++j)
                for (double sign : {1.0, -1.0}) {
                    std::vector<double> next = x;
                    next[j] = std::clamp(x[j] + sign * step * scale[j], low[j], high[j]);
                    const double fn = cost(next);
                    if (fn < f) {
                        x = next;
                        f = fn;
                        lowered = true;
                    }
                }
        }
    }
    return x;
}

class BoundedMinimum : public testing::Test {
protected:
    static void SetUpTestSuite() { data_ = new std::string(oxideFilmData()); }
    static void TearDownTestSuite()
    {
        delete data_;
        data_ = nullptr;
    }
    static std::string* data_;
};
std::string* BoundedMinimum::data_ = nullptr;

TEST_F(BoundedMinimum, EveryStartReachesTheReferenceMinimumWithTheOxideOnItsBounds)
{
    const OxideFilmFit fit(*data_);
    const auto call = fit.call();
    const sepdrin::FittedVector vector(*call, sepdrin::currentValues(*call));
    ASSERT_EQ(vector.size(), 6u);
    CostAt cost(*call, fit.settings, vector);
    // The reference: the lowest of the minima from the values the data were made with and from
    // the middle of the oxide's ranges.
    std::vector<double> reference;
    double best = HUGE_VAL;
    for (const Parameters& from : {oxideFilm(9.0, 3.0), oxideFilm(12.0, 5.5)}) {
        std::vector<double> x;
        for (const sepdrin::FittedParameter& q : vector.parameters) {
            sepdrin::Values v = sepdrin::currentValues(*call);
            v.coef = 1.0 / 0.92;
            for (std::size_t l = 0; l < v.lines.size(); ++l) {
                v.lines[l].thickness = from.layers[l].thickness;
                v.lines[l].roughness = from.layers[l].roughness;
            }
            x.push_back(std::clamp(sepdrin::valueOf(v, q), vector.low[x.size()], vector.high[x.size()]));
        }
        const std::vector<double> found = referenceMinimum(cost, vector, x);
        if (cost(found) < best) {
            best = cost(found);
            reference = found;
        }
    }
    // The case is what it claims: the oxide's thickness (line 2) and roughness on their min.
    for (std::size_t j = 0; j < vector.size(); ++j) {
        const sepdrin::FittedParameter& q = vector.parameters[j];
        const bool oxide = q.line == 1 && (q.kind == sepdrin::ParameterKind::Thickness ||
                                           q.kind == sepdrin::ParameterKind::Roughness);
        EXPECT_EQ(reference[j] == vector.low[j], oxide) << sepdrin::valueName(q) << " " << reference[j];
    }
    std::printf("reference minimum: cost %.6f at", best);
    for (double v : reference) std::printf(" %.6g", v);
    std::printf("\n");

    long long most = 0, total = 0;
    const std::vector<std::vector<double>> starts = oxideFilmStarts(vector, 20);
    for (std::size_t s = 0; s < starts.size(); ++s) {
        sepdrin::Values start = vector.valuesAt(starts[s].data());
        const sepdrin::LeastSquaresResult r =
            sepdrin::leastSquaresFrom(*call, *call, fit.settings, start, fit.settings.maxEvaluations, false);
        ASSERT_TRUE(r.ok) << s;
        EXPECT_LT(r.cost - best, 0.01) << "start " << s << ": " << r.cost << " against " << best << " after "
                                       << r.evaluations << " evaluations, " << r.stopReason;
        most = std::max(most, r.evaluations);
        total += r.evaluations;
    }
    std::printf("20 starts: %lld evaluations a fit on average, at most %lld\n", total / 20, most);
}

TEST_F(BoundedMinimum, TheListingCountsTheEvaluationsAndNamesTheValuesThatEndOnABound)
{
    const OxideFilmFit fit(*data_);
    ASSERT_TRUE(sepdrin::runLeastSquares(fit.path()));
    const std::vector<std::string> listing = linesOf(testsupport::readFile(fit.file("sepdrin35.out")));
    const auto stopped = std::find_if(listing.begin(), listing.end(), [](const std::string& line) {
        return line.rfind(" Stopped          : ", 0) == 0;
    });
    ASSERT_NE(stopped, listing.end());
    const auto evaluations = std::find_if(listing.begin(), stopped, [](const std::string& line) {
        return line.rfind(" Evaluations used :", 0) == 0;
    });
    ASSERT_NE(evaluations, stopped);
    EXPECT_GT(std::stoll(evaluations->substr(19)), 0);
    // Right after why it stopped, one line a value on its bound, and no other.
    EXPECT_EQ(stopped[1], " Ended at bound   : thickness_2 = 9, its min");
    EXPECT_EQ(stopped[2], " Ended at bound   : roughness_2 = 3, its min");
    EXPECT_EQ(std::count_if(listing.begin(), listing.end(),
                            [](const std::string& line) { return line.find("Ended at bound") != std::string::npos; }),
              2);
}

TEST_F(BoundedMinimum, TheFitGivesTheSameFilesAtOneThreeAndEightThreadsAndWhenRunTwice)
{
    // The fit's own files: its listing, result file and curve (the uncertainties' file is the
    // uncertainty step's).
    const std::vector<const char*> names{"sepdrin35.out", "sepdrin35.ou2", "calc1.dat"};
    std::vector<std::string> first;
    for (int threads : {1, 3, 8, 8, 1}) {
        reflectivity::setEvaluationThreads(threads);
        const OxideFilmFit fit(*data_);
        ASSERT_TRUE(sepdrin::runLeastSquares(fit.path()));
        std::vector<std::string> files;
        for (const char* name : names) files.push_back(testsupport::readFile(fit.file(name)));
        if (first.empty()) first = files;
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(files[i] == first[i]) << names[i] << " at " << threads << " threads";
    }
    reflectivity::setEvaluationThreads(0);
}

}  // namespace
