// The wavelength of every channel of a time-of-flight spectrum, and the gravity correction of a
// reduction: the falls of the direct and reflected beams, the angle change DeltaTheta, the
// corrected angle and the mean fall for the footprint factor, and the angle correction of the
// wavelengths.
#pragma once

#include "reduction/reduction_context.h"

#include <span>

namespace reduction {

// Fills XData[1..NbPoints] (channel numbers with "Calc in channel number") and logs the flight
// path. False, after a "Plot impossible" box, when the flight path cannot be formed (cos of the
// angle 0, flight path 0).
bool ComputeWavelengths(ReductionContext& ctx);

// The typed delay, channel width and time-of-flight base length, each in the range its box takes
// (the delay and the width as a raw header holds them, the length above 0); false after the box
// of the first one outside it.
bool timeOfFlightInRange(ReductionContext& ctx, double delay, double width, double length);

struct GravityResult {
    double theta = 0.0;        // angle, radians
    double thetaPrime = 0.0;   // corrected angle
    double meanFall = 0.0;     // F, mm
    double directFall = 0.0;   // dfd, m
    double reflectedFall = 0.0;// dfr, m
};

// The gravity steps for `points` channels (XData must hold the wavelengths): sets DeltaTheta
// and logs the mean wavelengths and falls when the angle correction is on and channel numbers
// are off; otherwise DeltaTheta is 0 and the angle unchanged. False, after a "Plot impossible"
// box, for a zero sample-to-detector distance or a beam without intensity.
bool computeGravity(ReductionContext& ctx, std::span<const float> direct, std::span<const float> reflected,
                    int points, GravityResult& result);

// The wavelengths XData[1..points] corrected for the change of the reflection angle.
void correctWavelengthsForAngle(ReductionContext& ctx, const GravityResult& gravity, int points);

}  // namespace reduction
