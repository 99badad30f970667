// Statistics of a read, cell by cell.
#include "pelmora/core/statistics.h"

#include <cmath>

namespace pelmora {

std::optional<std::int32_t> roundToCount(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    double r = std::nearbyint(value);
    if (r < -2147483648.0 || r > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}

void CellStatistics::reset(MapRecord& record)
{
    record.minCount = kMinReset;
    record.minPositive = kMinPositiveReset;
    record.maxCount = 0;
    maxX = maxY = 0;
    minSet_ = minPositiveSet_ = false;
}

void CellStatistics::note(MapRecord& record, int x, int y, double value, std::int32_t count)
{
    if (value > record.maxCount) {
        record.maxCount = count;
        maxX = x;
        maxY = y;
    }
    if (!minSet_ || value < record.minCount) {
        record.minCount = count;
        minSet_ = true;
    }
    if (value > 0 && count > 0 && (!minPositiveSet_ || value < record.minPositive)) {
        record.minPositive = count;
        minPositiveSet_ = true;
    }
}

}  // namespace pelmora
