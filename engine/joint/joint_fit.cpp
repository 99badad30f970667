// Joint fits.
#include "engine/joint/joint_fit.h"

#include "engine/files/listing.h"
#include "platform/paths.h"

namespace sepdrin {

bool runJoint(const std::string& folder, FitMethod)
{
    FitListing listing(platform::joinPath(folder, "sepdrin35.out"));
    listing.writeStop(std::string(" Joint fits are not available: ") + kJointFileName);
    listing.close();
    return false;
}

}  // namespace sepdrin
