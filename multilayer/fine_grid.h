// The fine wave-vector grid of a run: dense near every output point, sparse in long gaps,
// reaching beyond both ends; and for each output point the 21 fine samples, spread over ±9.9
// resolution steps, that its resolution average weighs.
#pragma once

#include "problem_log.h"

#include <array>
#include <optional>
#include <vector>

namespace vostane {

// Fine points a grid may hold; a run that needs more is refused.
inline constexpr int kFineGridCapacity = 1000000;

inline constexpr int kSamples = 21;
inline constexpr int kCentreSample = 10;  // the point itself, among samples 0 ... 20

struct FineGrid {
    std::vector<double> k;      // fine wave vectors, increasing in every normal run
    std::vector<double> width;  // resolution half width of each output point; width[0] is 0
                                // when the run has no resolution, and then k = the output k
    std::vector<std::array<int, kSamples>> samples;  // 0-based fine indices per output point

    bool hasResolution() const { return !width.empty() && width[0] > 0; }
};

// Resolution half width (HWHM, Å⁻¹) at a point: k · √((dλ/λ)² + (dθ/θ)²), with the halved
// wavelength resolution and the relative angular width (halved delta theta / theta).
double resolutionWidth(double k, double lambda, double halfDeltaLambda, double relativeAngularWidth);

// The smallest and largest resolution steps (width / 6) among the points around `point`
// (0-based) whose ±10-step windows reach into the interval from the previous point to it.
// `smallest` is the point's own step on entry.
void widthRange(const std::vector<double>& k, const std::vector<double>& width, int point,
                double& smallest, double& largest);

// Builds the grid for output wave vectors `k`, their wavelengths and the halved resolutions;
// or gives the problem to log when it cannot be built or would exceed `capacity` points.
struct FineGridBuild {
    FineGrid grid;
    std::optional<Problem> problem;
};
FineGridBuild buildFineGrid(const std::vector<double>& k, const std::vector<double>& lambda,
                            double halfDeltaLambda, double relativeAngularWidth,
                            int capacity = kFineGridCapacity);

}  // namespace vostane
