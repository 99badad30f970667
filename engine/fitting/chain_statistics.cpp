// Percentiles, moments, autocorrelation times and correlations of a chain.
#include "engine/fitting/chain_statistics.h"

#include "engine/model/worker_pool.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace sepdrin {

namespace {

using Complex = std::complex<double>;

// a·b, the schoolbook product: std::complex's own operator also mends infinities and NaN, which
// never occur here, through a library call for every product. For finite numbers the two agree
// to the bit.
inline Complex times(Complex a, Complex b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// In-place radix-2 FFT (size a power of 2); `inverse` without the 1/N. `twiddle` holds
// exp(−2πik/N), k = 0 .. N/2 − 1.
void fft(std::vector<Complex>& a, const std::vector<Complex>& twiddle, bool inverse)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // The butterflies on the parts as doubles (a complex number is laid out as two): the compiler
    // otherwise passes each product through memory, half by half.
    double* const parts = reinterpret_cast<double*>(a.data());
    const double sign = inverse ? -1.0 : 1.0;
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t halfLen = len / 2, stride = n / len;
        for (std::size_t i = 0; i < n; i += len) {
            for (std::size_t k = 0; k < halfLen; ++k) {
                const double wr = twiddle[k * stride].real(), wi = sign * twiddle[k * stride].imag();
                double* const u = parts + 2 * (i + k);
                double* const v = parts + 2 * (i + k + halfLen);
                const double vr = v[0] * wr - v[1] * wi, vi = v[0] * wi + v[1] * wr;
                const double ur = u[0], ui = u[1];
                u[0] = ur + vr;
                u[1] = ui + vi;
                v[0] = ur - vr;
                v[1] = ui - vi;
            }
        }
    }
}

std::vector<Complex> twiddles(std::size_t n)
{
    std::vector<Complex> w(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k) {
        const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
        w[k] = Complex(std::cos(angle), std::sin(angle));
    }
    return w;
}

}  // namespace

double integratedAutocorrelationTime(const std::vector<double>& series, int length, double c)
{
    if (length < 2) return 1.0;
    const int count = static_cast<int>(series.size() / static_cast<std::size_t>(length));
    std::size_t n = 1;
    while (n < 2 * static_cast<std::size_t>(length)) n <<= 1;
    const std::vector<Complex> twiddle = twiddles(n);
    // The mean of the series' normalised autocorrelation functions, as one transform back of the
    // mean of their power spectra, each over its own lag-0 value (Σ P / N).
    std::vector<Complex> mean(n, Complex(0.0, 0.0));
    std::vector<Complex> z(n);
    int used = 0;
    auto add = [&](const std::vector<double>& power) {
        double zero = 0.0;
        for (double p : power) zero += p;
        if (!(zero > 0.0)) return;  // no spread
        for (std::size_t k = 0; k < n; ++k) mean[k] += power[k] / zero;
        ++used;
    };
    std::vector<double> px(n), py(n);
    for (int s = 0; s < count; s += 2) {
        // Two real series in one complex transform: x in the real part, y in the imaginary part.
        const double* x = &series[static_cast<std::size_t>(s) * length];
        const double* y = s + 1 < count ? &series[static_cast<std::size_t>(s + 1) * length] : nullptr;
        double mx = 0.0, my = 0.0;
        for (int t = 0; t < length; ++t) {
            mx += x[t];
            if (y) my += y[t];
        }
        mx /= length;
        my /= length;
        for (int t = 0; t < length; ++t) z[static_cast<std::size_t>(t)] = Complex(x[t] - mx, y ? y[t] - my : 0.0);
        std::fill(z.begin() + length, z.end(), Complex(0.0, 0.0));
        fft(z, twiddle, false);
        // X(k) = (Z(k) + conj Z(N−k))/2, Y(k) = (Z(k) − conj Z(N−k))/2i.
        for (std::size_t k = 0; k < n; ++k) {
            const Complex zk = z[k], zc = std::conj(z[(n - k) % n]);
            px[k] = std::norm(0.5 * (zk + zc));
            py[k] = std::norm(times(Complex(0.0, -0.5), zk - zc));
        }
        add(px);
        if (y) add(py);
    }
    if (used == 0) return static_cast<double>(length);
    // Back: the mean autocorrelation, ρ(0) its first value.
    fft(mean, twiddle, true);
    const double rho0 = mean[0].real();
    double tau = 1.0;
    for (int m = 1; m < length; ++m) {
        tau += 2.0 * mean[static_cast<std::size_t>(m)].real() / rho0;
        if (static_cast<double>(m) >= c * tau) return std::max(tau, 1.0);
    }
    return std::max(tau, 1.0);
}

double percentile(std::vector<double>& values, double p)
{
    if (values.empty()) return std::nan("");
    const double h = static_cast<double>(values.size() - 1) * p / 100.0;
    const std::size_t below = std::min(static_cast<std::size_t>(std::floor(h)), values.size() - 1);
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(below);
    std::nth_element(values.begin(), at, values.end());
    const double low = *at;
    if (below + 1 >= values.size()) return low;
    // The next order statistic: the least of those above.
    const double high = *std::min_element(at + 1, values.end());
    return low + (h - static_cast<double>(below)) * (high - low);
}

ChainSummary summariseChain(const double* samples, long long kept, int walkers, int dims, int thin)
{
    ChainSummary summary;
    summary.values.resize(static_cast<std::size_t>(dims));
    summary.correlation.assign(static_cast<std::size_t>(dims) * dims, 0.0);
    summary.stepsUsed = kept * thin;
    const std::size_t count = static_cast<std::size_t>(kept) * walkers;
    const std::size_t n = static_cast<std::size_t>(dims);
    if (count == 0) return summary;
    auto at = [&](std::size_t sample, int walker, std::size_t d) {
        return samples[(sample * walkers + static_cast<std::size_t>(walker)) * n + d];
    };

    std::vector<double> mean(n, 0.0);
    // Each value on its own thread: its autocorrelation time on its series walker by walker,
    // then its percentiles on the same series reordered.
    reflectivity::runBlocks(dims, [&](int block) {
        const std::size_t d = static_cast<std::size_t>(block);
        ValueSummary& v = summary.values[d];
        std::vector<double> series(count);
        for (std::size_t s = 0; s < static_cast<std::size_t>(kept); ++s)
            for (int w = 0; w < walkers; ++w)
                series[static_cast<std::size_t>(w) * static_cast<std::size_t>(kept) + s] = at(s, w, d);
        double sum = 0.0;
        for (double x : series) sum += x;
        v.mean = sum / static_cast<double>(count);
        double squares = 0.0;
        for (double x : series) squares += (x - v.mean) * (x - v.mean);
        v.standardDeviation = count > 1 ? std::sqrt(squares / static_cast<double>(count - 1)) : 0.0;
        mean[d] = v.mean;
        const double tauKept = integratedAutocorrelationTime(series, static_cast<int>(kept));
        v.tau = tauKept * thin;
        v.effectiveSamples = static_cast<double>(count) / tauKept;
        v.median = percentile(series, 50.0);
        v.lower = percentile(series, 15.87);
        v.upper = percentile(series, 84.13);
    });

    // Each row of the covariance on its own thread, every sum in the samples' order.
    std::vector<double> covariance(n * n, 0.0);
    reflectivity::runBlocks(dims, [&](int block) {
        const std::size_t j = static_cast<std::size_t>(block);
        double* row = &covariance[j * n];
        for (std::size_t s = 0; s < static_cast<std::size_t>(kept); ++s)
            for (int w = 0; w < walkers; ++w) {
                const double dj = at(s, w, j) - mean[j];
                for (std::size_t k = 0; k <= j; ++k) row[k] += dj * (at(s, w, k) - mean[k]);
            }
    });
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = 0; k <= j; ++k) {
            const double denominator = std::sqrt(covariance[j * n + j] * covariance[k * n + k]);
            double r = j == k ? 1.0 : (denominator > 0.0 ? covariance[j * n + k] / denominator : 0.0);
            summary.correlation[j * n + k] = summary.correlation[k * n + j] = r;
        }

    double longest = 0.0;
    for (const ValueSummary& v : summary.values) longest = std::max(longest, v.tau);
    const double needed = kConvergenceTaus * longest;
    summary.converged = static_cast<double>(summary.stepsUsed) > needed;
    if (!summary.converged)
        summary.moreSteps = static_cast<long long>(std::floor(needed)) + 1 - summary.stepsUsed;
    return summary;
}

}  // namespace sepdrin
