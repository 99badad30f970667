// The engine's one pseudo-random generator: single-precision numbers uniform in [0, 1), seeded
// once per process with a fixed seed and never reseeded, so successive fits in one run continue
// one sequence and a new run repeats the first fit's draws.
#pragma once

#include <cstdint>

namespace sepdrin {

class UniformRandom {
public:
    // A generator at the start of the engine's sequence.
    UniformRandom();
    // The next number: a multiple of 2⁻²⁴ in [0, 1), never 1.
    float next();

private:
    std::uint64_t state_;
};

// The library's generator, seeded at its first use.
UniformRandom& engineRandom();

}  // namespace sepdrin
