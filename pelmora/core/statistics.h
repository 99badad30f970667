// A read's statistics of the count map: the smallest count, the smallest count above 0, the
// largest count and the cell where it was first met, updated cell by cell in reading order.
#pragma once

#include "pelmora/core/map_record.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace pelmora {

// A real rounded to the nearest whole number, halves to the even neighbour; nullopt when it is
// not finite or lies outside the 32-bit range.
std::optional<std::int32_t> roundToCountSlowly(double value);
inline std::optional<std::int32_t> roundToCount(double value)
{
    if (value > -2147483648.0 && value < 2147483647.0) {
        // Adding and taking away 1.5 * 2^52 leaves the nearest whole number, halves to even, for
        // any value of magnitude below 2^51.
        constexpr double shift = 6755399441055744.0;
        return static_cast<std::int32_t>((value + shift) - shift);
    }
    return roundToCountSlowly(value);
}

class CellStatistics {
public:
    // min 10000000, min > 0 10000001, max 0, position of the maximum (0, 0).
    void reset(MapRecord& record);
    // A cell holding `count`.
    void note(MapRecord& record, int x, int y, std::int32_t count) { note(record, x, y, static_cast<double>(count), count); }
    // A cell whose value is tested before its rounding to `count`. The first cell met sets min
    // and the first cell holding a count above 0 sets min > 0, whatever their size; a value
    // that rounds to 0 or less never sets min > 0; max is raised only by a strictly greater
    // value, so the first cell met with the largest value keeps the position.
    void note(MapRecord& record, int x, int y, double value, std::int32_t count);

    // The cells (x, 1..n) of one column holding counts[0..n-1], as n calls of note in order.
    void noteColumn(MapRecord& record, int x, const std::int32_t* counts, int n);
    // The same for cells whose values[0..n-1] are tested before their rounding to counts[0..n-1].
    void noteColumn(MapRecord& record, int x, const double* values, const std::int32_t* counts, int n);

    // True once min and min > 0 have been set by a cell: from then on a cell changes a statistic
    // only when its value lies above max, below min, or above 0.5 and below min > 0.
    bool settled() const { return minSet_ && minPositiveSet_; }

    int maxX = 0, maxY = 0;

private:
    bool minSet_ = false;
    bool minPositiveSet_ = false;
};

}  // namespace pelmora
