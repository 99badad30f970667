// The Gaussian fit library's capacities and the constants of its arithmetic, each at the value
// the arithmetic uses (single-precision constants widened to double).
#pragma once

namespace krestanf {

inline constexpr int kMaxGaussians = 5;
inline constexpr int kMaxParameters = 3 * kMaxGaussians + 2;   // 17
inline constexpr int kMaxSpectrumPoints = 3200;
inline constexpr int kMaxWindowPoints = 500;
// Packed upper triangle of 17 x 17 (153) and the 2N values kept behind it.
inline constexpr int kMatrixCapacity = kMaxParameters * (kMaxParameters + 1) / 2 + 2 * kMaxParameters;

inline constexpr int kIterationLimit = 200;
inline constexpr double kTolerance = static_cast<double>(1e-6f);       // 9.999999974752427e-07
inline constexpr double kCostScale = static_cast<double>(1e-9f);       // 9.999999717180685e-10
inline constexpr double kLn2 = static_cast<double>(0.69315f);          // 0.693149983882904
inline constexpr double kExponentGuard = 20.0;

// Start matrices: the diagonal as a factor of X(i)^2.
inline constexpr double kFreeStartFactor = static_cast<double>(0.15f);       // 0.15000000596046448
inline constexpr double kFreeStartZero = static_cast<double>(0.0015f);       // 0.001500000013038516
inline constexpr double kFixedStartFactor = static_cast<double>(0.02f);      // 0.019999999552965164

inline constexpr double kStepCap = 2.0;
inline constexpr double kStepLimit = 1e10;

}  // namespace krestanf
