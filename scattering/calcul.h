// The scattering-length-density calculation: a compound's mass, densities, scattering lengths,
// scattering length densities, contrast, critical wave vector and cross sections from the
// scattering table.
#pragma once

#include "scattering/scattering_table.h"

#include <optional>
#include <string>

namespace scattering {

// The texts of the three input boxes.
struct CalculInput {
    std::string wavelength;  // Text1, A; empty means 1.8, else above 0.01
    std::string formula;     // Text2
    std::string density;     // Text3, g/cm3; empty or 0 means the table densities, else above 0
};

// The texts of the output boxes ("*" where no value can be given).
struct CalculOutputs {
    std::string Text5, densata3, molar, mass, densgcm3, bcre, contrast, bcimag, bire, biimag, nbcre,
        nbcimag, kc, siga, sigc, sigs, sigi;
    bool nbcimagRed = false;  // the absorption estimate is shown in red, Nb imaginary in black
};

struct CalculResult {
    std::string warning;  // the last notice or error written to the warning line
    bool warningShown = false;
    std::optional<CalculOutputs> outputs;  // empty when an error ended the calculation
};

CalculResult Calcul(const CalculInput& input, const ScatteringTable& table);

}  // namespace scattering
