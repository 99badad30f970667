// The variable-metric minimiser of the Gaussian fit: DMINHE (Davidon-Fletcher-Powell update of
// an inverse-Hessian estimate with a cubic line search), its start matrix MHINIT for fits with
// fixed parameters, and DMVSYM, the product of the packed symmetric matrix and a vector.
//
// Packed matrix H (0-based storage): element (i, j), 1-based with i <= j, at position
// (i - 1)(2N - i)/2 + j - 1; NH = N(N + 1)/2 entries, then N entries keeping X and N keeping G
// at the start of the current iteration. A parameter is held fixed by a zero row and column.
#pragma once

#include <functional>

namespace krestanf {

// The objective as DMINHE calls it: FUNC(N, X, F, G).
using Objective = std::function<void(int N, const double* X, double& F, double* G)>;

// How a minimisation ended.
enum class MinimiserEnd {
    Converged,          // the relative step fell to EPS after at least one update
    NoImprovement,      // an iteration lowered the cost by no more than 2 EPS F: X set back
    IterationLimit,     // MAXIT updates done
    RefinementLimit,    // MAXIT + 1 interpolations in all
    LineSearchFailed,   // a rising direction or a failed line search right after a restart
    ZeroDirection,      // the search direction is zero (nothing can move)
    StartNotFinite,     // the cost at the start point is not finite
};

// R = H V for the packed symmetric H of order N.
void DMVSYM(int N, const double* H, const double* V, double* R);

// Start matrix for a fit with fixed parameters: 0.02 X(i)^2 on the diagonal (0.02 when X(i) is
// 0), 0 for every parameter flagged 'F' and off the diagonal.
void MHINIT(const char* flags, int N, const double* X, double* H);

// Minimises FUNC from X. F: on entry the estimate of the least reachable cost, on exit the cost
// kept with the returned X. H: on entry the start matrix when NFIX is not 0 (DMINHE builds its
// own, 0.15 X(i)^2 on the diagonal, when NFIX is 0). G and W: N entries of work space.
// A failed line search (a cost that is not finite, a denominator of the interpolation or of the
// update that is zero or not finite, a step grown to 1e10) sets X, F and G back to the best
// point evaluated since the search direction was taken, then restarts, or ends when it has
// just restarted.
MinimiserEnd DMINHE(int N, const Objective& FUNC, double* X, double& F, double EPS, int MAXIT, double* H,
                    double* G, double* W, int NFIX);

}  // namespace krestanf
