// A read's statistics of the count map: the smallest count, the smallest count above 0, the
// largest count and the cell where it was first met, updated cell by cell in reading order.
#pragma once

#include "pelmora/core/map_record.h"

#include <cstdint>
#include <optional>

namespace pelmora {

// A real rounded to the nearest whole number, halves to the even neighbour; nullopt when it is
// not finite or lies outside the 32-bit range.
std::optional<std::int32_t> roundToCount(double value);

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

    int maxX = 0, maxY = 0;

private:
    bool minSet_ = false;
    bool minPositiveSet_ = false;
};

}  // namespace pelmora
