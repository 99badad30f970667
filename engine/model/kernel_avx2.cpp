// The reflectivity recursion four fine points at a time (AVX2), with the vector exponential,
// sine and cosine of the system's vector math library, and the resolution windows averaged eight
// at a time. Compiled with -mavx2: this file includes no header with inline library code, so
// nothing compiled for AVX2 leaks into the rest.
#include <immintrin.h>

#include "engine/model/kernel_recursion.h"

extern "C" {
__m256d _ZGVdN4v_exp(__m256d);
__m256d _ZGVdN4v_sin(__m256d);
__m256d _ZGVdN4v_cos(__m256d);
}

namespace reflectivity::detail {

namespace {

struct Avx2 {
    using Real = __m256d;
    using Mask = __m256d;  // all bits set in a lane where true
    static constexpr std::size_t width = 4;

    static Real load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, Real x) { _mm256_storeu_pd(p, x); }
    static Real set1(double x) { return _mm256_set1_pd(x); }
    static Real zero() { return _mm256_setzero_pd(); }
    static Real add(Real a, Real b) { return _mm256_add_pd(a, b); }
    static Real sub(Real a, Real b) { return _mm256_sub_pd(a, b); }
    static Real mul(Real a, Real b) { return _mm256_mul_pd(a, b); }
    static Real div(Real a, Real b) { return _mm256_div_pd(a, b); }
    static Real sqrt(Real x) { return _mm256_sqrt_pd(x); }
    static Real andNot(Real a, Real b) { return _mm256_andnot_pd(a, b); }
    static Real andBits(Real a, Real b) { return _mm256_and_pd(a, b); }
    static Real orBits(Real a, Real b) { return _mm256_or_pd(a, b); }
    static Mask greaterOrEqual(Real a, Real b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static Mask greater(Real a, Real b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static Mask equal(Real a, Real b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static Mask both(Mask a, Mask b) { return _mm256_and_pd(a, b); }
    static bool all(Mask m) { return _mm256_movemask_pd(m) == 0xF; }
    // Where m: b, else a.
    static Real blend(Mask m, Real a, Real b) { return _mm256_blendv_pd(a, b, m); }
    static Real exp(Real x) { return _ZGVdN4v_exp(x); }
    static Real sin(Real x) { return _ZGVdN4v_sin(x); }
    static Real cos(Real x) { return _ZGVdN4v_cos(x); }
};

}  // namespace

void reflectivityAvx2(const KernelLine* lines, int layers, bool sloped, const double* k, std::size_t count,
                      double* out)
{
    Recursion<Avx2>::run(lines, layers, sloped, k, count, out);
}

namespace {

// Four windows' R at one slot, each loaded on its own (a gather instruction takes longer here).
__m256d fourAt(const double* fineR, const int* index)
{
    const __m128d low = _mm_loadh_pd(_mm_load_sd(fineR + index[0]), fineR + index[1]);
    const __m128d high = _mm_loadh_pd(_mm_load_sd(fineR + index[2]), fineR + index[3]);
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
}

}  // namespace

void averageWindowsAvx2(const int* index, const double* weight, const double* total, std::size_t count,
                        const double* fineR, double* out)
{
    constexpr std::size_t group = 8, slots = 21;
    for (std::size_t i = 0; i < count; i += group) {
        __m256d low = _mm256_setzero_pd(), high = _mm256_setzero_pd();
        for (std::size_t m = 0; m < slots; ++m, index += group, weight += group) {
            low = _mm256_add_pd(low, _mm256_mul_pd(_mm256_loadu_pd(weight), fourAt(fineR, index)));
            high = _mm256_add_pd(high, _mm256_mul_pd(_mm256_loadu_pd(weight + 4), fourAt(fineR, index + 4)));
        }
        double average[group];
        _mm256_storeu_pd(average, _mm256_div_pd(low, _mm256_loadu_pd(total + i)));
        _mm256_storeu_pd(average + 4, _mm256_div_pd(high, _mm256_loadu_pd(total + i + 4)));
        for (std::size_t v = 0; v < group && i + v < count; ++v) out[i + v] = average[v];
    }
}

}  // namespace reflectivity::detail
