// The inner loops of a map read: the extremes of a column of counts and the rounding of stored
// reals to counts, each in a plain form (SSE2 at most) and, with AVX2, a vector form chosen at run
// time. Both forms give the same results bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmora::kernels {

// The smallest and largest of a column's counts, and the smallest of count - 1 taken as unsigned
// (every count of 0 or less lands above all counts above 0).
struct ColumnExtremes {
    std::int32_t low = 0, high = 0;
    std::uint32_t belowPositive = 0;
    bool operator==(const ColumnExtremes&) const = default;
};

// Flags of roundReals.
inline constexpr int kOutside = 1;   // a value not finite or not strictly between -2^31 and 2^31 - 1
inline constexpr int kPasses = 2;    // a value above high, below low, or above 0.5 and below lowPositive

// counts[0..n-1], n >= 1.
ColumnExtremes columnExtremes(const std::int32_t* counts, std::size_t n);
// The n 8-byte reals at `bytes` (little-endian, any alignment) rounded to the nearest whole
// number, halves to the even neighbour, into counts (a value flagged kOutside leaves its count
// undefined), with the flags of what was met.
int roundReals(const unsigned char* bytes, std::size_t n, std::int32_t* counts, double high, double low,
               double lowPositive);
// The n 4-byte reals at `bytes` rounded as roundReals does; false when one lies outside.
bool roundFloats(const unsigned char* bytes, std::size_t n, std::int32_t* counts);

// The plain and vector forms, for tests; the vector forms only where haveAvx2().
bool haveAvx2();
ColumnExtremes columnExtremesPlain(const std::int32_t* counts, std::size_t n);
int roundRealsPlain(const unsigned char* bytes, std::size_t n, std::int32_t* counts, double high, double low,
                    double lowPositive);
bool roundFloatsPlain(const unsigned char* bytes, std::size_t n, std::int32_t* counts);
ColumnExtremes columnExtremesAvx2(const std::int32_t* counts, std::size_t n);
int roundRealsAvx2(const unsigned char* bytes, std::size_t n, std::int32_t* counts, double high, double low,
                   double lowPositive);
bool roundFloatsAvx2(const unsigned char* bytes, std::size_t n, std::int32_t* counts);

}  // namespace pelmora::kernels
