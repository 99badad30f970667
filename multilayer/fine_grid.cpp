// Building the fine wave-vector grid and the resolution samples of each output point.
// Fine indices are counted from 1 inside the construction, as the problem log reports them.
#include "fine_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace vostane {
namespace {

constexpr double kStepsPerWidth = 6.0;   // a resolution step is a sixth of the half width
constexpr double kWindowSteps = 10.0;    // a window reaches 10 steps beyond its point
constexpr double kSampleReach = 9.9f;    // samples reach 9.9 steps on each side
constexpr int kSamplesPerSide = 9;       // samples strictly between a point and its ends

std::string integerText(double truncated)
{
    constexpr double kLimit = 9.2e18;
    return valueText(static_cast<long long>(std::clamp(truncated, -kLimit, kLimit)));
}

}  // namespace

double resolutionWidth(double k, double lambda, double halfDeltaLambda, double relativeAngularWidth)
{
    return k * std::sqrt(std::pow(halfDeltaLambda / lambda, 2.0) + std::pow(relativeAngularWidth, 2.0));
}

void widthRange(const std::vector<double>& k, const std::vector<double>& width, int point,
                double& smallest, double& largest)
{
    const double entry = smallest;
    largest = entry;
    auto update = [&](double w) {
        if (kStepsPerWidth * entry > w) smallest = w / kStepsPerWidth;
        if (kStepsPerWidth * entry < w) largest = w / kStepsPerWidth;
    };
    const int n = static_cast<int>(k.size());
    if (point > 0) {
        const double reference = k[point - 1];
        for (int j = point - 1; j >= std::max(point - 10, 0); --j)
            if (!(k[j] + width[j] * kWindowSteps / kStepsPerWidth < reference)) update(width[j]);
    }
    if (point < n - 1) {
        const double reference = k[point];
        for (int j = point + 1; j <= std::min(point + 10, n - 1); ++j)
            if (!(k[j] - width[j] * kWindowSteps / kStepsPerWidth > reference)) update(width[j]);
    }
}

FineGridBuild buildFineGrid(const std::vector<double>& k, const std::vector<double>& lambda,
                            double halfDeltaLambda, double relativeAngularWidth, int capacity)
{
    FineGridBuild build;
    FineGrid& grid = build.grid;
    const int n = static_cast<int>(k.size());
    grid.width.assign(static_cast<std::size_t>(n), 0.0);
    if (n == 0) return build;

    const double firstWidth = resolutionWidth(k[0], lambda[0], halfDeltaLambda, relativeAngularWidth);
    if (!(firstWidth > 0)) {  // no resolution: the fine grid is the output points
        grid.k = k;
        return build;
    }
    for (int i = 0; i < n; ++i)
        grid.width[i] = resolutionWidth(k[i], lambda[i], halfDeltaLambda, relativeAngularWidth);

    auto full = [&]() {
        build.problem = Problem{problem::kFineGridFull, {valueText(capacity)}};
        return build;
    };
    std::vector<double>& fine = grid.k;
    std::vector<int> centre(static_cast<std::size_t>(n));  // fine index of each point
    long long pos = 0;
    double sigma = 0;
    long long m = 0;

    // The step near point i and the number m of steps its window needs; false when m alone
    // would overflow the grid.
    auto stepAndReach = [&](int i) {
        sigma = grid.width[i] / kStepsPerWidth;
        double largest = 0;
        widthRange(k, grid.width, i, sigma, largest);
        double steps = largest * kWindowSteps / sigma;
        if (!(steps < static_cast<double>(capacity))) return false;
        m = static_cast<long long>(steps) + 1;
        return true;
    };
    auto room = [&](long long more) { return pos + more <= capacity; };

    // Below the first point.
    if (!stepAndReach(0)) return full();
    if (k[0] - static_cast<double>(m) * sigma <= 0) sigma = k[0] / static_cast<double>(m + 1);
    if (!room(m + 1)) return full();
    for (long long j = 1; j <= m + 1; ++j) fine.push_back(k[0] - static_cast<double>(m + 1 - j) * sigma);
    pos = m + 1;
    centre[0] = static_cast<int>(pos);

    // Between points.
    for (int i = 1; i < n; ++i) {
        if (!stepAndReach(i)) return full();
        const double nn = std::trunc((k[i] - k[i - 1]) / sigma);
        if (nn < 0) {
            build.problem = Problem{problem::kNegativeSteps, {integerText(nn)}};
            return build;
        }
        if (static_cast<double>(2 * m) < nn) {
            if (!room(2 * m + 1)) return full();
            for (long long j = 1; j <= m; ++j) fine.push_back(k[i - 1] + static_cast<double>(j) * sigma);
            for (long long j = m; j >= 1; --j) fine.push_back(k[i] - static_cast<double>(j) * sigma);
            fine.push_back(k[i]);
            pos += 2 * m + 1;
        } else {
            const long long count = static_cast<long long>(nn);
            if (!room(count + 1)) return full();
            for (long long j = 1; j <= count + 1; ++j)
                fine.push_back((k[i - 1] * static_cast<double>(count - j + 1) + k[i] * static_cast<double>(j)) /
                               static_cast<double>(count + 1));
            pos += count + 1;
        }
        centre[i] = static_cast<int>(pos);
    }

    // Above the last point.
    if (!room(m)) return full();
    for (long long j = 1; j <= m; ++j) fine.push_back(k[n - 1] + static_cast<double>(j) * sigma);
    pos += m;
    const int fineCount = static_cast<int>(pos);

    // Samples of each point.
    auto kf = [&](int index) { return fine[static_cast<std::size_t>(index - 1)]; };
    grid.samples.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double step = grid.width[i] / kStepsPerWidth;
        const double reach = kSampleReach * step;
        const int c = centre[i];
        std::array<int, kSamples>& t = grid.samples[static_cast<std::size_t>(i)];
        t.fill(0);

        int l = c;
        do --l;
        while (l > 1 && kf(c) - kf(l) < reach);
        if (c - l <= kSamplesPerSide) {
            build.problem = Problem{problem::kFewBelow, {valueText(c), valueText(l)}};
            return build;
        }
        t[0] = l;
        for (int p = l + 1, counter = 1; p <= c - 1 && counter < 10; ++p) {
            if (std::round(9.0 * (p - l) / (c - l - 1)) == counter) t[static_cast<std::size_t>(counter++)] = p;
        }
        t[kCentreSample] = c;

        int r = c;
        do ++r;
        while (r < fineCount && kf(r) - kf(c) < reach);
        if (r - c <= kSamplesPerSide) {
            build.problem = Problem{problem::kFewAbove, {valueText(r), valueText(c)}};
            return build;
        }
        t[kSamples - 1] = r;
        for (int p = c + 1, counter = 1; p <= r - 1 && counter < 10; ++p) {
            if (std::round(9.0 * (p - c) / (r - c - 1)) == counter)
                t[static_cast<std::size_t>(kCentreSample + counter++)] = p;
        }
        for (int& index : t) --index;  // to 0-based
    }
    return build;
}

}  // namespace vostane
