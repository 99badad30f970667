// The beam views and listings: one beam box read as it is (summed counts with their errors
// against the wavelength scale), and the listing's header fields, heading and rows.
#pragma once

#include "reduction/reduction_context.h"

#include <array>
#include <string>
#include <utility>

namespace reduction {

// DeltaTheta := 0, the box read, CurrentFileName and CurrentHeader from it, errors (sqrt of
// the counts; 0 at every point of a typed constant or a curve file), the wavelength scale and
// the x range. NoPoint: the box gave no point (the caller says "No data read" or "No point
// read"); Refused: the scale was refused after its own box, NbPoints is then 0.
enum class BeamRead { Read, NoPoint, Refused };
// `caption` names the box in the beam input's refusals.
BeamRead readBeam(ReductionContext& ctx, const std::string& boxText, const std::string& caption = {});
inline bool readBeamForView(ReductionContext& ctx, const std::string& boxText, const std::string& caption = {})
{
    return readBeam(ctx, boxText, caption) == BeamRead::Read;
}

// The ten header fields of the listing: label and the field's text with its blanks.
std::array<std::pair<std::string, std::string>, 10> listingHeaderFields(const std::string& header);

// "       X          Y           Z    (" + blank-signed point count + " p.)".
std::string listingHeading(int points);

// One row per point: X "##0.000", three blanks, Y "0.000E+0", three blanks, Z "0.00E+00", CR LF.
std::string listingRows(const WorkingRecord& record);

}  // namespace reduction
