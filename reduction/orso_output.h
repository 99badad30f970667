// The ORSO file that the reduction program writes beside every reflectivity curve file it saves:
// the same points as Qz = 2k in 1/angstrom with R, sR and the resolution sQz of each point, and
// a header of what the reduction knows (runs, angle, wavelengths, corrections).
#pragma once

#include "common/orso_writer.h"
#include "reduction/reduction_context.h"

#include <optional>
#include <string>

namespace reduction {

// The spreads of the reduction's geometry, each a full width at half maximum: of wavelength from
// the channel width on the flight path (Å), of angle from the two slits (radians), with the
// incident angle θ (radians). nullopt when a box it needs holds no usable value.
struct ResolutionWidths {
    double lambda = 0, theta = 0, angle = 0;
};
std::optional<ResolutionWidths> resolutionWidths(const ReductionControls& controls);

// The instrument and facility the ORSO files name where a run does not: the environment's
// SUITE_INSTRUMENT and SUITE_FACILITY (empty when unset).
std::string instrumentSetting();
std::string facilitySetting();

// Whether the ORSO files carry each point's resolution kernel (resolution_kernel.h) after the
// four columns: the environment's SUITE_RESOLUTION_KERNEL set to 1.
bool kernelSetting();

// The resolution of a point of wavelength `lambda` (Å) as a standard deviation of Qz relative
// to Qz: the channel width as a wavelength spread and the slits' divergence, each a full width at
// half maximum, added in quadrature. nullopt when a box it needs holds no usable value.
std::optional<double> relativeQzResolution(const ReductionControls& controls, double lambda);

// The data set of the curve in the record (a reduced reflectivity), or the text of the box that
// refuses it (the curve is in channel numbers, a wavelength is 0, a value is not finite).
struct OrsoOutput {
    common::OrsoDataSet set;
    std::string failure;
};
OrsoOutput orsoOutput(ReductionContext& ctx, double angleDegrees);

// Writes "<curveName>.ort" when the record holds a reflectivity; a failure or a refusal is shown
// in the program's own box naming the file, and nothing is written. The caller has made sure
// that the name is none of the files the curve was read from. True when written or when nothing
// was to be written.
bool writeOrsoBeside(ReductionContext& ctx, const std::string& curveName);

}  // namespace reduction
