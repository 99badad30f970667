// The fit window: the points of the spectrum between the two limits, the model (a linear
// background a + b*x plus up to five Gaussians) evaluated on them, and the objective function
// FONC, the scaled sum of squared residuals with its analytic gradient.
#pragma once

#include "krestanf/constants.h"

#include <array>
#include <span>

namespace krestanf {

struct FitWindow {
    int count = 0;   // NFIT
    std::array<double, kMaxWindowPoints> x{}, y{}, model{};
};

// Points `first` to `last` (1-based, both included) of the spectrum: the first is the last point
// whose x is at most `lower` (point 1 when there is none), the last the first point whose x is at
// least `upper` (the last point when there is none). The comparisons are made in single
// precision. On a spectrum whose x does not increase, last may come before first.
struct WindowRange {
    int first = 1;
    int last = 0;
    int count() const { return last - first + 1; }
};
WindowRange findWindow(std::span<const float> x, float lower, float upper);

// Parameter vector X (0-based here): X[0] = a, X[1] = b, and for Gaussian i = 1..n
// X[3i-1] = c (the coefficient of exp(-c (x - p)^2)), X[3i] = height, X[3i+1] = position.
// N = 3n + 2 counts every parameter, fixed ones included.
//
// FONC: F = sum of squared residuals / ((NFIT - N) * 1e-9), G its gradient; model[] of the
// window rewritten at every point. A Gaussian adds nothing where its exponent is -20 or less or
// 20 or more.
void FONC(FitWindow& window, int N, const double* X, double& F, double* G);

}  // namespace krestanf
