// The attenuation calculation.
#include "attenuation/attenuation.h"

#include "common/numtext.h"

namespace attenuation {

namespace {

constexpr const char* kExponent = "#.####E+##";

// Avogadro's number times 1e-24, to one digit, as the calculator has always used it.
constexpr double kAvogadro = 0.6;

std::string inverse(double mu) { return mu == 0.0 ? "*" : common::formatPattern(1.0 / mu, kExponent); }

}  // namespace

std::optional<AttenuationOutputs> computeAttenuation(const AttenuationInput& input)
{
    using common::numericValue;
    const double M = numericValue(input.molarMass);
    if (M < 1e-6) return std::nullopt;
    const double sigmaA = numericValue(input.sigmaA);
    const double sigmaS = numericValue(input.sigmaS);
    const double rho = numericValue(input.density);
    const double b = numericValue(input.b);

    AttenuationOutputs out;
    const double muA = ((((5.0 / 1.8) * sigmaA) * rho) * kAvogadro) / M;
    out.Text3 = inverse(muA);
    const double mu = (((((5.0 / 1.8) * sigmaA) + sigmaS) * rho) * kAvogadro) / M;
    out.Text6 = inverse(mu);
    const double N = (rho * kAvogadro) / M;
    out.Text11 = common::formatPattern(N, "#.########");
    out.Text8 = common::formatPattern(b * (100.0 * N), kExponent);
    out.Text9 = common::formatPattern(sigmaA * (0.01 * N), kExponent);
    out.Text10 = common::formatPattern(sigmaS * (0.01 * N), kExponent);
    return out;
}

}  // namespace attenuation
