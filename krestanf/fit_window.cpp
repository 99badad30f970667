// The window of points to fit and the objective function over it.
#include "krestanf/fit_window.h"

#include <cmath>

namespace krestanf {

// Both scans run over every point. For x = 1, 2, 3, 4, 5 with lower 2.5 and upper 3.5, first = 2
// (x = 2) and last = 4 (x = 4), so the window reaches just past both limits. An empty spectrum
// gives first 1, last 0, count 0.
WindowRange findWindow(std::span<const float> x, float lower, float upper)
{
    WindowRange range;
    const int points = static_cast<int>(x.size());
    range.first = 1;
    for (int i = 1; i <= points; ++i)
        if (x[static_cast<std::size_t>(i - 1)] <= lower) range.first = i;
    range.last = points;
    for (int i = 1; i <= points; ++i) {
        if (x[static_cast<std::size_t>(i - 1)] >= upper) {
            range.last = i;
            break;
        }
    }
    return range;
}

void FONC(FitWindow& window, int N, const double* X, double& F, double* G)
{
    const int gaussians = (N - 2) / 3;
    for (int m = 0; m < N; ++m) G[m] = 0.0;
    double S = 0.0;
    double d[kMaxGaussians];
    double E[kMaxGaussians];
    double T[kMaxGaussians];
    for (int j = 0; j < window.count; ++j) {
        const double x = window.x[static_cast<std::size_t>(j)];
        double sum = 0.0;
        for (int i = 0; i < gaussians; ++i) {
            // For i = 0, k = 2: X[2] is c, X[3] the height and X[4] the position.
            const int k = 3 * i + 2;   // c of Gaussian i + 1
            d[i] = x - X[k + 2];
            const double e = -d[i] * d[i] * X[k];
            E[i] = (e > -kExponentGuard && e < kExponentGuard) ? std::exp(e) : 0.0;
            T[i] = X[k + 1] * E[i];
            sum += T[i];
        }
        const double model = sum + X[0] + X[1] * x;
        window.model[static_cast<std::size_t>(j)] = model;
        const double R = model - window.y[static_cast<std::size_t>(j)];
        S += R * R;
        // Each term is a partial derivative of the model times R: 1 and x for a and b, then -d² T,
        // E and 2 c d T for c, height and position. The factor 2/D is applied at the end.
        G[0] += R;
        G[1] += R * x;
        for (int i = 0; i < gaussians; ++i) {
            const int k = 3 * i + 2;
            G[k] -= d[i] * d[i] * T[i] * R;
            G[k + 1] += E[i] * R;
            G[k + 2] += 2.0 * X[k] * d[i] * T[i] * R;
        }
    }
    // runGaussianFit stops any window with no more points than parameters, so this divisor is
    // positive there.
    const double D = static_cast<double>(window.count - N) * kCostScale;
    F = S / D;
    for (int m = 0; m < N; ++m) G[m] = 2.0 * G[m] / D;
}

}  // namespace krestanf
