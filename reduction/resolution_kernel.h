// The resolution kernel of each point of a reduced curve as the reduction knows it: the
// distribution of Qz that the point's time channel, the chopper and the two slits let through,
// written as a short table of abscissae and weights.
//
// Wavelength: a neutron leaves the chopper at a time t₁ and reaches the detector at
// t = t₁ + 252.77·P·λ (µs, P the flight path in m from the chopper, or from the first disc of a
// multidisc chopper, λ in Å). The channel counts t within its width w around its centre. A
// multidisc chopper lets a neutron through when it passes the first disc before the first disc
// closes and the second after the second opens (both edges at t = 0): t₁ ∈ [−252.77·D·λ, 0], D
// the distance between the discs; the point's wavelength is the channel's centre over the path
// from midway between the discs, P − D/2. With a flat spectrum, the weight of λ is then the
// length of time its neutrons spend within the channel: the overlap of [252.77·λ·(P − D),
// 252.77·λ·P] with the channel, a trapezoid in λ. A single chopper's opening is not known to the
// reduction: its points take the channel alone (a box in λ).
//
// Angle: a neutron crosses slit 1 (aperture s₁) at y₁ and slit 2 (s₂) at y₂, each uniform over
// its aperture, and meets the sample at θ + (y₂ − y₁)/L₁₂: a trapezoid in angle of base
// (s₁ + s₂)/L₁₂ and top |s₁ − s₂|/L₁₂.
//
// Qz = 4π sin θ/λ of the pair. The table has kKernelNodes abscissae, equally spaced from the
// smallest Qz the geometry lets through to the largest; the weight of each is the probability
// of Qz within its cell (half a spacing either side, within the ends), so that the weights sum
// to 1 and each weight over its cell's width is the kernel's mean density there.
//
// No Qt.
#pragma once

#include "reduction/controls.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace reduction {

inline constexpr std::size_t kKernelNodes = 21;


// The geometry the kernel is made of, as the boxes give it.
struct KernelGeometry {
    double channelWidth = 0;  // w, µs
    double path = 0;          // P, m: the base length corrected for the angle
    double discs = 0;         // D, m: 0 without a multidisc chopper
    double theta = 0;         // θ, radians
    double slit1 = 0, slit2 = 0;  // s₁, s₂, mm
    double slits12 = 0;       // L₁₂, m
};

// The geometry of the reduction's boxes ("Channel width (mus):", "Tof base length (m):",
// "Sample to detector (m):", "Angle:", "Discs dist(m):" with "Multidiscs chopper", the two slit
// apertures and "Slits 1 to 2 distance (m):"), with θ and the path as the wavelengths and the
// ORSO points take them; nullopt when a box holds no usable value (as for sQz), a slit aperture
// is below 0, or the path from midway between the discs is not above 0.
std::optional<KernelGeometry> kernelGeometry(const ReductionControls& controls);

// A point's kernel: abscissae of Qz increasing, weights summing to 1.
struct QzKernel {
    std::vector<double> qz, weight;
};

// The kernel of the point of wavelength `lambda` (Å, the channel's centre) whose Qz is `qz`:
// every abscissa is qz times the ratio of a neutron's Qz to the point's.
QzKernel qzKernel(const KernelGeometry& geometry, double lambda, double qz, std::size_t nodes = kKernelNodes);

// The probability that a neutron of the point has Qz/qz at most `ratio` (the kernel's
// cumulative distribution, which the table's weights are differences of).
double kernelRatioCdf(const KernelGeometry& geometry, double lambda, double ratio);

}  // namespace reduction
