// The reflectivity recursion four fine points at a time (AVX2), with the vector exponential,
// sine and cosine of the system's vector math library. Compiled with -mavx2: this file
// includes no header with inline library code, so nothing compiled for AVX2 leaks into the rest.
#include "engine/model/kernel_lines.h"

#include <immintrin.h>

extern "C" {
__m256d _ZGVdN4v_exp(__m256d);
__m256d _ZGVdN4v_sin(__m256d);
__m256d _ZGVdN4v_cos(__m256d);
}

namespace reflectivity::detail {

namespace {

struct V {
    __m256d re;
    __m256d im;
};

inline V add(V a, V b) { return {_mm256_add_pd(a.re, b.re), _mm256_add_pd(a.im, b.im)}; }
inline V sub(V a, V b) { return {_mm256_sub_pd(a.re, b.re), _mm256_sub_pd(a.im, b.im)}; }
inline V mul(V a, V b)
{
    return {_mm256_sub_pd(_mm256_mul_pd(a.re, b.re), _mm256_mul_pd(a.im, b.im)),
            _mm256_add_pd(_mm256_mul_pd(a.re, b.im), _mm256_mul_pd(a.im, b.re))};
}
inline V div(V a, V b)
{
    __m256d den = _mm256_add_pd(_mm256_mul_pd(b.re, b.re), _mm256_mul_pd(b.im, b.im));
    __m256d re = _mm256_add_pd(_mm256_mul_pd(a.re, b.re), _mm256_mul_pd(a.im, b.im));
    __m256d im = _mm256_sub_pd(_mm256_mul_pd(a.im, b.re), _mm256_mul_pd(a.re, b.im));
    return {_mm256_div_pd(re, den), _mm256_div_pd(im, den)};
}

// Principal square root, as the scalar kernel takes it.
inline V principalSqrt(V z)
{
    const __m256d kSign = _mm256_set1_pd(-0.0);
    __m256d zero = _mm256_setzero_pd();
    __m256d m = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(z.re, z.re), _mm256_mul_pd(z.im, z.im)));
    __m256d absRe = _mm256_andnot_pd(kSign, z.re);
    __m256d t = _mm256_sqrt_pd(_mm256_mul_pd(_mm256_set1_pd(0.5), _mm256_add_pd(m, absRe)));
    __m256d twoT = _mm256_add_pd(t, t);
    __m256d nonNegative = _mm256_cmp_pd(z.re, zero, _CMP_GE_OQ);
    __m256d reNeg = _mm256_div_pd(_mm256_andnot_pd(kSign, z.im), twoT);
    __m256d imPos = _mm256_div_pd(z.im, twoT);
    __m256d imNeg = _mm256_or_pd(t, _mm256_and_pd(kSign, z.im));
    V r{_mm256_blendv_pd(reNeg, t, nonNegative), _mm256_blendv_pd(imNeg, imPos, nonNegative)};
    __m256d isZero = _mm256_and_pd(_mm256_cmp_pd(z.re, zero, _CMP_EQ_OQ), _mm256_cmp_pd(z.im, zero, _CMP_EQ_OQ));
    r.re = _mm256_blendv_pd(r.re, zero, isZero);
    r.im = _mm256_blendv_pd(r.im, z.im, isZero);
    return r;
}

inline V cexp(V z)
{
    __m256d e = _ZGVdN4v_exp(z.re);
    return {_mm256_mul_pd(e, _ZGVdN4v_cos(z.im)), _mm256_mul_pd(e, _ZGVdN4v_sin(z.im))};
}

// As the scalar kernel: two media whose normal wave vectors are both 0 reflect nothing (0/0 is 0).
inline V coefficient(V a, V b, const KernelLine& line)
{
    V sum = add(a, b);
    V difference = sub(a, b);
    V r = div(difference, sum);
    const __m256d zero = _mm256_setzero_pd();
    __m256d undefined = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(sum.re, zero, _CMP_EQ_OQ), _mm256_cmp_pd(sum.im, zero, _CMP_EQ_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(difference.re, zero, _CMP_EQ_OQ), _mm256_cmp_pd(difference.im, zero, _CMP_EQ_OQ)));
    r.re = _mm256_blendv_pd(r.re, zero, undefined);
    r.im = _mm256_blendv_pd(r.im, zero, undefined);
    if (!line.rough) return r;
    V ab = mul(a, b);
    __m256d f = _mm256_set1_pd(line.minusTwoSigmaSquared);
    return mul(r, cexp({_mm256_mul_pd(ab.re, f), _mm256_mul_pd(ab.im, f)}));
}

inline V kz(const KernelLine& line, __m256d k, __m256d k2, bool sloped)
{
    __m256d im = _mm256_set1_pd(line.potentialIm);
    if (sloped) im = _mm256_sub_pd(im, _mm256_mul_pd(_mm256_set1_pd(line.slope), k));
    return principalSqrt({_mm256_sub_pd(k2, _mm256_set1_pd(line.potentialRe)), _mm256_sub_pd(_mm256_setzero_pd(), im)});
}

__m256d block(const KernelLine* lines, int n, bool sloped, __m256d k)
{
    __m256d k2 = _mm256_mul_pd(k, k);
    const V vacuum{k, _mm256_setzero_pd()};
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
            __m256d d = _mm256_set1_pd(line.twoThickness);
            V phase = cexp({_mm256_sub_pd(_mm256_setzero_pd(), _mm256_mul_pd(kzC.im, d)), _mm256_mul_pd(kzC.re, d)});
            r = mul(r, phase);
            V kzU = m == 1 ? vacuum : kz(lines[m - 2], k, k2, sloped);
            V rm = coefficient(kzU, kzC, line);
            r = div(add(rm, r), add(V{_mm256_set1_pd(1.0), _mm256_setzero_pd()}, mul(rm, r)));
            kzC = kzU;
        }
    }
    return _mm256_add_pd(_mm256_mul_pd(r.re, r.re), _mm256_mul_pd(r.im, r.im));
}

}  // namespace

void reflectivityAvx2(const KernelLine* lines, int layers, bool sloped, const double* k, std::size_t count,
                      double* out)
{
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4) _mm256_storeu_pd(out + j, block(lines, layers, sloped, _mm256_loadu_pd(k + j)));
    if (j < count) {
        double in[4], result[4];
        for (std::size_t v = 0; v < 4; ++v) in[v] = k[j + (j + v < count ? v : 0)];
        _mm256_storeu_pd(result, block(lines, layers, sloped, _mm256_loadu_pd(in)));
        for (std::size_t v = 0; j + v < count; ++v) out[j + v] = result[v];
    }
}

}  // namespace reflectivity::detail
