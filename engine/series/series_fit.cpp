// Series fits.
#include "engine/series/series_fit.h"

#include "engine/files/listing.h"
#include "platform/paths.h"

namespace sepdrin {

bool runSeries(const std::string& folder, FitMethod, const std::function<void(FitCall&, const MethodSettings&)>&)
{
    FitListing listing(platform::joinPath(folder, "sepdrin35.out"));
    listing.writeStop(std::string(" Series fits are not available: ") + kSeriesFileName);
    listing.close();
    return false;
}

}  // namespace sepdrin
