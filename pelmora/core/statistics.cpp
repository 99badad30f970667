// Statistics of a read, cell by cell.
#include "pelmora/core/statistics.h"

#include "pelmora/core/count_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora {

std::optional<std::int32_t> roundToCountSlowly(double value)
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

void CellStatistics::noteColumn(MapRecord& record, int x, const std::int32_t* counts, int n)
{
    if (n <= 0)
        return;
    // One pass over the column; the smallest count above 0 is the smallest of count - 1 taken as
    // unsigned, where every count of 0 or less lands above all counts above 0.
    const kernels::ColumnExtremes e = kernels::columnExtremes(counts, static_cast<std::size_t>(n));
    const std::int32_t low = e.low, high = e.high;
    const std::uint32_t belowPositive = e.belowPositive;
    const auto lowPositive = static_cast<std::int32_t>(belowPositive + 1u);
    if (high > record.maxCount) {
        record.maxCount = high;
        maxX = x;
        maxY = static_cast<int>(std::find(counts, counts + n, high) - counts) + 1;
    }
    if (!minSet_ || low < record.minCount) {
        record.minCount = low;
        minSet_ = true;
    }
    if (high > 0 && (!minPositiveSet_ || lowPositive < record.minPositive)) {
        record.minPositive = lowPositive;
        minPositiveSet_ = true;
    }
}

void CellStatistics::noteColumn(MapRecord& record, int x, const double* values, const std::int32_t* counts, int n)
{
    for (int i = 0; i < n; ++i)
        note(record, x, i + 1, values[i], counts[i]);
}

}  // namespace pelmora
