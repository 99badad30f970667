// The plain forms of the read loops, and the choice of form.
#include "pelmora/core/count_kernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace pelmora::kernels {

// Asks the processor once, on the first call, and the static keeps the answer for every later
// choice made by columnExtremes, roundReals and roundFloats.
bool haveAvx2()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// Eight running minima, maxima and below-positive values are kept, lane k taking counts k, k+8,
// k+16 and so on; the counts after the last full group of eight go to lane 0, and the lanes are
// folded into one at the end. With n of 0 the result is the starting values: low INT32_MAX, high
// INT32_MIN, belowPositive UINT32_MAX.
ColumnExtremes columnExtremesPlain(const std::int32_t* counts, std::size_t n)
{
    // Eight lanes wide so that the lanes' comparisons overlap.
    constexpr std::size_t kLanes = 8;
    std::int32_t lows[kLanes], highs[kLanes];
    std::uint32_t belows[kLanes];
    for (std::size_t k = 0; k < kLanes; ++k) {
        lows[k] = std::numeric_limits<std::int32_t>::max();
        highs[k] = std::numeric_limits<std::int32_t>::min();
        belows[k] = std::numeric_limits<std::uint32_t>::max();
    }
    auto take = [](std::int32_t v, std::int32_t& low, std::int32_t& high, std::uint32_t& below) {
        low = v < low ? v : low;
        high = v > high ? v : high;
        // The unsigned subtraction wraps: count 1 gives 0 and count 5 gives 4, while count 0 gives
        // 2^32 - 1 and count -3 gives 2^32 - 4, so the minimum is the smallest positive count
        // minus 1.
        const std::uint32_t u = static_cast<std::uint32_t>(v) - 1u;
        below = u < below ? u : below;
    };
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (std::size_t k = 0; k < kLanes; ++k)
            take(counts[i + k], lows[k], highs[k], belows[k]);
    for (; i < n; ++i)
        take(counts[i], lows[0], highs[0], belows[0]);
    ColumnExtremes e{lows[0], highs[0], belows[0]};
    for (std::size_t k = 1; k < kLanes; ++k) {
        e.low = std::min(e.low, lows[k]);
        e.high = std::max(e.high, highs[k]);
        e.belowPositive = std::min(e.belowPositive, belows[k]);
    }
    return e;
}

int roundRealsPlain(const unsigned char* bytes, std::size_t n, std::int32_t* counts, double high, double low,
                    double lowPositive)
{
    int outside = 0, passes = 0;
    std::size_t i = 0;
    // Two values at a time in the SSE2 registers every x86-64 processor has; the rest one by one.
    const __m128d shift = _mm_set1_pd(6755399441055744.0);
    const __m128d limitLow = _mm_set1_pd(-2147483648.0), limitHigh = _mm_set1_pd(2147483647.0);
    const __m128d h = _mm_set1_pd(high), l = _mm_set1_pd(low), lp = _mm_set1_pd(lowPositive);
    const __m128d half = _mm_set1_pd(0.5);
    // inside starts with both lanes set and is ANDed each pair, so one value outside clears its
    // lane's bit for the rest of the loop; passing starts clear and is ORed, so one passing value
    // sets it for good.
    __m128d inside = _mm_castsi128_pd(_mm_set1_epi32(-1)), passing = _mm_setzero_pd();
    for (; i + 2 <= n; i += 2) {
        const __m128d d = _mm_loadu_pd(reinterpret_cast<const double*>(bytes + i * 8));
        // Every comparison with a NaN is false, so a NaN clears inside and is flagged kOutside.
        inside = _mm_and_pd(inside, _mm_and_pd(_mm_cmpgt_pd(d, limitLow), _mm_cmplt_pd(d, limitHigh)));
        const __m128d beyond = _mm_or_pd(_mm_cmpgt_pd(d, h), _mm_cmplt_pd(d, l));
        passing = _mm_or_pd(passing, _mm_or_pd(beyond, _mm_and_pd(_mm_cmpgt_pd(d, half), _mm_cmplt_pd(d, lp))));
        // The low 32 bits of both sums side by side.
        const __m128i shifted = _mm_shuffle_epi32(_mm_castpd_si128(_mm_add_pd(d, shift)), _MM_SHUFFLE(2, 0, 2, 0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(counts + i), shifted);
    }
    // The mask is 0x3 only when both lanes stayed inside for every pair.
    outside = _mm_movemask_pd(inside) != 0x3;
    passes = _mm_movemask_pd(passing) != 0;
    for (; i < n; ++i) {
        double d;
        std::memcpy(&d, bytes + i * 8, 8);   // little-endian host
        outside |= !(d > -2147483648.0) | !(d < 2147483647.0);
        // A NaN sets none of these, so it raises kPasses only if it is flagged kOutside by the
        // line above.
        passes |= (d > high) | (d < low) | ((d > 0.5) & (d < lowPositive));
        // Adding 1.5 * 2^52 rounds to a whole number (halves to even) and leaves it, in two's
        // complement, in the low 32 bits of the sum for any value of magnitude below 2^31.
        const double shifted = d + 6755399441055744.0;
        std::uint64_t bits;
        std::memcpy(&bits, &shifted, sizeof bits);
        counts[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    }
    return (outside ? kOutside : 0) | (passes ? kPasses : 0);
}

// Each float is widened to a double exactly, then checked and rounded with the same limits and sum
// as roundRealsPlain, with no statistics flags; the result is true only when no value was outside.
bool roundFloatsPlain(const unsigned char* bytes, std::size_t n, std::int32_t* counts)
{
    int outside = 0;
    for (std::size_t i = 0; i < n; ++i) {
        float v;
        std::memcpy(&v, bytes + i * 4, 4);
        const double d = static_cast<double>(v);
        outside |= !(d > -2147483648.0) | !(d < 2147483647.0);
        const double shifted = d + 6755399441055744.0;
        std::uint64_t bits;
        std::memcpy(&bits, &shifted, sizeof bits);
        counts[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    }
    return outside == 0;
}

// This and the two dispatchers below take the AVX2 form when haveAvx2() says the processor has it,
// else the plain form.
ColumnExtremes columnExtremes(const std::int32_t* counts, std::size_t n)
{
    return haveAvx2() ? columnExtremesAvx2(counts, n) : columnExtremesPlain(counts, n);
}

int roundReals(const unsigned char* bytes, std::size_t n, std::int32_t* counts, double high, double low,
               double lowPositive)
{
    return haveAvx2() ? roundRealsAvx2(bytes, n, counts, high, low, lowPositive)
                      : roundRealsPlain(bytes, n, counts, high, low, lowPositive);
}

bool roundFloats(const unsigned char* bytes, std::size_t n, std::int32_t* counts)
{
    return haveAvx2() ? roundFloatsAvx2(bytes, n, counts) : roundFloatsPlain(bytes, n, counts);
}

}  // namespace pelmora::kernels
