// The count map and the record's re-dimensioning.
#include "pelmora/core/map_record.h"

#include <algorithm>

namespace pelmora {

void CountMap::resize(int nx, int ny)
{
    nx_ = std::clamp(nx, 0, 32767);
    ny_ = std::clamp(ny, 0, 32767);
    // Row 0 and column 0 are allocated too, so the map holds (nx + 1) × (ny + 1) cells; assign
    // zeroes every one of them.
    cells_.assign((static_cast<std::size_t>(nx_) + 1) * (static_cast<std::size_t>(ny_) + 1), 0);
}

void CountMap::resizeToFill(int nx, int ny)
{
    const int x = std::clamp(nx, 0, 32767), y = std::clamp(ny, 0, 32767);
    const std::size_t size = (static_cast<std::size_t>(x) + 1) * (static_cast<std::size_t>(y) + 1);
    // Only the cell count is compared, so 64 × 128 followed by 128 × 64 keeps the storage and
    // relays it out.
    if (size != cells_.size()) {
        resize(x, y);
        return;
    }
    nx_ = x;
    ny_ = y;
    // Index(0, y) is y, so the first ny + 1 cells are column 0; the loop below clears row 0 of the
    // other columns.
    std::fill(cells_.begin(), cells_.begin() + ny_ + 1, 0);
    for (int i = 1; i <= nx_; ++i)
        cells_[index(i, 0)] = 0;
}

void MapRecord::resizeMapToFill(int nx, int ny)
{
    map.resizeToFill(nx, ny);
    // The profiles are always reallocated and cleared, whatever the map kept.
    profileY.assign(static_cast<std::size_t>(map.ny()) + 1, 0.f);
    profileX.assign(static_cast<std::size_t>(map.nx()) + 1, 0.f);
}

void MapRecord::resizeMap(int nx, int ny)
{
    map.resize(nx, ny);
    profileY.assign(static_cast<std::size_t>(map.ny()) + 1, 0.f);
    profileX.assign(static_cast<std::size_t>(map.nx()) + 1, 0.f);
}

}  // namespace pelmora
