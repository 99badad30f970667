// Resolution widths, the fine k grid of a spectrum and the windows of its data points.
#include "engine/model/resolution.h"

#include <cmath>

namespace sepdrin {

namespace {

constexpr double kDegree = 0.017453292519943295;   // π/180
constexpr double kTwoPi = 6.283185307179586;
constexpr double kFourPi = 12.566370614359172;
constexpr double kReach = 9.899999618530273;       // 9.9: a window spans 9.9 fine steps each side
constexpr double kOverlap = 10.0 / 6.0;            // a neighbour's window reaches 10/6 of its width
constexpr int kSideIntervals = 10;

// "pas assez d écart" with the é as the byte 0x82 of the OEM code pages.
const std::string kNotEnoughRoom = std::string(" pas assez d ") + '\x82' + "cart sur ll";

// A listing line that ends the grid building: a free line of the message and two numbers.
[[noreturn]] void stopGrid(const std::string& text, const std::string& first, int second)
{
    throw EngineStop{freeLine({text, first, freeItem(static_cast<long long>(second))})};
}

}  // namespace

void Resolution::refreshDerived()
{
    deltaK = halfAngularSpread * kDegree * kTwoPi / wavelength;
    relativeAngularSpread = halfAngularSpread / theta;
}

Resolution makeResolution(const FitSettings& settings, const Spectrum& spectrum1)
{
    Resolution r;
    r.fixedAngle = settings.fixedAngle;
    r.constantDl = settings.constantDl;
    r.halfAngularSpread = settings.angularSpread / 2.0;
    r.halfWavelengthSpread = settings.wavelengthSpread / 2.0;
    r.wavelength = settings.wavelength;
    r.theta = settings.theta;
    if (settings.fixedAngle == 0) {
        const std::vector<double>& k = spectrum1.k;
        double middle = (k.front() + k.back()) / 2.0 * settings.wavelength / kTwoPi;
        r.theta = std::asin(middle) / kDegree;
    } else {
        r.fourPiSinTheta = kFourPi * std::sin(r.theta * kDegree);
    }
    r.refreshDerived();
    return r;
}

double halfWidth(const Resolution& r, double k, double lambda)
{
    if (r.fixedAngle == 0) {
        double a = r.halfWavelengthSpread * k;
        double b = kTwoPi * r.deltaK / r.wavelength;
        return std::sqrt(a * a + b * b);
    }
    if (r.constantDl == 1) return r.halfAngularSpread * k;
    double a = r.halfWavelengthSpread / lambda;
    double b = r.relativeAngularSpread;
    return k * std::sqrt(a * a + b * b);
}

namespace {

// The fine grid under construction, 1-based positions as the listing reports them.
class GridBuilder {
public:
    GridBuilder(std::vector<double>& fine, int capacity) : fine_(fine), capacity_(capacity) {}

    int last() const { return static_cast<int>(fine_.size()); }

    void reserveFor(double extra, int point)
    {
        if (!(extra >= 0.0) || static_cast<double>(last()) + extra > static_cast<double>(capacity_))
            throw EngineStop{stopLine(" Too many fine points (max=" + std::to_string(capacity_) + ") at point :",
                                       {freeItem(static_cast<long long>(point))})};
    }
    void append(double k) { fine_.push_back(k); }

private:
    std::vector<double>& fine_;
    int capacity_;
};

void stopOnBadStep(double step, int point)
{
    if (!(step > 0.0) || !std::isfinite(step))
        throw EngineStop{stopLine(" Resolution width not positive or not finite at point :", {freeItem(static_cast<long long>(point))})};
}

}  // namespace

void buildFineGrid(const Resolution& resolution, const Spectrum& spectrum, FineGrid& grid,
                   std::string& gridLine, int capacity)
{
    const int n = spectrum.size();
    const std::vector<double>& k = spectrum.k;
    gridLine.clear();
    grid.k.clear();
    grid.windows.clear();
    grid.table = {};
    grid.width.assign(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) grid.width[i] = halfWidth(resolution, k[i], spectrum.lambda[i]);

    grid.withResolution = !(grid.width[0] <= 0.0);
    if (!grid.withResolution) {
        grid.width[0] = 0.0;
        grid.k = k;
        return;
    }
    const std::vector<double>& w = grid.width;

    // The local step near point i (0-based): w(i)/6, made smaller by a narrower neighbour whose
    // window overlaps; dmax is the widest overlapping neighbour's width over 6.
    auto localStep = [&](int i, double& dmax) {
        double step = w[i] / 6.0;
        dmax = step;
        for (int j = i - 1; j >= std::max(0, i - 10); --j) {
            if (k[j] + kOverlap * w[j] >= k[i - 1]) {
                if (w[j] < w[i]) step = w[j] / 6.0;
                if (w[j] > w[i]) dmax = w[j] / 6.0;
            }
        }
        for (int j = i + 1; j <= std::min(n - 1, i + 10); ++j) {
            if (k[j] - kOverlap * w[j] <= k[i]) {
                if (w[j] < w[i]) step = w[j] / 6.0;
                if (w[j] > w[i]) dmax = w[j] / 6.0;
            }
        }
        return step;
    };
    // c = trunc(10·dmax/step) + 1, refused when it cannot be a grid size.
    auto sideCount = [&](double dmax, double step, GridBuilder& builder, int point) {
        double c = std::trunc(10.0 * dmax / step) + 1.0;
        builder.reserveFor(c, point);
        return static_cast<long long>(c);
    };

    GridBuilder builder(grid.k, capacity);
    std::vector<int> centre(static_cast<std::size_t>(n));  // 1-based fine position of each point

    double dmax = 0.0;
    double step = localStep(0, dmax);
    stopOnBadStep(step, 1);
    long long c = sideCount(dmax, step, builder, 1);
    if (k[0] - static_cast<double>(c) * step <= 0.0) step = k[0] / static_cast<double>(c + 1);
    stopOnBadStep(step, 1);
    builder.reserveFor(static_cast<double>(c + 1), 1);
    for (long long j = 1; j <= c + 1; ++j) builder.append(k[0] - static_cast<double>(c + 1 - j) * step);
    centre[0] = builder.last();

    for (int i = 1; i < n; ++i) {
        step = localStep(i, dmax);
        stopOnBadStep(step, i + 1);
        c = sideCount(dmax, step, builder, i + 1);
        double m = std::trunc((k[i] - k[i - 1]) / step);
        if (m < 0.0) {
            std::string mText = m > -1e18 ? freeItem(static_cast<long long>(m)) : freeItem(m);
            stopGrid("  erreur de sens : ", mText, i + 1);
        }
        if (std::isnan(m)) stopOnBadStep(m, i + 1);
        if (m <= static_cast<double>(2 * c)) {
            long long mm = static_cast<long long>(m);
            builder.reserveFor(static_cast<double>(mm + 1), i + 1);
            for (long long p = 1; p <= mm + 1; ++p)
                builder.append((static_cast<double>(mm + 1 - p) * k[i - 1] + static_cast<double>(p) * k[i]) /
                               static_cast<double>(mm + 1));
        } else {
            builder.reserveFor(static_cast<double>(2 * c + 1), i + 1);
            for (long long p = 1; p <= c; ++p) builder.append(k[i - 1] + static_cast<double>(p) * step);
            for (long long p = c; p >= 1; --p) builder.append(k[i] - static_cast<double>(p) * step);
            builder.append(k[i]);
        }
        centre[i] = builder.last();
    }
    builder.reserveFor(static_cast<double>(c), n);
    for (long long p = 1; p <= c; ++p) builder.append(k[n - 1] + static_cast<double>(p) * step);
    const int nf = builder.last();
    gridLine = freeLine({freeItem(static_cast<long long>(nf)), freeItem(static_cast<long long>(n))});

    // Windows: 10 fine intervals each side of the centre, over 9.9 own steps at least.
    const std::vector<double>& kf = grid.k;  // kf[p - 1] is position p
    grid.windows.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        reflectivity::ResolutionWindow& window = grid.windows[static_cast<std::size_t>(i)];
        const int q = centre[i];
        const double reach = kReach * (w[i] / 6.0);
        int lo = q - 1;
        while (lo > 1 && !(kf[q - 1] - kf[lo - 1] >= reach)) --lo;
        if (lo < 1) lo = 1;
        if (q - lo <= 9)
            stopGrid(kNotEnoughRoom + "- ", freeItem(static_cast<long long>(lo)), q);
        int slot[2 * kSideIntervals + 2];  // 1-based slots 1..21, positions 1-based
        slot[1] = lo;
        {
            const int span = q - lo;
            int counter = 1;
            for (int p = 1; p <= span - 1 && counter < kSideIntervals; ++p) {
                if (std::round(9.0 * p / (span - 1)) == counter) {
                    ++counter;
                    slot[counter] = lo + p;
                }
            }
        }
        slot[11] = q;
        int hi = q + 1;
        while (hi < nf && !(kf[hi - 1] - kf[q - 1] >= reach)) ++hi;
        if (hi > nf) hi = nf;
        if (hi - q <= 9)
            stopGrid(kNotEnoughRoom + "+ ", freeItem(static_cast<long long>(hi)), q);
        slot[21] = hi;
        {
            const int span = hi - q;
            int counter = 1;
            for (int p = 1; p <= span - 1 && counter < kSideIntervals; ++p) {
                if (std::round(9.0 * p / (span - 1)) == counter) {
                    ++counter;
                    slot[10 + counter] = q + p;
                }
            }
        }
        for (int m = 0; m < reflectivity::kWindowPoints; ++m) window.index[m] = slot[m + 1] - 1;
        reflectivity::setWindowWeights(kf.data(), w[i], reflectivity::kEngineWeightRule, window);
    }
    grid.table.build(grid.windows.data(), grid.windows.size());
}

}  // namespace sepdrin
