// The shared fine grid of a data set's Gaussians, their weights and the smeared curve.
#include "engine/model/shared_grid_smearing.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
extern "C" __attribute__((target("avx2"))) __m256d _ZGVdN4v_exp(__m256d);
#pragma GCC diagnostic pop

namespace reflectivity {

namespace {

// Gauss–Legendre nodes a panel.
constexpr int kOrder = 8;
static_assert(kOrder % SmearingTable::kStep == 0, "a point's whole vector steps stay within the grid");
// A panel spans at most this phase of the fastest term of its integrand: the stack's shortest
// fringe (its harmonics included) and the narrowest Gaussian over it.
constexpr double kPanelPhase = 24.0;
constexpr double kHarmonics = 2.0;
// Near a critical wave vector a panel is at most kGrowth times its distance to it, and the one
// that touches it kFirstPanel of the widest a Gaussian alone would take there.
constexpr double kGrowth = 5.0;
constexpr double kFirstPanel = 1e-2;
// The share of the accuracy asked that the neglected tails of a Gaussian may hold together: a
// tail can see a reflectivity a hundred times the point's own (a deep fringe minimum).
constexpr double kTailShare = 1e-3;
// The grid of a tabulated kernel is made of Gaussians this many of its table's spacings wide at
// its abscissae: the weights integrate the kernel's straight pieces exactly, so its nodes need
// only follow the reflectivity.
constexpr double kKernelWidths = 3.0;
constexpr double kSmallestSigma = GaussianSmearing::kSmallestSigma;

struct Rule {
    double node[kOrder];    // on [−1, 1]
    double weight[kOrder];
};

// The Gauss–Legendre rule of kOrder nodes: the roots of the Legendre polynomial by Newton's
// method from Chebyshev's estimates.
const Rule& gaussLegendre()
{
    static const Rule rule = [] {
        Rule r{};
        for (int i = 0; i < kOrder; ++i) {
            double x = std::cos(M_PI * (i + 0.75) / (kOrder + 0.5));
            double derivative = 1.0;
            for (int iteration = 0; iteration < 100; ++iteration) {
                double p0 = 1.0, p1 = x;
                for (int n = 2; n <= kOrder; ++n) {
                    const double p2 = ((2.0 * n - 1.0) * x * p1 - (n - 1.0) * p0) / n;
                    p0 = p1;
                    p1 = p2;
                }
                derivative = kOrder * (x * p1 - p0) / (x * x - 1.0);
                const double step = p1 / derivative;
                x -= step;
                if (std::abs(step) < 1e-16) break;
            }
            r.node[kOrder - 1 - i] = x;
            r.weight[kOrder - 1 - i] = 2.0 / ((1.0 - x * x) * derivative * derivative);
        }
        return r;
    }();
    return rule;
}

// The reach r in σ past which the two tails of a Gaussian together hold less than `mass`.
double reachFor(double mass)
{
    double lo = 0.0, hi = 40.0;
    for (int i = 0; i < 200 && hi - lo > 1e-12; ++i) {
        const double mid = (lo + hi) / 2.0;
        (std::erfc(mid / M_SQRT2) > mass ? lo : hi) = mid;
    }
    return hi;
}

[[noreturn]] void refusePoint(const char* what, std::size_t i)
{
    throw std::invalid_argument(std::string(what) + " at point " + std::to_string(i + 1));
}

// The averages of a table's points, eight lanes of each point's dot product side by side with
// AVX2 (no fused multiply-add), the lanes added as the plain loop adds them: the same bits.
__attribute__((target("avx2"))) void averageAvx2(const std::size_t* first, const std::size_t* at,
                                                 const std::size_t* length, const double* weight, std::size_t count,
                                                 const double* fineR, double* out)
{
    for (std::size_t i = 0; i < count; ++i) {
        const double* w = weight + at[i];
        const double* r = fineR + first[i];
        __m256d low = _mm256_setzero_pd(), high = _mm256_setzero_pd();
        for (std::size_t s = 0; s < length[i]; s += SmearingTable::kStep) {
            low = _mm256_add_pd(low, _mm256_mul_pd(_mm256_loadu_pd(w + s), _mm256_loadu_pd(r + s)));
            high = _mm256_add_pd(high, _mm256_mul_pd(_mm256_loadu_pd(w + s + 4), _mm256_loadu_pd(r + s + 4)));
        }
        alignas(32) double lane[SmearingTable::kStep];
        _mm256_store_pd(lane, low);
        _mm256_store_pd(lane + 4, high);
        out[i] = ((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]));
    }
}

// e^x of x[0..count) in place, four at a time with the vector exponential of the system's
// vector math library where the kernel takes its vector path (as the kernel's own exponentials,
// within a few units in the last place of the scalar one). x has room for whole steps of four.
__attribute__((target("avx2"))) void exponentialsAvx2(double* x, std::size_t count)
{
    for (std::size_t j = 0; j < count; j += 4) _mm256_storeu_pd(x + j, _ZGVdN4v_exp(_mm256_loadu_pd(x + j)));
}

void exponentials(double* x, std::size_t count)
{
    if (kernelPathInUse() != KernelPath::Scalar && kernelPathAvailable(KernelPath::Avx2)) {
        for (std::size_t j = count; j % 4 != 0; ++j) x[j] = 0.0;
        exponentialsAvx2(x, count);
        return;
    }
    for (std::size_t j = 0; j < count; ++j) x[j] = std::exp(x[j]);
}

}  // namespace

namespace {

double opticalThicknessOf(const std::vector<SmearingDesign::Lines>& lines, double k)
{
    double sum = 0.0;
    for (const SmearingDesign::Lines& l : lines) {
        const double kz = std::sqrt(std::abs(k * k - l.criticalSquare));
        if (!(kz > 0.0)) return HUGE_VAL;
        const double ratio = k / kz;
        sum += l.thickness * ratio * std::max(1.0, ratio);
    }
    return sum;
}

double thicknessOf(const std::vector<SmearingDesign::Lines>& lines)
{
    double sum = 0.0;
    for (const SmearingDesign::Lines& l : lines) sum += l.thickness;
    return sum;
}

void mergeSorted(std::vector<double>& into, const std::vector<double>& from)
{
    into.insert(into.end(), from.begin(), from.end());
    std::sort(into.begin(), into.end());
    into.erase(std::unique(into.begin(), into.end()), into.end());
}

}  // namespace

double SmearingDesign::opticalThickness(double k) const
{
    double largest = opticalThicknessOf(lines, k);
    for (const std::vector<Lines>& other : others) largest = std::max(largest, opticalThicknessOf(other, k));
    return largest;
}

double SmearingDesign::thickness() const
{
    double largest = thicknessOf(lines);
    for (const std::vector<Lines>& other : others) largest = std::max(largest, thicknessOf(other));
    return largest;
}

void SmearingDesign::include(const SmearingDesign& other)
{
    if (other.lines != lines && std::find(others.begin(), others.end(), other.lines) == others.end())
        others.push_back(other.lines);
    for (const std::vector<Lines>& more : other.others)
        if (more != lines && std::find(others.begin(), others.end(), more) == others.end()) others.push_back(more);
    mergeSorted(edges, other.edges);
    mergeSorted(corners, other.corners);
    accuracy = std::min(accuracy, other.accuracy);
    headroom = std::max(headroom, other.headroom);
}

SmearingDesign smearingDesignOf(const LayerStack& stack, double accuracy)
{
    SmearingDesign design;
    design.accuracy = accuracy;
    const int layers = std::max(0, stack.layers);
    for (int i = 0; i < layers; ++i) {
        const double square = stack.densityFactor * stack.density[i].real();
        auto same = std::find_if(design.lines.begin(), design.lines.end(),
                                 [&](const SmearingDesign::Lines& l) { return l.criticalSquare == square; });
        if (same == design.lines.end())
            design.lines.push_back({std::abs(stack.thickness[i]), square});
        else
            same->thickness += std::abs(stack.thickness[i]);
    }
    for (int i = 0; i <= layers; ++i) {
        const double square = stack.densityFactor * stack.density[i].real();
        if (square > 0.0) design.edges.push_back(std::sqrt(square));
    }
    std::sort(design.edges.begin(), design.edges.end());
    design.edges.erase(std::unique(design.edges.begin(), design.edges.end()), design.edges.end());
    const double substrate = stack.densityFactor * stack.density[layers].real();
    if (substrate > 0.0) design.corners.push_back(std::sqrt(substrate));
    return design;
}

namespace {

// x on the lattice of ratio `step` nearest to it in proportion (its sign kept, 0 as it is), or,
// `upwards`, the lattice value at or above it.
double onLattice(double x, double step, bool upwards)
{
    if (!(x != 0.0) || !std::isfinite(x)) return x;
    const double steps = std::log(std::abs(x)) / std::log(step);
    return std::copysign(std::pow(step, upwards ? std::ceil(steps) : std::round(steps)), x);
}

}  // namespace

SmearingDesign roundedDesign(const SmearingDesign& design)
{
    constexpr double edgeStep = 1.0 + GaussianSmearing::kEdgeMove;
    auto corner = [&](double x) {
        return std::any_of(design.corners.begin(), design.corners.end(),
                           [&](double c) { return std::abs(c) == std::abs(x); });
    };
    auto edge = [&](double x) { return corner(x) ? x : onLattice(x, edgeStep, false); };
    auto lines = [&](std::vector<SmearingDesign::Lines> given) {
        for (SmearingDesign::Lines& l : given) {
            l.thickness = onLattice(l.thickness, kThicknessStep, true);
            const double k = std::sqrt(std::abs(l.criticalSquare));
            l.criticalSquare = std::copysign(edge(k) * edge(k), l.criticalSquare);
        }
        return given;
    };
    SmearingDesign rounded = design;
    rounded.lines = lines(design.lines);
    for (std::vector<SmearingDesign::Lines>& other : rounded.others) other = lines(other);
    for (double& e : rounded.edges) e = edge(e);
    std::sort(rounded.edges.begin(), rounded.edges.end());
    rounded.edges.erase(std::unique(rounded.edges.begin(), rounded.edges.end()), rounded.edges.end());
    return rounded;
}

double GaussianSmearing::panelWidthFor(double sigma, double thickness) const
{
    const double gaussian = std::sqrt(2.0 * std::log(2.0 / design_.accuracy)) / sigma;
    return kPanelPhase / (kHarmonics * 2.0 * thickness + gaussian);
}

void GaussianSmearing::build(const double* k, double relative, std::size_t count, const SmearingDesign& design)
{
    std::vector<double> sigma(count);
    for (std::size_t i = 0; i < count; ++i) sigma[i] = relative * std::abs(k[i]);
    build(k, sigma.data(), count, design);
}

void GaussianSmearing::build(const double* k, const double* sigma, std::size_t count, const SmearingDesign& design)
{
    for (const SmearingDesign::Lines& l : design.lines)
        if (!(l.thickness >= 0.0) || !std::isfinite(l.thickness) || !std::isfinite(l.criticalSquare))
            throw std::invalid_argument("A line's thickness or critical k² is not a finite number, or the thickness is below 0");
    if (!(design.accuracy > 0.0 && design.accuracy < 1.0))
        throw std::invalid_argument("The accuracy is not between 0 and 1");
    if (!(design.headroom >= 0.0) || !std::isfinite(design.headroom))
        throw std::invalid_argument("The headroom is not a finite number, zero or more");
    for (double edge : design.edges)
        if (!std::isfinite(edge)) throw std::invalid_argument("A critical wave vector is not a finite number");
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(k[i])) refusePoint("k is not a finite number", i);
        if (!(sigma[i] > 0.0) || !std::isfinite(sigma[i])) refusePoint("The resolution σ is not finite and positive", i);
        if (sigma[i] < kSmallestSigma * std::abs(k[i])) refusePoint("The resolution σ is below 1e-9 of k", i);
    }
    design_ = design;
    kernels_ = false;
    reach_ = reachFor(design.accuracy * kTailShare);
    k_.resize(count);
    sigma_.assign(sigma, sigma + count);
    // The reflectivity is even in k: a point below 0 is its mirror's.
    for (std::size_t i = 0; i < count; ++i) k_[i] = std::abs(k[i]);

    // Each point's stretch of k (from 0 up) and the narrowest σ its panels are made for, with
    // the headroom.
    const double wider = 1.0 + design.headroom;
    std::vector<double> from(count), to(count), narrowest(count);
    for (std::size_t i = 0; i < count; ++i) {
        from[i] = std::max(0.0, k_[i] - reachOf(sigma_[i] * wider));
        to[i] = k_[i] + reachOf(sigma_[i] * wider);
        narrowest[i] = sigma_[i] / wider;
    }
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return from[a] < from[b]; });
    // The narrowest σ of the points that touch [a, b].
    auto sigmaOver = [&](double a, double b) {
        double s = HUGE_VAL;
        for (std::size_t j : order) {
            if (from[j] > b) break;
            if (to[j] >= a) s = std::min(s, narrowest[j]);
        }
        return s;
    };
    std::vector<double> edges = design.edges;
    for (double& e : edges) e = std::abs(e);
    std::sort(edges.begin(), edges.end());
    auto isEdge = [&](double x) { return std::binary_search(edges.begin(), edges.end(), x); };
    // The largest optical thickness over [a, b], at its ends (a critical wave vector left out:
    // the panels that touch one shrink towards it instead).
    auto thicknessOver = [&](double a, double b) {
        double t = 0.0;
        if (!isEdge(a)) t = design_.opticalThickness(a);
        if (!isEdge(b)) t = std::max(t, design_.opticalThickness(b));
        return t;
    };

    panels_.clear();
    // The narrowest Gaussian a panel of width h serves where the optical thickness is `thickness`
    // (none when the fringes alone want it narrower: a panel near a critical wave vector, made
    // narrow by its distance to it, which only the Gaussian's width then limits).
    const double gaussianPhase = std::sqrt(2.0 * std::log(2.0 / design.accuracy));
    auto narrowestFor = [&](double h, double thickness) {
        const double room = kPanelPhase / h - kHarmonics * 2.0 * thickness;
        return room > 0.0 ? gaussianPhase / room : gaussianPhase * h / kPanelPhase;
    };
    // The panels of [s, t]: each as wide as its Gaussians and fringes allow, and near a critical
    // wave vector at either end no wider than kGrowth times its distance to it, down to a first
    // panel of kFirstPanel of the widest one there.
    auto segment = [&](double s, double t) {
        const bool gradeStart = isEdge(s), gradeEnd = isEdge(t);
        const double first = kFirstPanel * panelWidthFor(sigmaOver(s, t), 0.0);
        double x = s;
        if (gradeStart) {
            const double b = std::min(t, s + first);
            panels_.push_back({s, b, narrowestFor(b - s, HUGE_VAL)});
            x = b;
        }
        while (x < t) {
            double limit = t - x;
            bool graded = false;
            if (gradeStart && kGrowth * (x - s) < limit) {
                limit = kGrowth * (x - s);
                graded = true;
            }
            if (gradeEnd && t - x > first && (t - x) * kGrowth / (1.0 + kGrowth) < limit) {
                limit = (t - x) * kGrowth / (1.0 + kGrowth);
                graded = true;
            }
            // The widest panel its own Gaussians and fringes allow: narrower as it grows.
            double h = panelWidthFor(sigmaOver(x, x), thicknessOver(x, x));
            for (int iteration = 0; iteration < 60; ++iteration) {
                const double allowed = panelWidthFor(sigmaOver(x, x + h), thicknessOver(x, std::min(t, x + h)));
                if (h <= allowed) break;
                h = allowed;
            }
            if (h < limit) graded = false;
            h = std::min(h, limit);
            // No narrower than the first panel of a critical wave vector: only next to one the
            // design leaves out, which the Gaussian's width alone then limits.
            if (h < first) {
                h = first;
                graded = true;
            }
            const double b = x + h >= t || (gradeEnd && t - x <= first) ? t : x + h;
            const bool touchesEdge = gradeEnd && b == t;
            panels_.push_back({x, b, narrowestFor(b - x, graded || touchesEdge ? 0.0 : thicknessOver(x, b))});
            x = b;
        }
    };
    // The stretches of k the points cover together, each cut at the critical wave vectors in it.
    coverFrom_.assign(count, 0.0);
    coverTo_.assign(count, 0.0);
    for (std::size_t n = 0; n < count;) {
        const double s = from[order[n]];
        double t = to[order[n]];
        std::size_t m = n + 1;
        while (m < count && from[order[m]] <= t) t = std::max(t, to[order[m++]]);
        for (std::size_t j = n; j < m; ++j) {
            coverFrom_[order[j]] = s;
            coverTo_[order[j]] = t;
        }
        double at = s;
        for (double e : edges) {
            if (e <= s || e >= t) continue;
            segment(at, e);
            at = e;
        }
        segment(at, t);
        n = m;
    }

    const Rule& rule = gaussLegendre();
    nodes_.clear();
    quadrature_.clear();
    for (const Panel& p : panels_) {
        const double middle = (p.from + p.to) / 2.0, half = (p.to - p.from) / 2.0;
        for (int j = 0; j < kOrder; ++j) {
            nodes_.push_back(middle + half * rule.node[j]);
            quadrature_.push_back(half * rule.weight[j]);
        }
    }
    if (!reweigh(sigma_.data())) throw std::logic_error("The fine grid does not reach its own points");
}

bool GaussianSmearing::reaches(std::size_t i, double sigma) const
{
    if (!(sigma > 0.0) || !std::isfinite(sigma)) return false;
    const double lo = std::max(0.0, k_[i] - reachOf(sigma)), hi = k_[i] + reachOf(sigma);
    if (lo < coverFrom_[i] || hi > coverTo_[i]) return false;
    auto p = std::upper_bound(panels_.begin(), panels_.end(), lo, [](double x, const Panel& q) { return x < q.to; });
    for (; p != panels_.end() && p->from <= hi; ++p)
        if (sigma < p->narrowest * (1.0 - 1e-9)) return false;
    return true;
}

void GaussianSmearing::weigh(std::size_t i, double sigma, std::vector<double>& weights)
{
    const double k = k_[i];
    const double lo = std::max(0.0, k - reachOf(sigma)), hi = k + reachOf(sigma);
    const bool mirrored = k - reachOf(sigma) < 0.0;
    const std::size_t first = static_cast<std::size_t>(std::lower_bound(nodes_.begin(), nodes_.end(), lo) - nodes_.begin());
    const std::size_t last = static_cast<std::size_t>(std::upper_bound(nodes_.begin(), nodes_.end(), hi) - nodes_.begin());
    first_[i] = first;
    counts_[i] = last - first;
    weightAt_[i] = weights.size();
    const double scale = -1.0 / (2.0 * sigma * sigma);
    const std::size_t count = last - first;
    double* g = exponents(count);
    for (std::size_t j = 0; j < count; ++j) {
        const double d = nodes_[first + j] - k;
        g[j] = scale * d * d;
    }
    exponentials(g, count);
    if (mirrored) {
        double* m = g + (count + 3) / 4 * 4;
        for (std::size_t j = 0; j < count; ++j) {
            const double d = nodes_[first + j] + k;
            m[j] = scale * d * d;
        }
        exponentials(m, count);
        for (std::size_t j = 0; j < count; ++j) g[j] += m[j];
    }
    double total = 0.0;
    weights.resize(weightAt_[i] + count);
    double* w = weights.data() + weightAt_[i];
    for (std::size_t j = 0; j < count; ++j) {
        w[j] = quadrature_[first + j] * g[j];
        total += w[j];
    }
    for (std::size_t j = 0; j < count; ++j) w[j] /= total;
}

double* GaussianSmearing::exponents(std::size_t count)
{
    // Room for two rows, each a whole number of vector steps.
    const std::size_t row = (count + 3) / 4 * 4;
    if (scratch_.size() < 2 * row) scratch_.resize(2 * row);
    return scratch_.data();
}

// The density of a kernel at x: piecewise linear through each weight over its cell's width.
static double kernelDensity(const TabulatedKernel& kernel, double x)
{
    const std::vector<double>& k = kernel.k;
    const std::size_t n = k.size();
    if (!(x >= k.front() && x <= k.back())) return 0.0;
    auto density = [&](std::size_t j) {
        const double cell = ((j + 1 < n ? k[j + 1] : k[j]) - (j > 0 ? k[j - 1] : k[j])) / 2.0;
        return kernel.weight[j] / cell;
    };
    std::size_t j = static_cast<std::size_t>(std::upper_bound(k.begin(), k.end(), x) - k.begin());
    if (j >= n) return density(n - 1);
    j = std::max<std::size_t>(j, 1);
    const double t = (x - k[j - 1]) / (k[j] - k[j - 1]);
    return density(j - 1) * (1.0 - t) + density(j) * t;
}

void GaussianSmearing::build(const TabulatedKernel* kernels, std::size_t count, const SmearingDesign& design)
{
    // The grid of Gaussians kKernelWidths of each table's narrowest spacing wide, one at each
    // abscissa: together they reach over every kernel.
    std::vector<double> centres, widths;
    for (std::size_t i = 0; i < count; ++i) {
        const TabulatedKernel& kernel = kernels[i];
        if (kernel.k.size() < 2 || kernel.weight.size() != kernel.k.size())
            refusePoint("The resolution kernel has fewer than two abscissae or not one weight each", i);
        double sum = 0.0, spacing = HUGE_VAL;
        for (std::size_t j = 0; j < kernel.k.size(); ++j) {
            if (!std::isfinite(kernel.k[j]) || !std::isfinite(kernel.weight[j]))
                refusePoint("The resolution kernel holds a value that is not a finite number", i);
            if (j > 0 && !(kernel.k[j] > kernel.k[j - 1])) refusePoint("The resolution kernel's abscissae are out of order", i);
            if (kernel.weight[j] < 0.0) refusePoint("The resolution kernel has a weight below 0", i);
            if (j > 0) spacing = std::min(spacing, kernel.k[j] - kernel.k[j - 1]);
            sum += kernel.weight[j];
        }
        if (!(std::abs(sum - 1.0) <= 1e-6)) refusePoint("The resolution kernel's weights do not sum to 1", i);
        for (double k : kernel.k) {
            centres.push_back(k);
            widths.push_back(std::max(kKernelWidths * spacing, kSmallestSigma * std::abs(k) * 2.0));
        }
    }
    SmearingDesign exact = design;
    exact.headroom = 0.0;
    build(centres.data(), widths.data(), centres.size(), exact);
    // Each point's own weights on that grid.
    kernels_ = true;
    k_.resize(count);
    sigma_.assign(count, 0.0);
    first_.assign(count, 0);
    counts_.assign(count, 0);
    weightAt_.assign(count, 0);
    weights_.clear();
    const Rule& rule = gaussLegendre();
    for (std::size_t i = 0; i < count; ++i) {
        const TabulatedKernel& kernel = kernels[i];
        k_[i] = std::abs((kernel.k.front() + kernel.k.back()) / 2.0);
        const double lo = std::max(0.0, kernel.k.front()), hi = std::max(std::abs(kernel.k.front()), kernel.k.back());
        // The panels over [lo, hi], and where the density turns: at its abscissae and their mirrors.
        std::size_t panel = static_cast<std::size_t>(
            std::upper_bound(panels_.begin(), panels_.end(), lo, [](double x, const Panel& q) { return x < q.to; }) -
            panels_.begin());
        std::vector<double> turns;
        for (double k : kernel.k) turns.push_back(std::abs(k));
        std::sort(turns.begin(), turns.end());
        first_[i] = panel * kOrder;
        weightAt_[i] = weights_.size();
        double total = 0.0;
        for (; panel < panels_.size() && panels_[panel].from < hi; ++panel) {
            // Each node's weight is ∫ density·L over the panel, L the node's polynomial among the
            // panel's nodes (1 there, 0 at the others): the density, straight between its turns,
            // times a polynomial of the panel's order, integrated exactly piece by piece.
            const Panel& p = panels_[panel];
            const double middle = (p.from + p.to) / 2.0, half = (p.to - p.from) / 2.0;
            std::vector<double> cuts{p.from};
            for (double t : turns)
                if (t > p.from && t < p.to) cuts.push_back(t);
            cuts.push_back(p.to);
            double w[kOrder] = {};
            for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
                const double m = (cuts[c] + cuts[c + 1]) / 2.0, h = (cuts[c + 1] - cuts[c]) / 2.0;
                for (int q = 0; q < kOrder; ++q) {
                    const double x = m + h * rule.node[q];
                    const double density = kernelDensity(kernel, x) + kernelDensity(kernel, -x);
                    if (density == 0.0) continue;
                    const double t = (x - middle) / half;
                    for (int j = 0; j < kOrder; ++j) {
                        double l = 1.0;
                        for (int n = 0; n < kOrder; ++n)
                            if (n != j) l *= (t - rule.node[n]) / (rule.node[j] - rule.node[n]);
                        w[j] += h * rule.weight[q] * density * l;
                    }
                }
            }
            for (int j = 0; j < kOrder; ++j) {
                weights_.push_back(w[j]);
                total += w[j];
            }
        }
        counts_[i] = weights_.size() - weightAt_[i];
        if (!(total > 0.0)) refusePoint("The resolution kernel is beyond the fine grid", i);
        for (std::size_t j = weightAt_[i]; j < weights_.size(); ++j) weights_[j] /= total;
    }
    layOut();
}

bool GaussianSmearing::reweigh(const double* sigma)
{
    if (kernels_) return false;
    const std::size_t n = k_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (!reaches(i, sigma[i])) return false;
    sigma_.assign(sigma, sigma + n);
    first_.assign(n, 0);
    counts_.assign(n, 0);
    weightAt_.assign(n, 0);
    std::vector<double> weights;
    weights.reserve(weights_.size());
    for (std::size_t i = 0; i < n; ++i) weigh(i, sigma_[i], weights);
    weights_ = std::move(weights);
    layOut();
    return true;
}

bool GaussianSmearing::serves(const SmearingDesign& design) const
{
    if (panels_.empty()) return false;
    if (design.thickness() > design_.thickness() * (1.0 + design_.headroom)) return false;
    // The panel that holds x inside it, not on its ends; none: null.
    auto inside = [&](double x) -> const Panel* {
        auto p = std::upper_bound(panels_.begin(), panels_.end(), x, [](double y, const Panel& q) { return y < q.to; });
        return p != panels_.end() && p->from < x ? &*p : nullptr;
    };
    for (double corner : design.corners)
        if (inside(std::abs(corner))) return false;
    for (double edge : design.edges) {
        edge = std::abs(edge);
        if (!inside(edge)) continue;
        const bool near = std::any_of(design_.edges.begin(), design_.edges.end(),
                                      [&](double e) { return std::abs(edge - std::abs(e)) <= kEdgeMove * std::abs(e); });
        if (!near) return false;
    }
    return true;
}

double GaussianSmearing::weight(std::size_t i, std::size_t node) const
{
    if (node < first_[i] || node >= first_[i] + counts_[i]) return 0.0;
    return weights_[weightAt_[i] + (node - first_[i])];
}

void GaussianSmearing::layOut()
{
    constexpr std::size_t step = SmearingTable::kStep;
    const std::size_t n = k_.size();
    table_.count = n;
    table_.first.assign(n, 0);
    table_.at.assign(n, 0);
    table_.length.assign(n, 0);
    table_.weight.clear();
    for (std::size_t i = 0; i < n; ++i) {
        // Whole steps within the grid (its nodes come eight a panel).
        const std::size_t length = (counts_[i] + step - 1) / step * step;
        const std::size_t first = std::min(first_[i], nodes_.size() - length);
        table_.first[i] = first;
        table_.at[i] = table_.weight.size();
        table_.length[i] = length;
        table_.weight.resize(table_.weight.size() + length, 0.0);
        double* w = table_.weight.data() + table_.at[i] + (first_[i] - first);
        for (std::size_t j = 0; j < counts_[i]; ++j) w[j] = weights_[weightAt_[i] + j];
    }
}

void GaussianSmearing::average(const double* fineR, double* out) const
{
    if (kernelPathInUse() != KernelPath::Scalar && kernelPathAvailable(KernelPath::Avx2)) {
        averageAvx2(table_.first.data(), table_.at.data(), table_.length.data(), table_.weight.data(), table_.count,
                    fineR, out);
        return;
    }
    constexpr std::size_t step = SmearingTable::kStep;
    for (std::size_t i = 0; i < table_.count; ++i) {
        const double* w = table_.weight.data() + table_.at[i];
        const double* r = fineR + table_.first[i];
        double lane[step] = {};
        for (std::size_t s = 0; s < table_.length[i]; s += step)
            for (std::size_t j = 0; j < step; ++j) lane[j] += w[s + j] * r[s + j];
        out[i] = ((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]));
    }
}

void GaussianSmearing::curve(const StackKernel& kernel, std::vector<double>& fine, double* out) const
{
    fine.resize(nodes_.size());
    kernel.reflectivity(nodes_.data(), nodes_.size(), fine.data());
    average(fine.data(), out);
}

}  // namespace reflectivity
