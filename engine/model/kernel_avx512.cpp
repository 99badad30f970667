// The reflectivity recursion eight fine points at a time (AVX-512), with the vector exponential,
// sine and cosine of the system's vector math library. Compiled with -mavx512f -mavx512dq: this
// file includes no header with inline library code, so nothing compiled for AVX-512 leaks into
// the rest. Lane for lane the same operations as the four-point recursion.
#include "engine/model/kernel_lines.h"

#include <immintrin.h>

extern "C" {
__m512d _ZGVeN8v_exp(__m512d);
__m512d _ZGVeN8v_sin(__m512d);
__m512d _ZGVeN8v_cos(__m512d);
}

namespace reflectivity::detail {

namespace {

struct V {
    __m512d re;
    __m512d im;
};

// Square root of all eight lanes (the zero-masked form: g++ 12 warns falsely on the plain one).
inline __m512d sqrt8(__m512d x) { return _mm512_maskz_sqrt_pd(static_cast<__mmask8>(0xFF), x); }

inline V add(V a, V b) { return {_mm512_add_pd(a.re, b.re), _mm512_add_pd(a.im, b.im)}; }
inline V sub(V a, V b) { return {_mm512_sub_pd(a.re, b.re), _mm512_sub_pd(a.im, b.im)}; }
inline V mul(V a, V b)
{
    return {_mm512_sub_pd(_mm512_mul_pd(a.re, b.re), _mm512_mul_pd(a.im, b.im)),
            _mm512_add_pd(_mm512_mul_pd(a.re, b.im), _mm512_mul_pd(a.im, b.re))};
}
inline V div(V a, V b)
{
    __m512d den = _mm512_add_pd(_mm512_mul_pd(b.re, b.re), _mm512_mul_pd(b.im, b.im));
    __m512d re = _mm512_add_pd(_mm512_mul_pd(a.re, b.re), _mm512_mul_pd(a.im, b.im));
    __m512d im = _mm512_sub_pd(_mm512_mul_pd(a.im, b.re), _mm512_mul_pd(a.re, b.im));
    return {_mm512_div_pd(re, den), _mm512_div_pd(im, den)};
}

// Principal square root, as the scalar kernel takes it.
inline V principalSqrt(V z)
{
    const __m512d kSign = _mm512_set1_pd(-0.0);
    const __m512d zero = _mm512_setzero_pd();
    __m512d m = sqrt8(_mm512_add_pd(_mm512_mul_pd(z.re, z.re), _mm512_mul_pd(z.im, z.im)));
    __m512d absRe = _mm512_andnot_pd(kSign, z.re);
    __m512d t = sqrt8(_mm512_mul_pd(_mm512_set1_pd(0.5), _mm512_add_pd(m, absRe)));
    __m512d twoT = _mm512_add_pd(t, t);
    __mmask8 nonNegative = _mm512_cmp_pd_mask(z.re, zero, _CMP_GE_OQ);
    __m512d reNeg = _mm512_div_pd(_mm512_andnot_pd(kSign, z.im), twoT);
    __m512d imPos = _mm512_div_pd(z.im, twoT);
    __m512d imNeg = _mm512_or_pd(t, _mm512_and_pd(kSign, z.im));
    V r{_mm512_mask_blend_pd(nonNegative, reNeg, t), _mm512_mask_blend_pd(nonNegative, imNeg, imPos)};
    __mmask8 isZero = _mm512_cmp_pd_mask(z.re, zero, _CMP_EQ_OQ) & _mm512_cmp_pd_mask(z.im, zero, _CMP_EQ_OQ);
    r.re = _mm512_mask_blend_pd(isZero, r.re, zero);
    r.im = _mm512_mask_blend_pd(isZero, r.im, z.im);
    return r;
}

inline V cexp(V z)
{
    __m512d e = _ZGVeN8v_exp(z.re);
    return {_mm512_mul_pd(e, _ZGVeN8v_cos(z.im)), _mm512_mul_pd(e, _ZGVeN8v_sin(z.im))};
}

// As the scalar kernel: two media whose normal wave vectors are both 0 reflect nothing (0/0 is 0).
inline V coefficient(V a, V b, const KernelLine& line)
{
    V sum = add(a, b);
    V difference = sub(a, b);
    V r = div(difference, sum);
    const __m512d zero = _mm512_setzero_pd();
    __mmask8 undefined = _mm512_cmp_pd_mask(sum.re, zero, _CMP_EQ_OQ) & _mm512_cmp_pd_mask(sum.im, zero, _CMP_EQ_OQ) &
                         _mm512_cmp_pd_mask(difference.re, zero, _CMP_EQ_OQ) &
                         _mm512_cmp_pd_mask(difference.im, zero, _CMP_EQ_OQ);
    r.re = _mm512_mask_blend_pd(undefined, r.re, zero);
    r.im = _mm512_mask_blend_pd(undefined, r.im, zero);
    if (!line.rough) return r;
    V ab = mul(a, b);
    __m512d f = _mm512_set1_pd(line.minusTwoSigmaSquared);
    return mul(r, cexp({_mm512_mul_pd(ab.re, f), _mm512_mul_pd(ab.im, f)}));
}

inline V kz(const KernelLine& line, __m512d k, __m512d k2, bool sloped)
{
    __m512d im = _mm512_set1_pd(line.potentialIm);
    if (sloped) im = _mm512_sub_pd(im, _mm512_mul_pd(_mm512_set1_pd(line.slope), k));
    return principalSqrt({_mm512_sub_pd(k2, _mm512_set1_pd(line.potentialRe)), _mm512_sub_pd(_mm512_setzero_pd(), im)});
}

__m512d block(const KernelLine* lines, int n, bool sloped, __m512d k)
{
    __m512d k2 = _mm512_mul_pd(k, k);
    const V vacuum{k, _mm512_setzero_pd()};
    const KernelLine& substrate = lines[n];
    V kzS = kz(substrate, k, k2, sloped);
    V r;
    if (n == 0) {
        r = coefficient(vacuum, kzS, substrate);
    } else {
        V kzC = kz(lines[n - 1], k, k2, sloped);
        r = coefficient(kzC, kzS, substrate);
        for (int m = n; m >= 1; --m) {
            const KernelLine& line = lines[m - 1];
            __m512d d = _mm512_set1_pd(line.twoThickness);
            V phase = cexp({_mm512_sub_pd(_mm512_setzero_pd(), _mm512_mul_pd(kzC.im, d)), _mm512_mul_pd(kzC.re, d)});
            r = mul(r, phase);
            V kzU = m == 1 ? vacuum : kz(lines[m - 2], k, k2, sloped);
            V rm = coefficient(kzU, kzC, line);
            r = div(add(rm, r), add(V{_mm512_set1_pd(1.0), _mm512_setzero_pd()}, mul(rm, r)));
            kzC = kzU;
        }
    }
    return _mm512_add_pd(_mm512_mul_pd(r.re, r.re), _mm512_mul_pd(r.im, r.im));
}

}  // namespace

void reflectivityAvx512(const KernelLine* lines, int layers, bool sloped, const double* k, std::size_t count,
                        double* out)
{
    std::size_t j = 0;
    for (; j + 8 <= count; j += 8) _mm512_storeu_pd(out + j, block(lines, layers, sloped, _mm512_loadu_pd(k + j)));
    if (j < count) {
        double in[8], result[8];
        for (std::size_t v = 0; v < 8; ++v) in[v] = k[j + (j + v < count ? v : 0)];
        _mm512_storeu_pd(result, block(lines, layers, sloped, _mm512_loadu_pd(in)));
        for (std::size_t v = 0; j + v < count; ++v) out[j + v] = result[v];
    }
}

}  // namespace reflectivity::detail
