// The reflectivity kernel: recursion over the layer stack and the resolution window weights.
//
// Complex arithmetic is written out on real and imaginary parts: the library's complex
// operators guard against overflow cases that cannot arise here and cost more than the
// recursion itself. NaN and infinity still propagate (no fast-math).
#include "kernel.h"

#include "engine/model/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace reflectivity {

namespace {

struct Cx {
    double re;
    double im;
};

inline Cx add(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx sub(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
inline Cx mul(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

inline Cx div(Cx a, Cx b)
{
    double den = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / den, (a.im * b.re - a.re * b.im) / den};
}

// Principal square root: real part not negative; on the negative real axis the sign of the
// imaginary part follows the sign of the input's imaginary zero, as the standard csqrt does.
inline Cx principalSqrt(Cx z)
{
    if (z.re == 0.0 && z.im == 0.0) return {0.0, z.im};
    double m = std::sqrt(z.re * z.re + z.im * z.im);
    if (z.re >= 0.0) {
        double t = std::sqrt(0.5 * (m + z.re));
        return {t, z.im / (2.0 * t)};
    }
    double t = std::sqrt(0.5 * (m - z.re));
    return {std::fabs(z.im) / (2.0 * t), std::copysign(t, z.im)};
}

inline Cx cexp(Cx z)
{
    double e = std::exp(z.re);
    double s, c;
    ::sincos(z.im, &s, &c);
    return {e * c, e * s};
}

// (a − b)/(a + b), times exp(−2·a·b·σ²) when the interface is rough. Two media whose normal
// wave vectors are both 0 (equal densities at their common critical edge) reflect nothing:
// the coefficient 0/0 is 0.
inline Cx interfaceCoefficient(Cx a, Cx b, bool rough, double minusTwoSigmaSquared)
{
    Cx sum = add(a, b);
    Cx difference = sub(a, b);
    if (sum.re == 0.0 && sum.im == 0.0 && difference.re == 0.0 && difference.im == 0.0) return {0.0, 0.0};
    Cx r = div(difference, sum);
    if (!rough) return r;
    Cx ab = mul(a, b);
    return mul(r, cexp({ab.re * minusTwoSigmaSquared, ab.im * minusTwoSigmaSquared}));
}

}  // namespace

std::complex<double> roughnessFactor(std::complex<double> a, std::complex<double> b, double sigma)
{
    if (!(sigma > 0.0)) return {1.0, 0.0};
    Cx ab = mul({a.real(), a.imag()}, {b.real(), b.imag()});
    double f = -2.0 * (sigma * sigma);
    Cx e = cexp({ab.re * f, ab.im * f});
    return {e.re, e.im};
}

void StackKernel::prepare(const LayerStack& stack)
{
    layers_ = stack.layers < 0 ? 0 : stack.layers;
    sloped_ = false;
    lines_.resize(static_cast<std::size_t>(layers_) + 1);
    for (int i = 0; i <= layers_; ++i) {
        Line& line = lines_[static_cast<std::size_t>(i)];
        line.potentialRe = stack.densityFactor * stack.density[i].real();
        line.potentialIm = stack.densityFactor * stack.density[i].imag();
        line.slope = stack.densitySlope ? stack.densityFactor * stack.densitySlope[i] : 0.0;
        if (line.slope != 0.0) sloped_ = true;
        line.twoThickness = 2.0 * stack.thickness[i];
        double sigma = stack.roughness[i];
        line.rough = sigma > 0.0;
        line.minusTwoSigmaSquared = -2.0 * (sigma * sigma);
    }
}

std::complex<double> StackKernel::amplitude(double k) const
{
    const double k2 = k * k;
    const Line* lines = lines_.data();
    // kz² = k² − factor·ρ(k); the imaginary part is formed as 0 − x so that a lossless line
    // (x = ±0) gives +0 and the root on the evanescent side has a positive imaginary part.
    auto kz = [&](const Line& line) {
        double im = sloped_ ? line.potentialIm - line.slope * k : line.potentialIm;
        return principalSqrt({k2 - line.potentialRe, 0.0 - im});
    };
    const Cx vacuum{k, 0.0};
    const int n = layers_;
    const Line& substrate = lines[n];
    Cx kzS = kz(substrate);
    if (n == 0) {
        Cx r = interfaceCoefficient(vacuum, kzS, substrate.rough, substrate.minusTwoSigmaSquared);
        return {r.re, r.im};
    }
    Cx kzC = kz(lines[n - 1]);
    Cx r = interfaceCoefficient(kzC, kzS, substrate.rough, substrate.minusTwoSigmaSquared);
    for (int m = n; m >= 1; --m) {
        const Line& line = lines[m - 1];
        // Phase across line m: exp(2i·kz·d).
        r = mul(r, cexp({-kzC.im * line.twoThickness, kzC.re * line.twoThickness}));
        Cx kzU = m == 1 ? vacuum : kz(lines[m - 2]);
        Cx rm = interfaceCoefficient(kzU, kzC, line.rough, line.minusTwoSigmaSquared);
        r = div(add(rm, r), add({1.0, 0.0}, mul(rm, r)));
        kzC = kzU;
    }
    return {r.re, r.im};
}

namespace {

bool hasAvx512()
{
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    return available;
}

bool hasAvx2()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

}  // namespace

bool kernelPathAvailable(KernelPath path)
{
    switch (path) {
    case KernelPath::Scalar: return true;
    case KernelPath::Avx2: return hasAvx2();
    case KernelPath::Avx512: return hasAvx512();
    }
    return false;
}

KernelPath bestKernelPath()
{
    static const KernelPath best =
        hasAvx512() ? KernelPath::Avx512 : hasAvx2() ? KernelPath::Avx2 : KernelPath::Scalar;
    return best;
}

namespace {
std::atomic<int> g_chosenPath{-1};  // -1: the best
// Set on a thread while the stacks it evaluates share their lines (LinesShared).
thread_local bool t_linesShared = false;
}

KernelPath kernelPathInUse()
{
    const int chosen = g_chosenPath.load(std::memory_order_relaxed);
    return chosen < 0 ? bestKernelPath() : static_cast<KernelPath>(chosen);
}

bool useKernelPath(KernelPath path)
{
    if (!kernelPathAvailable(path)) return false;
    g_chosenPath.store(static_cast<int>(path));
    return true;
}

void useBestKernelPath() { g_chosenPath.store(-1); }

const char* kernelPathName(KernelPath path)
{
    switch (path) {
    case KernelPath::Scalar: return "scalar";
    case KernelPath::Avx2: return "AVX2";
    case KernelPath::Avx512: return "AVX-512";
    }
    return "";
}

double StackKernel::reflectivity(double k) const
{
    double r;
    reflectivity(&k, 1, &r);
    return r;
}

void StackKernel::reflectivity(const double* k, std::size_t count, double* out, KernelPath path) const
{
    switch (path) {
    case KernelPath::Avx512:
        detail::reflectivityAvx512(lines_.data(), layers_, sloped_, k, count, out);
        return;
    case KernelPath::Avx2:
        detail::reflectivityAvx2(lines_.data(), layers_, sloped_, k, count, out);
        return;
    case KernelPath::Scalar:
        break;
    }
    for (std::size_t j = 0; j < count; ++j) {
        std::complex<double> r = amplitude(k[j]);
        out[j] = r.real() * r.real() + r.imag() * r.imag();
    }
}

void StackKernel::reflectivity(const double* k, std::size_t count, double* out) const
{
    const KernelPath path = kernelPathInUse();
    const std::size_t lines = lines_.size();
    const int threads = count * lines >= kSplitWork ? evaluationThreads() : 1;
    // Several blocks a thread, taken in turn: a thread the system runs late takes fewer.
    std::size_t blocks = threads <= 1 ? 1
                                      : std::max(std::min<std::size_t>(static_cast<std::size_t>(threads) * kBlocksPerThread,
                                                                       count / kMinBlockPoints),
                                                 std::min(count / 8, count * lines / kMinBlockWork));
    if (blocks <= 1) {
        reflectivity(k, count, out, path);
        return;
    }
    // Contiguous blocks of whole vector steps (eight points), the last one taking the rest. A
    // block holds only part of the points: the calling thread keeps no lines for it.
    const std::size_t steps = (count + 7) / 8;
    const LinesShared unshared(false);
    runBlocks(static_cast<int>(blocks), [&](int b) {
        const std::size_t from = std::min(count, steps * static_cast<std::size_t>(b) / blocks * 8);
        const std::size_t to = std::min(count, steps * static_cast<std::size_t>(b + 1) / blocks * 8);
        if (to > from) reflectivity(k + from, to - from, out + from, path);
    });
}

namespace {

// Points times lines a thread keeps at most (some 6 MB).
constexpr std::size_t kMaxKept = 131072;

// The same number to the bit (a −0 is not a 0, a NaN is itself): what is taken is what would
// have been computed.
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

struct KeptStore {
    std::vector<double> k;  // the points the lines were kept for
    std::vector<detail::KernelLine> lines;
    bool sloped = false;
    std::vector<double> values;  // six arrays of lines · stride
    std::vector<char> same;      // three flags a line
    detail::KeptLines view{};
};

}  // namespace

bool detail::linesSharedOnThisThread() { return t_linesShared; }

const detail::KeptLines* detail::keptLinesFor(const KernelLine* lines, int layers, bool sloped, const double* k,
                                               std::size_t count)
{
    const std::size_t n = static_cast<std::size_t>(layers < 0 ? 0 : layers) + 1;
    if (n * count > kMaxKept) return nullptr;
    thread_local KeptStore kept;
    const std::size_t stride = (count + 7) / 8 * 8;
    // The same points to the bit, compared as bytes.
    const bool samePoints = kept.k.size() == count && std::memcmp(k, kept.k.data(), count * sizeof(double)) == 0 &&
                            kept.lines.size() == n && kept.sloped == sloped;
    if (!samePoints) {
        kept.k.assign(k, k + count);
        kept.values.assign(6 * n * stride, 0.0);
    }
    kept.same.assign(3 * n, 0);
    char* kzSame = kept.same.data();
    char* rmSame = kzSame + n;
    char* phaseSame = rmSame + n;
    if (samePoints) {
        for (std::size_t i = 0; i < n; ++i) {
            const KernelLine& a = lines[i];
            const KernelLine& b = kept.lines[i];
            kzSame[i] = sameBits(a.potentialRe, b.potentialRe) && sameBits(a.potentialIm, b.potentialIm) &&
                        sameBits(a.slope, b.slope);
            rmSame[i] = kzSame[i] && (i == 0 || kzSame[i - 1]) && a.rough == b.rough &&
                        sameBits(a.minusTwoSigmaSquared, b.minusTwoSigmaSquared);
            phaseSame[i] = kzSame[i] && sameBits(a.twoThickness, b.twoThickness);
        }
    }
    kept.lines.assign(lines, lines + n);
    kept.sloped = sloped;
    double* v = kept.values.data();
    const std::size_t size = n * stride;
    kept.view = {stride, v, v + size, v + 2 * size, v + 3 * size, v + 4 * size, v + 5 * size, kzSame, rmSame, phaseSame};
    return &kept.view;
}

LinesShared::LinesShared(bool shared) : outer_(t_linesShared) { t_linesShared = shared; }

LinesShared::~LinesShared() { t_linesShared = outer_; }

double reflectivityAt(const LayerStack& stack, double k)
{
    return StackKernel(stack).reflectivity(k);
}

void setWindowWeights(const double* fineK, double halfWidth, WeightRule rule, ResolutionWindow& window)
{
    double K[kWindowPoints];
    for (int m = 0; m < kWindowPoints; ++m) K[m] = fineK[window.index[m]];
    const double centre = K[kWindowCentre];
    const double w2 = halfWidth * halfWidth;
    double lower = K[0] - (K[1] - K[0]) / 2.0;
    double total = 0.0;
    for (int m = 0; m < kWindowPoints; ++m) {
        double upper;
        if (m < kWindowPoints - 1)
            upper = (K[m] + K[m + 1]) / 2.0;
        else if (rule.lastCell == LastCell::PreviousStep)
            upper = K[m] + (K[m - 1] - K[m - 2]) / 2.0;
        else
            upper = K[m] + (K[m] - K[m - 1]) / 2.0;
        double d = K[m] - centre;
        double g = (upper - lower) * std::exp(-rule.ln2 * (d * d) / w2);
        window.weight[m] = g;
        total += g;
        lower = upper;
    }
    window.total = total;
}

void WindowTable::build(const ResolutionWindow* windows, std::size_t n)
{
    count = n;
    const std::size_t groups = (n + kGroup - 1) / kGroup;
    index.assign(groups * kWindowPoints * kGroup, 0);
    weight.assign(groups * kWindowPoints * kGroup, 0.0);
    total.assign(groups * kGroup, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t group = i / kGroup, lane = i % kGroup;
        for (int m = 0; m < kWindowPoints; ++m) {
            const std::size_t at = (group * kWindowPoints + static_cast<std::size_t>(m)) * kGroup + lane;
            index[at] = windows[i].index[m];
            weight[at] = windows[i].weight[m];
        }
        total[i] = windows[i].total;
    }
}

void averageOverWindows(const WindowTable& table, const double* fineR, double* out)
{
    static_assert(sizeof(int) == sizeof(std::int32_t));
    if (kernelPathInUse() != KernelPath::Scalar && kernelPathAvailable(KernelPath::Avx2)) {
        detail::averageWindowsAvx2(reinterpret_cast<const int*>(table.index.data()), table.weight.data(),
                                   table.total.data(), table.count, fineR, out);
        return;
    }
    for (std::size_t i = 0; i < table.count; ++i) {
        const std::size_t group = i / WindowTable::kGroup, lane = i % WindowTable::kGroup;
        double sum = 0.0;
        for (int m = 0; m < kWindowPoints; ++m) {
            const std::size_t at = (group * kWindowPoints + static_cast<std::size_t>(m)) * WindowTable::kGroup + lane;
            sum += table.weight[at] * fineR[table.index[at]];
        }
        out[i] = sum / table.total[i];
    }
}

}  // namespace reflectivity
