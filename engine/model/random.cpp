// The engine's generator: SplitMix64, the top 24 bits of each output giving one draw.
#include "engine/model/random.h"

namespace sepdrin {

namespace {
constexpr std::uint64_t kSeed = 0x5eed'35ULL;
}

UniformRandom::UniformRandom() : state_(kSeed) {}

float UniformRandom::next()
{
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    // 24 bits fill a float's mantissa exactly: the largest draw is 1 − 2⁻²⁴.
    return static_cast<float>(z >> 40) * 0x1p-24f;
}

UniformRandom& engineRandom()
{
    static UniformRandom generator;
    return generator;
}

}  // namespace sepdrin
