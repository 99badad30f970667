// The attenuation calculation.
#include "attenuation/attenuation.h"

#include "common/numtext.h"

#include <cmath>
#include <utility>

namespace attenuation {

namespace {

constexpr const char* kExponent = "#.####E+##";

// Avogadro's number times 1e-24, to one digit, as the calculator has always used it.
constexpr double kAvogadro = 0.6;

std::string inverse(double mu)
{
    const double length = mu == 0.0 ? 0.0 : 1.0 / mu;
    return mu == 0.0 || !std::isfinite(length) ? "*" : common::formatPattern(length, kExponent);
}

}  // namespace

std::string inputRefusal(const AttenuationInput& input)
{
    const std::pair<const char*, const std::string*> boxes[] = {
        {"sigma a", &input.sigmaA}, {"sigma s", &input.sigmaS}, {"M", &input.molarMass},
        {"densit\xe9", &input.density}, {"b", &input.b}};
    for (const auto& [name, text] : boxes) {
        if (!common::typedSingle(*text)) return std::string("Wrong ") + name + " : " + *text;
    }
    return {};
}

std::optional<AttenuationOutputs> computeAttenuation(const AttenuationInput& input)
{
    if (!inputRefusal(input).empty()) return std::nullopt;
    // Each box holds one whole number (inputRefusal); its value is taken as typed.
    auto value = [](const std::string& text) { return *common::typedNumber(text); };
    const double M = value(input.molarMass);
    if (M < 1e-6) return std::nullopt;
    const double sigmaA = value(input.sigmaA);
    const double sigmaS = value(input.sigmaS);
    const double rho = value(input.density);
    const double b = value(input.b);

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
