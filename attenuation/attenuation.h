// The attenuation calculation of fentorq1: attenuation lengths of 5 A neutrons, atom density,
// scattering length density and N sigma products from cross sections, molar mass and density.
#pragma once

#include <optional>
#include <string>

namespace attenuation {

// The texts of the input boxes.
struct AttenuationInput {
    std::string sigmaA;  // Text1, barns at 1.8 A
    std::string sigmaS;  // Text2, barns
    std::string molarMass;  // Text5, g/mol
    std::string density;    // Text4, g/cm3
    std::string b;          // Text7, 10-12 cm
};

// The texts of the output boxes; "*" for an attenuation length whose coefficient is 0 or too
// small for its inverse to be a number.
struct AttenuationOutputs {
    std::string Text3;   // 1/mu absorption, cm at 5 A
    std::string Text6;   // 1/mu absorption and scattering, cm at 5 A
    std::string Text11;  // N, atoms per A3
    std::string Text8;   // N b, 10-6 A-2
    std::string Text9;   // N sigma a, 10-6 A-1
    std::string Text10;  // N sigma s, 10-6 A-1
};

// The message that refuses the inputs when a box does not hold one whole number within single
// precision ("Wrong sigma a : 4,49", "Wrong M : abc", "Wrong M : " for an empty box,
// "Wrong sigma a : 1e300"), naming the first such box from the top; then when a number lies
// outside its box's range, with the range: sigma a and sigma s 0 or more ("Wrong sigma a : -1
// (0 or more)"), M from 1e-6 ("Wrong M : 0 (1E-6 or more)"), the density above 0 ("Wrong
// densit\xc3\xa9 : 0 (above 0)"); b takes any number. Empty when every box holds one.
std::string inputRefusal(const AttenuationInput& input);

// Nothing (no output changes) when the inputs are refused.
std::optional<AttenuationOutputs> computeAttenuation(const AttenuationInput& input);

}  // namespace attenuation
