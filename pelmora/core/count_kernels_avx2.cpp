// The vector forms of the read loops, compiled for AVX2 and called only where the processor has it.
#include "pelmora/core/count_kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <limits>

namespace pelmora::kernels {

// Two sets of eight-lane accumulators take sixteen counts per pass so that their work overlaps.
// They are folded into one set, then across the eight lanes, and the counts after the last full
// group of sixteen are taken one by one. The below lanes start at -1, which as unsigned is
// UINT32_MAX, matching the plain form.
ColumnExtremes columnExtremesAvx2(const std::int32_t* counts, std::size_t n)
{
    __m256i low0 = _mm256_set1_epi32(std::numeric_limits<std::int32_t>::max()), low1 = low0;
    __m256i high0 = _mm256_set1_epi32(std::numeric_limits<std::int32_t>::min()), high1 = high0;
    __m256i below0 = _mm256_set1_epi32(-1), below1 = below0;
    const __m256i one = _mm256_set1_epi32(1);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(counts + i));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(counts + i + 8));
        low0 = _mm256_min_epi32(low0, v0);
        low1 = _mm256_min_epi32(low1, v1);
        high0 = _mm256_max_epi32(high0, v0);
        high1 = _mm256_max_epi32(high1, v1);
        // The 32-bit subtraction wraps as the plain form's unsigned v - 1u does, and min_epu32
        // compares the lanes as unsigned, so count 0 (2^32 - 1) loses to any positive count.
        below0 = _mm256_min_epu32(below0, _mm256_sub_epi32(v0, one));
        below1 = _mm256_min_epu32(below1, _mm256_sub_epi32(v1, one));
    }
    alignas(32) std::int32_t lows[8], highs[8];
    alignas(32) std::uint32_t belows[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lows), _mm256_min_epi32(low0, low1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(highs), _mm256_max_epi32(high0, high1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(belows), _mm256_min_epu32(below0, below1));
    ColumnExtremes e{lows[0], highs[0], belows[0]};
    for (int k = 1; k < 8; ++k) {
        e.low = std::min(e.low, lows[k]);
        e.high = std::max(e.high, highs[k]);
        e.belowPositive = std::min(e.belowPositive, belows[k]);
    }
    // Up to fifteen remaining counts, taken into the already folded result.
    for (; i < n; ++i) {
        const std::int32_t v = counts[i];
        e.low = std::min(e.low, v);
        e.high = std::max(e.high, v);
        e.belowPositive = std::min(e.belowPositive, static_cast<std::uint32_t>(v) - 1u);
    }
    return e;
}

// Four doubles per pass, with the same comparisons and 1.5 * 2^52 sum as the plain form; up to
// three remaining values go to roundRealsPlain, whose flags are ORed in.
int roundRealsAvx2(const unsigned char* bytes, std::size_t n, std::int32_t* counts, double high, double low,
                   double lowPositive)
{
    const __m256d shift = _mm256_set1_pd(6755399441055744.0);
    const __m256d limitLow = _mm256_set1_pd(-2147483648.0), limitHigh = _mm256_set1_pd(2147483647.0);
    const __m256d h = _mm256_set1_pd(high), l = _mm256_set1_pd(low), lp = _mm256_set1_pd(lowPositive);
    const __m256d half = _mm256_set1_pd(0.5);
    // The low 32 bits of each 64-bit lane gathered into the lower half.
    const __m256i lowWords = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    __m256d inside = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
    __m256d passes = _mm256_setzero_pd();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d d = _mm256_loadu_pd(reinterpret_cast<const double*>(bytes + i * 8));
        // The ordered, quiet comparisons are false for a NaN, as the SSE2 comparisons are, so a
        // NaN clears its inside lane here too.
        inside = _mm256_and_pd(inside, _mm256_and_pd(_mm256_cmp_pd(d, limitLow, _CMP_GT_OQ),
                                                     _mm256_cmp_pd(d, limitHigh, _CMP_LT_OQ)));
        const __m256d beyond = _mm256_or_pd(_mm256_cmp_pd(d, h, _CMP_GT_OQ), _mm256_cmp_pd(d, l, _CMP_LT_OQ));
        const __m256d positive = _mm256_and_pd(_mm256_cmp_pd(d, half, _CMP_GT_OQ), _mm256_cmp_pd(d, lp, _CMP_LT_OQ));
        passes = _mm256_or_pd(passes, _mm256_or_pd(beyond, positive));
        const __m256i shifted = _mm256_castpd_si256(_mm256_add_pd(d, shift));
        // The permuted lower 128 bits hold the four low words, written as counts[i] to counts[i +
        // 3].
        _mm_storeu_si128(reinterpret_cast<__m128i*>(counts + i),
                         _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(shifted, lowWords)));
    }
    // kOutside unless all four lanes (mask 0xF) stayed inside for every pass.
    int flags = (_mm256_movemask_pd(inside) != 0xF ? kOutside : 0) | (_mm256_movemask_pd(passes) != 0 ? kPasses : 0);
    if (i < n)
        flags |= roundRealsPlain(bytes + i * 8, n - i, counts + i, high, low, lowPositive);
    return flags;
}

bool roundFloatsAvx2(const unsigned char* bytes, std::size_t n, std::int32_t* counts)
{
    // A float lies strictly between -2^31 and 2^31 - 1 exactly when it lies strictly between
    // -2^31 and 2^31; the conversion rounds as the sum with 1.5 * 2^52 does.
    const __m256 limitLow = _mm256_set1_ps(-2147483648.0f), limitHigh = _mm256_set1_ps(2147483648.0f);
    __m256 inside = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    std::size_t i = 0;
    // Eight floats per pass, compared and converted straight to 32-bit integers without widening.
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_loadu_ps(reinterpret_cast<const float*>(bytes + i * 4));
        inside = _mm256_and_ps(inside, _mm256_and_ps(_mm256_cmp_ps(v, limitLow, _CMP_GT_OQ),
                                                     _mm256_cmp_ps(v, limitHigh, _CMP_LT_OQ)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts + i), _mm256_cvtps_epi32(v));
    }
    // True only when all eight lanes (mask 0xFF) stayed inside for every pass.
    bool ok = _mm256_movemask_ps(inside) == 0xFF;
    if (i < n)
        ok = roundFloatsPlain(bytes + i * 4, n - i, counts + i) && ok;
    return ok;
}

}  // namespace pelmora::kernels
