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

// The calling thread keeps what each line of a stack gives for the next stack (LinesShared in
// kernel.h).
bool linesSharedOnThisThread();

// What each line of the stack evaluated before on the calling thread gave at each point, for a
// stack whose lines are the same at the same k values to take instead of computing it again:
// arrays [line · stride + point] (stride: the points rounded up to whole vectors of eight), with
// which lines of the stack now evaluated are the same (its normal wave vector; the coefficient
// of the interface above it, which needs the line above the same too; its phase). The vector
// recursion takes a line's numbers where they are the same and puts them there where they are
// new. Kept in memory of the thread's own, made in the plain code: the vector files use it
// through these pointers alone.
struct KeptLines {
    std::size_t stride;
    double *kzRe, *kzIm, *rmRe, *rmIm, *phaseRe, *phaseIm;
    const char *kzSame, *rmSame, *phaseSame;
};
// The calling thread's kept lines made ready for a stack of `layers` layers at count points,
// and the stack noted as the one kept: none when the stack is too large to keep.
const KeptLines* keptLinesFor(const KernelLine* lines, int layers, bool sloped, const double* k, std::size_t count);

// |r|² at count wave vectors, four at a time with AVX2; count any (the last block is
// padded). Only to be called when the processor has AVX2.
void reflectivityAvx2(const KernelLine* lines, int layers, bool sloped, const double* k, std::size_t count,
                      double* out);
// The same eight at a time with AVX-512 (F and DQ). Only to be called when the processor has them.
void reflectivityAvx512(const KernelLine* lines, int layers, bool sloped, const double* k, std::size_t count,
                        double* out);

// The averages of a WindowTable's windows (kernel.h) into out[0..count), eight windows a group,
// with AVX2: only to be called when the processor has it.
void averageWindowsAvx2(const int* index, const double* weight, const double* total, std::size_t count,
                        const double* fineR, double* out);

}  // namespace reflectivity::detail
