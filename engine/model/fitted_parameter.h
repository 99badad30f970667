// A value of the model that a fit moves: its kind and the line of the layer table it belongs to.
#pragma once

#include <string>

namespace sepdrin {

// What a fitted value is. The resolution is the full angular width (degrees), as line 1 of the
// fit result file shows it; Nb1 of a double fit whose two Nb move together moves both.
// A background of the model additions is the constant added to one spectrum's curve (its line
// is the spectrum's index, 0 or 1). A free value of the model additions (its line is its index
// among them, its name its own); the volume fraction of solvent in a line and the area per
// molecule of a lipid leaflet (their line is the line of the solvent, or the leaflet's first).
enum class ParameterKind { Resolution, Coef, Thickness, Roughness, Nb1, Nb2, Background, FreeValue, Solvent, Area };

struct FittedParameter {
    ParameterKind kind = ParameterKind::Coef;
    int line = -1;  // 0-based line of the layer table; -1 for the resolution and the coef
    bool nbTogether = false;  // Nb1 of a double fit: Nb2 moves with it
    std::string name = {};    // of a free value
};

}  // namespace sepdrin
