// The reflectivity of a layer table given as slab rows (thickness Å, SLD and iSLD in 10⁻⁶ Å⁻²,
// roughness Å, from the fronting medium to the backing), at Q in Å⁻¹, on the engine's model:
// what the Python module's reflectivity() computes, in plain C++.
#pragma once

#include "engine/model/engine_data.h"

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace sepdrin::python {

// How a resolution dQ is given: its full width at half maximum or its σ.
enum class WidthKind { Fwhm, Sigma };

// The numbers of a slab row.
inline constexpr std::size_t kSlabColumns = 4;

// Arguments that make no curve: each check throws std::invalid_argument whose text begins with
// the argument's name ("layers: ...").
void checkSlabs(const double* slabs, std::size_t rows);
void checkQ(const double* q, std::size_t count);
void checkDq(const double* dq, std::size_t count);
void checkThreads(long long threads);

// The engine's layer table of slab rows: the first row is the fronting medium (its thickness,
// iSLD and roughness unused), the last the backing (its thickness unused); the roughness of a row
// is that of the interface above it. Nb is SLD/100 (the engine's 10⁻⁴ Å⁻²), the engine's
// absorption column 3.6 (in single precision) times iSLD/100.
std::vector<LayerLine> slabLines(const double* slabs, std::size_t rows);

// The curve at `count` values of Q into `out`: each smeared by a Gaussian of its own dq (null:
// none), on at most `threads` threads (0: the engine's own count). The arguments are checked
// first; the result does not depend on the threads.
void slabReflectivity(const double* q, std::size_t count, const double* slabs, std::size_t rows, const double* dq,
                      WidthKind kind, long long threads, double* out);

}  // namespace sepdrin::python
