// Footprint factor.
#include "reduction/footprint.h"

#include "common/numtext.h"

#include <algorithm>
#include <cmath>

namespace reduction {


// Computes the share by subtracting from 1 every part of the profile that lies outside the window:
// the umbra is a rectangle over [-w2, w2] and each penumbra a triangle from w2 to w1, so the
// shares add up to 1 when u + 2t = 1. Example: w1 = 2, w2 = 1, u = 2/3, t = 1/6, window [0, 3]:
// the left triangle removes 1/6, half the umbra removes 1/3, and 0.5 remains.
double transmittedShare(double l, double u, float w1, float w2, float share, float t)
{
    // A window that spans the whole profile passes all of it, and one that misses it passes none;
    // the subtractions below only handle partial overlap.
    if (l <= -w1 && u >= w1)
        return 1;
    if (u <= -w1 || l >= w1)
        return 0;
    double q = 1;
    // The width of each penumbra band, the divisor of the squared triangle fractions.
    double penumbra = w1 - w2;
    // A zero umbra or penumbra share takes nothing away.
    bool tails = t != 0;
    bool umbra = share != 0;
    // Below the lower edge: first the part of the left triangle, the squared fraction because the
    // triangle rises linearly from -w1.
    if (tails && l > -w1) {
        double c = std::min<double>(l, -w2);
        q -= ((c + w1) / penumbra) * ((c + w1) / penumbra) * t;
    }
    if (umbra && l > -w2) {
        double c = std::min<double>(l, w2);
        q -= share * (c + w2) / (2.0 * w2);
    }
    // A lower edge past w2 has already removed the whole left triangle and umbra through the
    // clamps, so the part of the right triangle below it goes too.
    if (tails && l > w2)
        q -= (1 - ((w1 - l) / penumbra) * ((w1 - l) / penumbra)) * t;
    // The same three removals mirrored for the part above the upper edge.
    if (tails && u < w1) {
        double c = std::max<double>(u, w2);
        q -= ((w1 - c) / penumbra) * ((w1 - c) / penumbra) * t;
    }
    if (umbra && u < w2) {
        double c = std::max<double>(u, -w2);
        q -= share * (w2 - c) / (2.0 * w2);
    }
    if (tails && u < -w2)
        q -= (1 - ((u + w1) / penumbra) * ((u + w1) / penumbra)) * t;
    return q;
}

bool FootprintFactor(ReductionContext& ctx, double thetaPrime, double meanFall, float& factor, double directFall,
                     double reflectedFall)
{
    // Set before any check, so every early return leaves the factor at 1 and the data untouched.
    factor = 1.0f;
    const ReductionControls& c = ctx.controls;
    WorkingRecord& r = ctx.record;
    // The geometry boxes, each one typed number, or nothing is rescaled.
    double typed[7] = {};
    if (!typedValues(ctx, {{"Slits 1 to 2 distance (m)", c.Slits12, typed[0]},
                           {"Slit 2 to sample (m)", c.Slit2Sample, typed[1]},
                           {"Sample to detector (m)", c.SampleDetector, typed[2]},
                           {"Slit 1 aperture (mm)", c.Slit1Aperture, typed[3]},
                           {"Slit 2 aperture (mm)", c.Slit2Aperture, typed[4]},
                           {"Detector slit aperture", c.DetectorAperture, typed[5]},
                           {"Sample size (mm)", c.SampleSize, typed[6]}}))
        return false;
    double l12h = typed[0] / 2;
    double l12 = 2 * l12h;
    double l2s = typed[1];
    double lsd = typed[2];
    double a1 = typed[3];
    double a2 = typed[4];
    double ad = typed[5];
    double sample = typed[6];
    // Distance from slit 2 to the detector, used to project both slit apertures onto the detector
    // plane.
    double d = l2s + lsd;

    const char* refusal = nullptr;
    // Only the first zero divisor or non-positive aperture is named; nothing has been rescaled
    // yet.
    if (l12 == 0)
        refusal = "Slits 1 to 2 distance (m) is 0";
    else if (d == 0)
        refusal = "Slit 2 to detector distance is 0";
    else if (lsd == 0)
        refusal = "Sample to detector (m) is 0";
    else if (a1 <= 0)
        refusal = "Slit 1 aperture (mm) must be above 0";
    else if (a2 <= 0)
        refusal = "Slit 2 aperture (mm) must be above 0";
    else if (ad <= 0)
        refusal = "Detector slit aperture must be above 0";
    if (refusal) {
        plotImpossible(ctx.view, refusal);
        return false;
    }
    double angle = 0;
    if (!inRange(ctx, "Slits 1 to 2 distance (m)", c.Slits12, typed[0], ranges::kAboveZero)
        || !inRange(ctx, "Slit 2 to sample (m)", c.Slit2Sample, l2s, ranges::kAboveZero)
        || !inRange(ctx, "Sample to detector (m)", c.SampleDetector, lsd, ranges::kAboveZero)
        || !inRange(ctx, "Sample size (mm)", c.SampleSize, sample, ranges::kAboveZero)
        || !typedValues(ctx, {{"Angle", c.Angle, angle, &ranges::angle(c.AngleInDegrees)}}))
        return false;
    // Each return from here on turns the wait cursor off again first.
    ctx.view.setWaitCursor(true);

    // 1. Beam widths at the detector.
    float wp = static_cast<float>(a2 + (a1 + a2) * d / l12);
    float wu = a1 >= a2 ? static_cast<float>(std::fabs(a2 - (a1 - a2) * d / l12))
                        : static_cast<float>(a2 + (a2 - a1) * d / l12);
    float umbra = static_cast<float>(2.0 * wu / (static_cast<double>(wp) + wu));
    float tail = static_cast<float>((static_cast<double>(wp) - wu) / (static_cast<double>(wp) + wu) / 2);
    float w1 = wp / 2;
    float w2 = wu / 2;
    // The two ratios carry a ray from a detector height back to the plane of slit 1, through slit
    // 2 or past the sample.
    double path = l12 + l2s + lsd;
    double slitRatio = path / d;      // from the detector through slit 2 to slit 1
    double sampleRatio = path / lsd;  // from the detector past the sample to slit 1

    // 3. Reference integral of the direct beam (its step close to ad/100). A real detector slit
    // needs at most about 1e5 steps; one that would take more than 1e7 is a typing slip, and the
    // window would not come back from it.
    double n = std::nearbyint(w1 * 200.0 / ad);
    if (n > kMaxReferenceSteps) {
        ctx.view.setWaitCursor(false);
        plotImpossible(ctx.view, "Detector slit aperture too small for the beam width");
        return false;
    }
    double reference = 0;
    if (n > 0) {
        float h = static_cast<float>(2.0 * w1 / n);
        // Midpoint rule: for each detector height, the length of slit 1 whose rays through slit 2
        // reach that height, clipped to slit 1's aperture.
        for (long m = 1; m <= static_cast<long>(n); ++m) {
            float y = static_cast<float>(w1 - (m - 0.5) * h);
            double sPlus = y + (a2 / 2 - y) * slitRatio;
            double sMinus = y - (a2 / 2 + y) * slitRatio;
            reference += std::max(std::min(a1 / 2, sPlus) - std::max(-a1 / 2, sMinus), 0.0);
        }
    }
    // A zero reference, including the case of zero steps, is refused because the sample pass
    // divides by it.
    if (reference == 0) {
        ctx.view.setWaitCursor(false);
        plotImpossible(ctx.view, "No direct beam through the slits");
        return false;
    }

    // 2. Detector slit with the direct beam.
    float a1Mean = 0;
    // Each channel's beam shift fk at the detector grows with the wavelength squared; directFall,
    // in metres, is brought to millimetres by the factor 1000.
    double fallTerm = (l12h + l2s + lsd) * (l12h + l2s + lsd) - l12h * l12h;
    for (int k = 1; k <= r.NbPoints; ++k) {
        double lambda = r.XData[k];
        float fk = static_cast<float>(0.000314 * lambda * lambda * fallTerm - 1000 * directFall);
        float upper = static_cast<float>(ad / 2 - fk);
        float lower = static_cast<float>(-ad / 2 - fk);
        // The detector slit, moved against the beam by fk, is the window over the beam profile.
        double q = transmittedShare(lower, upper, w1, w2, umbra, tail);
        // Every channel adds its share to the mean, but only channels with a share above 0 are
        // rescaled; the others keep their value.
        a1Mean = static_cast<float>(a1Mean + q);
        if (q > 0)
            r.YData[k] = static_cast<float>(r.YData[k] * q);
    }
    a1Mean = static_cast<float>(a1Mean / static_cast<double>(r.NbPoints));

    // 4. Sample footprint.
    float projected = static_cast<float>(sample * std::tan(std::fabs(thetaPrime)));
    double b = l12h + l2s;
    float a2Mean = 0;
    for (int k = 1; k <= r.NbPoints; ++k) {
        double lambda = r.XData[k];
        // gs moves the sample's centre and g moves the reflected beam at the detector, both with
        // the wavelength squared; meanFall is already in millimetres.
        float gs = static_cast<float>(0.000314 * lambda * lambda * (b * b - l12h * l12h) - meanFall);
        float g = static_cast<float>(0.000314 * lambda * lambda * (lsd * lsd - 4 * lsd * b) - 1000 * reflectedFall);
        double seen = 0;
        // A hundred heights across the detector slit centred on g; each keeps the slit-1 rays that
        // pass slit 2 and also strike the projected sample.
        for (int m = 1; m <= 100; ++m) {
            float y = static_cast<float>((g + ad / 2) - (m - 0.5) * ad / 100);
            double sPlus = y + (a2 / 2 - y) * slitRatio;
            double sMinus = y - (a2 / 2 + y) * slitRatio;
            double tPlus = y + (gs + projected / 2.0 - y) * sampleRatio;
            double tMinus = y + (gs - projected / 2.0 - y) * sampleRatio;
            double low = std::max(std::max(-a1 / 2, sMinus), tMinus);
            double high = std::min(std::min(a1 / 2, sPlus), tPlus);
            seen += std::max(high - low, 0.0);
        }
        // The seen share enters the mean; the channel is scaled by reference over seen, and a
        // channel that sees nothing is set to 0.
        a2Mean = static_cast<float>(a2Mean + seen / reference);
        if (seen > 0)
            r.YData[k] = static_cast<float>(r.YData[k] * reference / seen);
        else
            r.YData[k] = 0;
    }
    a2Mean = static_cast<float>(a2Mean / static_cast<double>(r.NbPoints));

    // 5. Factor.
    factor = a2Mean > 0 ? a1Mean / a2Mean : 0.0f;
    ctx.view.printFactor(common::generalText(factor));
    ctx.view.setWaitCursor(false);
    return true;
}

}  // namespace reduction
