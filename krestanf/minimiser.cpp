// Davidon-Fletcher-Powell minimisation with a cubic line search, on the packed matrix.
#include "krestanf/minimiser.h"

#include "krestanf/constants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace krestanf {
namespace {

// 0-based position of element (i, j) of the packed upper triangle, i and j 1-based, i <= j.
inline int packed(int N, int i, int j) { return (i - 1) * (2 * N - i) / 2 + j - 1; }

double dot(int N, const double* a, const double* b)
{
    double sum = 0.0;
    for (int i = 0; i < N; ++i) sum += a[i] * b[i];
    return sum;
}

}  // namespace

// Computes R = H V, with the symmetric H stored as its packed upper triangle. When j < i, element
// (i, j) is read at (j, i). For N = 2 the positions are (1,1) = 0, (1,2) = 1 and (2,2) = 2.
void DMVSYM(int N, const double* H, const double* V, double* R)
{
    for (int i = 1; i <= N; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= N; ++j) {
            const int position = j < i ? packed(N, j, i) : packed(N, i, j);
            sum += H[position] * V[j - 1];
        }
        R[i - 1] = sum;
    }
}

// Also zeroes the 2N values after the triangle, where DMINHE keeps its start point and gradient. A
// fixed parameter gets an all-zero row, so its component of -H G is 0. DFP updates then add only
// zero terms to that row, and restarts keep a zero diagonal, so the parameter never moves.
void MHINIT(const char* flags, int N, const double* X, double* H)
{
    const int NH = N * (N + 1) / 2;
    std::fill(H, H + NH + 2 * N, 0.0);
    for (int i = 1; i <= N; ++i) {
        const double x = X[i - 1];
        double& diagonal = H[packed(N, i, i)];
        diagonal = x == 0.0 ? kFixedStartFactor : kFixedStartFactor * (x * x);
        if (flags[i - 1] == 'F') diagonal = 0.0;
    }
}

// F on entry is the expected lowest cost, used only for the first step length. H must hold
// N(N+1)/2 values plus 2N more.
MinimiserEnd DMINHE(int N, const Objective& FUNC, double* X, double& F, double EPS, int MAXIT, double* H,
                    double* G, double* W, int NFIX)
{
    const int NH = N * (N + 1) / 2;
    // The iteration's start point and gradient are stored after the triangle in H.
    double* keptX = H + NH;
    double* keptG = H + NH + N;
    double* s = W;   // the search direction
    const double Fstar = F;
    int evaluations = 0;
    int iterations = 0;        // I
    // Counts cubic steps over the whole call, so the limit MAXIT + 1 bounds all line searches
    // together.
    int refinements = 1;       // never reset during the call
    bool restarted = false;    // the restart flag: no update since the last (re)start

    // The best finite point evaluated since the search direction was taken.
    std::array<double, kMaxParameters> bestX{}, bestG{};
    double bestF = 0.0;
    auto keepBest = [&](double cost) {
        std::copy(X, X + N, bestX.begin());
        std::copy(G, G + N, bestG.begin());
        bestF = cost;
    };
    auto evaluate = [&](double& cost) {
        FUNC(N, X, cost, G);
        ++evaluations;
    };

    // Clears the off-diagonal elements. Right after the first evaluation, each diagonal becomes
    // kFreeStartFactor x², or kFreeStartZero when that is 0. Later calls keep the diagonal's
    // magnitude, so a zero diagonal stays zero.
    auto startMatrix = [&] {
        for (int i = 1; i <= N; ++i) {
            for (int j = i + 1; j <= N; ++j) H[packed(N, i, j)] = 0.0;
            double& diagonal = H[packed(N, i, i)];
            if (evaluations == 1) {
                const double x = X[i - 1];
                diagonal = kFreeStartFactor * (x * x);
                if (diagonal == 0.0) diagonal = kFreeStartZero;
            } else {
                diagonal = std::fabs(diagonal);
            }
        }
    };

    double gs = 0.0;       // G . s at the near end
    double largest = 0.0;  // the largest relative component of s
    // Takes s = -H G, saves X and G as the iteration's start, and resets the best point to it.
    // largest is the biggest |s_i| / |x_i|, taking |s_i| alone when x_i is 0. For X = (2, 0) and s
    // = (0.1, 0.003), largest = 0.05.
    auto takeDirection = [&] {
        DMVSYM(N, H, G, s);
        std::copy(X, X + N, keptX);
        std::copy(G, G + N, keptG);
        largest = 0.0;
        for (int i = 0; i < N; ++i) {
            s[i] = -s[i];
            const double relative = X[i] == 0.0 ? std::fabs(s[i]) : std::fabs(s[i]) / std::fabs(X[i]);
            largest = std::max(largest, relative);
        }
        gs = dot(N, G, s);
        keepBest(F);
    };

    // 1-2. First evaluation and start matrix.
    evaluate(F);
    if (!std::isfinite(F)) return MinimiserEnd::StartNotFinite;
    // With fixed parameters, H must already come from MHINIT.
    if (NFIX == 0) {
        startMatrix();
        restarted = true;
    }
    double Fit = 0.0;       // the cost at the start of the iteration
    double delta = 0.0;     // 2 EPS F of the near end
    double deltaIt = 0.0;   // 2 EPS Fit
    takeDirection();

    for (;;) {
        // A restart: the start matrix again, unless nothing was updated since the last one.
        auto restart = [&]() -> bool {
            if (restarted) return false;
            startMatrix();
            restarted = true;
            takeDirection();
            return true;
        };
        // A failed line search: back to the best point of the search, then restart.
        auto lineSearchFailed = [&]() -> bool {
            std::copy(bestX.begin(), bestX.begin() + N, X);
            std::copy(bestG.begin(), bestG.begin() + N, G);
            F = bestF;
            return restart();
        };

        // 4. Convergence and direction tests.
        if (largest <= EPS && iterations >= 2) return MinimiserEnd::Converged;
        if (largest == 0.0) return MinimiserEnd::ZeroDirection;
        // A positive slope means s does not go downhill. The matrix is rebuilt once, and a second
        // failure in a row ends the call.
        if (gs > 0.0) {
            if (!restart()) return MinimiserEnd::LineSearchFailed;
            continue;
        }
        // Runs once, on the first pass, to set the base cost and the tolerance 2 EPS F.
        if (iterations == 0 && refinements == 1) {
            Fit = F;
            delta = deltaIt = 2.0 * EPS * F;
            iterations = 1;
        }

        // 5. First step, at most 2 along s.
        double alpha = 2.0 * (Fstar - F) / gs;
        if (!(alpha > 0.0)) alpha = 1.0;
        if (alpha > kStepCap) alpha = kStepCap;
        const double alpha0 = alpha;
        double multiplier = 1.0;
        for (int i = 0; i < N; ++i) X[i] += alpha * s[i];

        // 6. Extrapolation: double the step while the cost keeps falling.
        double Fy = 0.0, gy = 0.0, sigma = 0.0;
        bool failed = false;
        // Each falling step moves the near end to the old far end, and the next step is alpha0, 2
        // alpha0, 4 alpha0 and so on. The loop stops when the slope changes sign or the cost stops
        // falling, so a minimum lies between the two ends.
        for (;;) {
            evaluate(Fy);
            gy = dot(N, G, s);
            if (!std::isfinite(Fy) || !std::isfinite(gy)) {
                failed = true;
                break;
            }
            if (Fy < bestF) keepBest(Fy);
            // sigma is -1 when the far end is no higher than the near end.
            sigma = Fy <= F ? -1.0 : 1.0;
            if (gs * gy <= 0.0 || Fy >= F) break;
            alpha = multiplier * alpha0;
            for (int i = 0; i < N; ++i) X[i] += alpha * s[i];
            F = Fy;
            gs = gy;
            multiplier *= 2.0;
            if (alpha >= kStepLimit) {
                failed = true;
                break;
            }
        }

        // 7. Cubic interpolation between the near end (F, gs) and the far end (Fy, gy), where X
        // stands, alpha apart.
        double Fa = F;
        while (!failed) {
            if (alpha <= 0.0) break;
            const double z = 3.0 * (F - Fy) / alpha + gs + gy;
            const double v = std::max({std::fabs(z), -gs, std::fabs(gy)});
            if (v == 0.0 || !std::isfinite(v)) {
                failed = true;
                break;
            }
            // Dividing by v keeps the squares from overflowing. A negative root gives NaN, which
            // the check on q turns into a failed search.
            const double r = v * std::sqrt((z / v) * (z / v) - (gs / v) * (gy / v));
            const double q = gy - gs + 2.0 * r;
            double rho = 0.0;
            if (!std::isfinite(q)) {
                failed = true;
                break;
            }
            if (q != 0.0) {
                rho = (gy - z + r) / q;
            } else {
                const double denominator = 2.0 * z + gs + gy;
                if (denominator == 0.0 || !std::isfinite(denominator)) {
                    failed = true;
                    break;
                }
                rho = (z + gy - r) / denominator;
            }
            if (!std::isfinite(rho)) {
                failed = true;
                break;
            }
            const double back = -rho * alpha;
            for (int i = 0; i < N; ++i) X[i] += back * s[i];
            evaluate(Fa);
            const double ga = dot(N, G, s);
            if (!std::isfinite(Fa) || !std::isfinite(ga)) {
                failed = true;
                break;
            }
            if (Fa < bestF) keepBest(Fa);

            bool replaceFar;
            // A point within delta of the lower end is accepted. Otherwise the far end is replaced
            // when the cost at a is above both ends and the far end is the higher one, or when gy
            // is negative, or when the far end is higher; else the near end is replaced.
            if (Fa >= std::max(F, Fy) + delta) {
                replaceFar = sigma > 0.0;
            } else if (Fa <= std::min(F, Fy) + delta) {
                break;   // accepted
            } else if (gy < 0.0) {
                replaceFar = true;
            } else {
                replaceFar = sigma > 0.0;
            }
            if (replaceFar) {
                // The interval shrinks to [near, a], of length (1 - rho) alpha, and X stays at a,
                // the new far end.
                alpha = (1.0 - rho) * alpha;
                Fy = Fa;
                gy = ga;
                sigma = Fy <= F ? -1.0 : 1.0;
            } else {
                // The near end moves to a and the interval becomes rho alpha long. Stepping alpha
                // forward puts X back at the far end, as the next cubic step requires.
                alpha = rho * alpha;
                F = Fa;
                gs = ga;
                delta = 2.0 * EPS * F;
                for (int i = 0; i < N; ++i) X[i] += alpha * s[i];
            }
            ++refinements;
            if (refinements > MAXIT + 1) return MinimiserEnd::RefinementLimit;
        }
        if (failed) {
            if (!lineSearchFailed()) return MinimiserEnd::LineSearchFailed;
            continue;
        }

        // 8. Acceptance: the iteration must lower the cost by more than 2 EPS Fit.
        if (Fit - Fa <= deltaIt) {
            std::copy(keptX, keptX + N, X);
            F = Fit;
            return MinimiserEnd::NoImprovement;
        }

        // 9. Davidon-Fletcher-Powell update of H.
        std::array<double, kMaxParameters> dx{}, dg{}, u{};
        for (int i = 0; i < N; ++i) {
            dx[static_cast<std::size_t>(i)] = X[i] - keptX[i];
            dg[static_cast<std::size_t>(i)] = G[i] - keptG[i];
        }
        std::copy(G, G + N, keptG);
        const double dgdx = dot(N, dg.data(), dx.data());
        // A zero or non-finite dg · dx would divide by zero in the update, so the line search
        // counts as failed.
        if (dgdx == 0.0 || !std::isfinite(dgdx)) {
            if (!lineSearchFailed()) return MinimiserEnd::LineSearchFailed;
            continue;
        }
        const double sigma1 = 1.0 / dgdx;
        DMVSYM(N, H, dg.data(), u.data());
        const double dgu = dot(N, dg.data(), u.data());
        if (dgu == 0.0 || !std::isfinite(dgu)) {
            if (!lineSearchFailed()) return MinimiserEnd::LineSearchFailed;
            continue;
        }
        // DFP update: H += dx dxᵀ / (dg · dx) - u uᵀ / (dg · u), with u = H dg. Only the upper
        // triangle is stored, so only it is written.
        const double tau = 1.0 / dgu;
        for (int i = 1; i <= N; ++i) {
            for (int j = i; j <= N; ++j) {
                double& h = H[packed(N, i, j)];
                h = h + sigma1 * dx[static_cast<std::size_t>(i - 1)] * dx[static_cast<std::size_t>(j - 1)] -
                    tau * u[static_cast<std::size_t>(i - 1)] * u[static_cast<std::size_t>(j - 1)];
            }
        }
        // After an update, a later restart may rebuild the matrix again.
        restarted = false;
        F = Fa;
        takeDirection();
        Fit = F;
        delta = deltaIt = 2.0 * EPS * F;
        ++iterations;
        // iterations starts at 1, so this allows MAXIT updates.
        if (iterations >= MAXIT + 1) return MinimiserEnd::IterationLimit;
    }
}

}  // namespace krestanf
