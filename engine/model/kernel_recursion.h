// The vector recursion of the reflectivity kernel, written once over a set of vector operations
// (`Ops`) and compiled in each vector file with that file's instruction set: kernel_avx2.cpp
// (four points at a time) and kernel_avx512.cpp (eight). Include it only there, after
// <immintrin.h> and the file's Ops: everything here has internal linkage, so nothing compiled
// for one instruction set is shared with another file.
//
// Lane for lane the paths do the same operations in the same order, rounded alike, so they give
// the same bits. Against the scalar recursion (kernel.cpp) they differ in the last places only,
// as the vector exponential, sine and cosine differ from the scalar ones. Two shortcuts change
// no bit:
// - where every lane's roughness factor has a real argument (two real normal wave vectors),
//   the sine and cosine are not called, and where every lane's normal wave vector in a line is
//   real (above the line's critical edge, without absorption), the exponential of its phase is
//   not: their values there are exactly 0 and 1;
// - the principal square root takes one division for both of its branches.
// Where the calling thread shares lines between stacks (LinesShared), a line's numbers are
// taken from the stack before wherever they are the same, bit for bit (KeptLines).
#pragma once

#include "engine/model/kernel_lines.h"

#include <cstddef>

namespace reflectivity::detail {
namespace {

template <class Ops>
struct Recursion {
    using R = typename Ops::Real;
    using M = typename Ops::Mask;
    struct V {
        R re;
        R im;
    };

    static V add(V a, V b) { return {Ops::add(a.re, b.re), Ops::add(a.im, b.im)}; }
    static V sub(V a, V b) { return {Ops::sub(a.re, b.re), Ops::sub(a.im, b.im)}; }
    static V mul(V a, V b)
    {
        return {Ops::sub(Ops::mul(a.re, b.re), Ops::mul(a.im, b.im)), Ops::add(Ops::mul(a.re, b.im), Ops::mul(a.im, b.re))};
    }
    static V div(V a, V b)
    {
        R den = Ops::add(Ops::mul(b.re, b.re), Ops::mul(b.im, b.im));
        R re = Ops::add(Ops::mul(a.re, b.re), Ops::mul(a.im, b.im));
        R im = Ops::sub(Ops::mul(a.im, b.re), Ops::mul(a.re, b.im));
        return {Ops::div(re, den), Ops::div(im, den)};
    }
    // The same where a and b may both be real: then Im(a/b) is ±0/den, which is that zero
    // itself wherever den > 0, with no division.
    static V divMaybeReal(V a, V b)
    {
        R den = Ops::add(Ops::mul(b.re, b.re), Ops::mul(b.im, b.im));
        R re = Ops::add(Ops::mul(a.re, b.re), Ops::mul(a.im, b.im));
        R im = Ops::sub(Ops::mul(a.im, b.re), Ops::mul(a.re, b.im));
        if (Ops::all(Ops::both(Ops::equal(im, Ops::zero()), Ops::greater(den, Ops::zero())))) return {Ops::div(re, den), im};
        return {Ops::div(re, den), Ops::div(im, den)};
    }

    // Principal square root: real part not negative; on the negative real axis the sign of the
    // imaginary part follows the sign of the input's imaginary zero, as the scalar kernel takes it.
    // |Im z|/2t is |Im z/2t| (t > 0), so one division serves both branches. Where every lane is
    // real, √(Re z²) is |Re z| (round to nearest, no underflow: Re z is k² less a potential),
    // so t is √|Re z| and Im z/2t is Im z itself (±0), with no division.
    static V principalSqrt(V z)
    {
        const R sign = Ops::set1(-0.0);
        const R zero = Ops::zero();
        R t, imPos;
        if (Ops::all(Ops::equal(z.im, zero))) {
            t = Ops::sqrt(Ops::andNot(sign, z.re));
            imPos = z.im;
        } else {
            R m = Ops::sqrt(Ops::add(Ops::mul(z.re, z.re), Ops::mul(z.im, z.im)));
            t = Ops::sqrt(Ops::mul(Ops::set1(0.5), Ops::add(m, Ops::andNot(sign, z.re))));
            imPos = Ops::div(z.im, Ops::add(t, t));
        }
        M nonNegative = Ops::greaterOrEqual(z.re, zero);
        R reNeg = Ops::andNot(sign, imPos);
        R imNeg = Ops::orBits(t, Ops::andBits(sign, z.im));
        V r{Ops::blend(nonNegative, reNeg, t), Ops::blend(nonNegative, imNeg, imPos)};
        M isZero = Ops::both(Ops::equal(z.re, zero), Ops::equal(z.im, zero));
        r.re = Ops::blend(isZero, r.re, zero);
        r.im = Ops::blend(isZero, r.im, z.im);
        return r;
    }

    static V kz(const KernelLine& line, R k, R k2, bool sloped)
    {
        R im = Ops::set1(line.potentialIm);
        if (sloped) im = Ops::sub(im, Ops::mul(Ops::set1(line.slope), k));
        return principalSqrt({Ops::sub(k2, Ops::set1(line.potentialRe)), Ops::sub(Ops::zero(), im)});
    }

    // exp(z), the sine and cosine left out where every lane's Im z is ±0 (cos ±0 = 1, sin ±0 = ±0).
    static V cexp(V z)
    {
        R e = Ops::exp(z.re);
        if (Ops::all(Ops::equal(z.im, Ops::zero()))) return {e, Ops::mul(e, z.im)};
        return {Ops::mul(e, Ops::cos(z.im)), Ops::mul(e, Ops::sin(z.im))};
    }

    // exp(2i·kz·d) across a line: the exponential left out where every lane's kz is real
    // (exp(+0) = 1).
    static V phase(V kz, double twoThickness)
    {
        const R d = Ops::set1(twoThickness);
        R angle = Ops::mul(kz.re, d);
        if (Ops::all(Ops::equal(kz.im, Ops::zero()))) return {Ops::cos(angle), Ops::sin(angle)};
        R e = Ops::exp(Ops::sub(Ops::zero(), Ops::mul(kz.im, d)));
        return {Ops::mul(e, Ops::cos(angle)), Ops::mul(e, Ops::sin(angle))};
    }

    // (a − b)/(a + b), times exp(−2·a·b·σ²) when the interface is rough. Two media whose normal
    // wave vectors are both 0 reflect nothing: the coefficient 0/0 is 0.
    static V coefficient(V a, V b, const KernelLine& line)
    {
        V sum = add(a, b);
        V difference = sub(a, b);
        V r = divMaybeReal(difference, sum);
        const R zero = Ops::zero();
        M undefined = Ops::both(Ops::both(Ops::equal(sum.re, zero), Ops::equal(sum.im, zero)),
                                Ops::both(Ops::equal(difference.re, zero), Ops::equal(difference.im, zero)));
        r.re = Ops::blend(undefined, r.re, zero);
        r.im = Ops::blend(undefined, r.im, zero);
        if (!line.rough) return r;
        V ab = mul(a, b);
        R f = Ops::set1(line.minusTwoSigmaSquared);
        return mul(r, cexp({Ops::mul(ab.re, f), Ops::mul(ab.im, f)}));
    }

    // |r|² at the lanes' wave vectors of U vectors at once, k[0..U) into out[0..U): each step
    // is taken for every vector before the next, so that the processor carries the recursions
    // on side by side while one waits for a division or a root.
    template <int U>
    static void block(const KernelLine* lines, int n, bool sloped, const R* k, R* out)
    {
        R k2[U];
        V vacuum[U], kzC[U], kzU[U], r[U], rm[U];
        for (int u = 0; u < U; ++u) {
            k2[u] = Ops::mul(k[u], k[u]);
            vacuum[u] = {k[u], Ops::zero()};
        }
        const KernelLine& substrate = lines[n];
        for (int u = 0; u < U; ++u) kzU[u] = kz(substrate, k[u], k2[u], sloped);
        if (n == 0) {
            for (int u = 0; u < U; ++u) r[u] = coefficient(vacuum[u], kzU[u], substrate);
        } else {
            for (int u = 0; u < U; ++u) kzC[u] = kz(lines[n - 1], k[u], k2[u], sloped);
            for (int u = 0; u < U; ++u) r[u] = coefficient(kzC[u], kzU[u], substrate);
            for (int m = n; m >= 1; --m) {
                const KernelLine& line = lines[m - 1];
                for (int u = 0; u < U; ++u) r[u] = mul(r[u], phase(kzC[u], line.twoThickness));
                for (int u = 0; u < U; ++u) kzU[u] = m == 1 ? vacuum[u] : kz(lines[m - 2], k[u], k2[u], sloped);
                for (int u = 0; u < U; ++u) rm[u] = coefficient(kzU[u], kzC[u], line);
                for (int u = 0; u < U; ++u)
                    r[u] = div(add(rm[u], r[u]), add(V{Ops::set1(1.0), Ops::zero()}, mul(rm[u], r[u])));
                for (int u = 0; u < U; ++u) kzC[u] = kzU[u];
            }
        }
        for (int u = 0; u < U; ++u) out[u] = Ops::add(Ops::mul(r[u].re, r[u].re), Ops::mul(r[u].im, r[u].im));
    }

    // The same with the lines kept: each line's numbers taken from `kept` where they are the same
    // and put in it where they are new, the vectors' points from `at` on.
    template <int U>
    static void keptBlock(const KernelLine* lines, int n, bool sloped, const R* k, R* out, const KeptLines& kept,
                          std::size_t at)
    {
        constexpr std::size_t w = Ops::width;
        R k2[U];
        V vacuum[U], kzC[U], kzU[U], r[U], rm[U], ph[U];
        for (int u = 0; u < U; ++u) {
            k2[u] = Ops::mul(k[u], k[u]);
            vacuum[u] = {k[u], Ops::zero()};
        }
        auto take = [&](const double* re, const double* im, int line, V* v) {
            for (int u = 0; u < U; ++u) {
                const std::size_t i = static_cast<std::size_t>(line) * kept.stride + at + u * w;
                v[u] = {Ops::load(&re[i]), Ops::load(&im[i])};
            }
        };
        auto put = [&](double* re, double* im, int line, const V* v) {
            for (int u = 0; u < U; ++u) {
                const std::size_t i = static_cast<std::size_t>(line) * kept.stride + at + u * w;
                Ops::store(&re[i], v[u].re);
                Ops::store(&im[i], v[u].im);
            }
        };
        auto lineKz = [&](int line, V* out) {
            if (kept.kzSame[line]) return take(kept.kzRe, kept.kzIm, line, out);
            for (int u = 0; u < U; ++u) out[u] = kz(lines[line], k[u], k2[u], sloped);
            put(kept.kzRe, kept.kzIm, line, out);
        };
        // The interface above `line`, between the media of normal wave vectors a and b.
        auto lineCoefficient = [&](int line, const V* a, const V* b, V* out) {
            if (kept.rmSame[line]) return take(kept.rmRe, kept.rmIm, line, out);
            for (int u = 0; u < U; ++u) out[u] = coefficient(a[u], b[u], lines[line]);
            put(kept.rmRe, kept.rmIm, line, out);
        };
        auto linePhase = [&](int line, const V* kzLine, V* out) {
            if (kept.phaseSame[line]) return take(kept.phaseRe, kept.phaseIm, line, out);
            for (int u = 0; u < U; ++u) out[u] = phase(kzLine[u], lines[line].twoThickness);
            put(kept.phaseRe, kept.phaseIm, line, out);
        };
        lineKz(n, kzU);
        if (n == 0) {
            lineCoefficient(n, vacuum, kzU, r);
        } else {
            lineKz(n - 1, kzC);
            lineCoefficient(n, kzC, kzU, r);
            for (int m = n; m >= 1; --m) {
                linePhase(m - 1, kzC, ph);
                for (int u = 0; u < U; ++u) r[u] = mul(r[u], ph[u]);
                if (m == 1)
                    for (int u = 0; u < U; ++u) kzU[u] = vacuum[u];
                else
                    lineKz(m - 2, kzU);
                lineCoefficient(m - 1, kzU, kzC, rm);
                for (int u = 0; u < U; ++u)
                    r[u] = div(add(rm[u], r[u]), add(V{Ops::set1(1.0), Ops::zero()}, mul(rm[u], r[u])));
                for (int u = 0; u < U; ++u) kzC[u] = kzU[u];
            }
        }
        for (int u = 0; u < U; ++u) out[u] = Ops::add(Ops::mul(r[u].re, r[u].re), Ops::mul(r[u].im, r[u].im));
    }

    // |r|² at count wave vectors, Ops::width at a time, kUnroll vectors side by side while
    // there are enough (four: fewer leave the processor waiting, more gain nothing on either
    // path); the last vector padded with its first k. Where the calling thread shares lines
    // between stacks, what each line gives is kept, and a stack that takes phases or interface
    // coefficients goes two vectors side by side: the loads of what it takes on top of four
    // vectors' state spill it to the stack (such a stack took some 20 % longer with four). A
    // stack that takes none of them, or only normal wave vectors, goes four side by side, as
    // one alone does (two made it some 10 % slower).
    static constexpr int kUnroll = 4;
    static constexpr int kKeptUnroll = 2;
    static void run(const KernelLine* lines, int layers, bool sloped, const double* k, std::size_t count, double* out)
    {
        if (linesSharedOnThisThread())
            if (const KeptLines* kept = keptLinesFor(lines, layers, sloped, k, count)) {
                bool taken = false;
                for (int i = 0; i <= layers; ++i) taken = taken || kept->rmSame[i] || kept->phaseSame[i];
                if (!taken) return runWith<true, kUnroll>(lines, layers, sloped, k, count, out, kept);
                return runWith<true, kKeptUnroll>(lines, layers, sloped, k, count, out, kept);
            }
        runWith<false, kUnroll>(lines, layers, sloped, k, count, out, nullptr);
    }
    template <bool Keep, int U>
    static void runWith(const KernelLine* lines, int layers, bool sloped, const double* k, std::size_t count,
                        double* out, const KeptLines* kept)
    {
        constexpr std::size_t w = Ops::width;
        std::size_t j = 0;
        R in[U], result[U];
        for (; j + U * w <= count; j += U * w) {
            for (int u = 0; u < U; ++u) in[u] = Ops::load(k + j + u * w);
            if constexpr (Keep) keptBlock<U>(lines, layers, sloped, in, result, *kept, j);
            else block<U>(lines, layers, sloped, in, result);
            for (int u = 0; u < U; ++u) Ops::store(out + j + u * w, result[u]);
        }
        for (; j + w <= count; j += w) {
            in[0] = Ops::load(k + j);
            if constexpr (Keep) keptBlock<1>(lines, layers, sloped, in, result, *kept, j);
            else block<1>(lines, layers, sloped, in, result);
            Ops::store(out + j, result[0]);
        }
        if (j < count) {
            double pad[w], last[w];
            for (std::size_t v = 0; v < w; ++v) pad[v] = k[j + (j + v < count ? v : 0)];
            in[0] = Ops::load(pad);
            if constexpr (Keep) keptBlock<1>(lines, layers, sloped, in, result, *kept, j);
            else block<1>(lines, layers, sloped, in, result);
            Ops::store(last, result[0]);
            for (std::size_t v = 0; j + v < count; ++v) out[j + v] = last[v];
        }
    }
};

}  // namespace
}  // namespace reflectivity::detail
