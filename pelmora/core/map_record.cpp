// The count map and the record's re-dimensioning.
#include "pelmora/core/map_record.h"

#include <algorithm>

namespace pelmora {

void CountMap::resize(int nx, int ny)
{
    nx_ = std::clamp(nx, 0, 32767);
    ny_ = std::clamp(ny, 0, 32767);
    cells_.assign((static_cast<std::size_t>(nx_) + 1) * (static_cast<std::size_t>(ny_) + 1), 0);
}

void MapRecord::resizeMap(int nx, int ny)
{
    map.resize(nx, ny);
    profileY.assign(static_cast<std::size_t>(map.ny()) + 1, 0.f);
    profileX.assign(static_cast<std::size_t>(map.nx()) + 1, 0.f);
}

}  // namespace pelmora
