// The per-line constants of a prepared layer stack, shared by the scalar and the vector
// recursion of the reflectivity kernel (plain data only: the vector file is compiled for AVX2).
#pragma once

#include <cstddef>

namespace reflectivity::detail {

struct KernelLine {
    double potentialRe;           // densityFactor·Re ρ
    double potentialIm;           // densityFactor·Im ρ
    double slope;                 // densityFactor·densitySlope (0 when none)
    double twoThickness;
    double minusTwoSigmaSquared;
    bool rough;                   // σ > 0
};

// |r|² at count wave vectors, four at a time with AVX2; count any (the last block is
// padded). Only to be called when the processor has AVX2.
void reflectivityAvx2(const KernelLine* lines, int layers, bool sloped, const double* k, std::size_t count,
                      double* out);
// The same eight at a time with AVX-512 (F and DQ). Only to be called when the processor has them.
void reflectivityAvx512(const KernelLine* lines, int layers, bool sloped, const double* k, std::size_t count,
                        double* out);

}  // namespace reflectivity::detail
