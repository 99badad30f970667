// The reflectivity recursion eight fine points at a time (AVX-512), with the vector exponential,
// sine and cosine of the system's vector math library. Compiled with -mavx512f -mavx512dq: this
// file includes no header with inline library code, so nothing compiled for AVX-512 leaks into
// the rest. Lane for lane the same operations as the four-point recursion.
#include <immintrin.h>

#include "engine/model/kernel_recursion.h"

extern "C" {
__m512d _ZGVeN8v_exp(__m512d);
__m512d _ZGVeN8v_sin(__m512d);
__m512d _ZGVeN8v_cos(__m512d);
}

namespace reflectivity::detail {

namespace {

struct Avx512 {
    using Real = __m512d;
    using Mask = __mmask8;
    static constexpr std::size_t width = 8;

    static Real load(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, Real x) { _mm512_storeu_pd(p, x); }
    static Real set1(double x) { return _mm512_set1_pd(x); }
    static Real zero() { return _mm512_setzero_pd(); }
    static Real add(Real a, Real b) { return _mm512_add_pd(a, b); }
    static Real sub(Real a, Real b) { return _mm512_sub_pd(a, b); }
    static Real mul(Real a, Real b) { return _mm512_mul_pd(a, b); }
    static Real div(Real a, Real b) { return _mm512_div_pd(a, b); }
    // The zero-masked form: g++ 12 warns falsely on the plain one.
    static Real sqrt(Real x) { return _mm512_maskz_sqrt_pd(static_cast<__mmask8>(0xFF), x); }
    static Real andNot(Real a, Real b) { return _mm512_andnot_pd(a, b); }
    static Real andBits(Real a, Real b) { return _mm512_and_pd(a, b); }
    static Real orBits(Real a, Real b) { return _mm512_or_pd(a, b); }
    static Mask greaterOrEqual(Real a, Real b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
    static Mask greater(Real a, Real b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
    static Mask equal(Real a, Real b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
    static Mask both(Mask a, Mask b) { return static_cast<Mask>(a & b); }
    static bool all(Mask m) { return m == 0xFF; }
    // Where m: b, else a.
    static Real blend(Mask m, Real a, Real b) { return _mm512_mask_blend_pd(m, a, b); }
    static Real exp(Real x) { return _ZGVeN8v_exp(x); }
    static Real sin(Real x) { return _ZGVeN8v_sin(x); }
    static Real cos(Real x) { return _ZGVeN8v_cos(x); }
};

}  // namespace

void reflectivityAvx512(const KernelLine* lines, int layers, bool sloped, const double* k, std::size_t count,
                        double* out)
{
    Recursion<Avx512>::run(lines, layers, sloped, k, count, out);
}

}  // namespace reflectivity::detail
