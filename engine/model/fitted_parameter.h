// A value of the model that a fit moves: its kind and the line of the layer table it belongs to.
#pragma once

namespace sepdrin {

// What a fitted value is. The resolution is the full angular width (degrees), as line 1 of the
// fit result file shows it; Nb1 of a double fit whose two Nb move together moves both.
// A background of the model additions is the constant added to one spectrum's curve (its line
// is the spectrum's index, 0 or 1).
enum class ParameterKind { Resolution, Coef, Thickness, Roughness, Nb1, Nb2, Background };

struct FittedParameter {
    ParameterKind kind = ParameterKind::Coef;
    int line = -1;  // 0-based line of the layer table; -1 for the resolution and the coef
    bool nbTogether = false;  // Nb1 of a double fit: Nb2 moves with it
};

}  // namespace sepdrin
