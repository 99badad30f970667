// The sample calculators' compound formula: components separated by commas, each an element
// symbol with an optional isotope mass number before it and an optional count after it
// ("58Ni,Ti", "2H2,O", "Cu0.45,Co0.55"), parsed into components with normalised counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Most components a formula may hold.
constexpr std::size_t kMaxCompoundComponents = 468;

struct CompoundComponent {
    std::string text;      // the component as typed between two commas (may be empty)
    std::string element;   // symbol of 1 or 2 characters, compared case-sensitively
    std::int16_t isotope = 0;  // mass number; 0 for the natural element
    float count = 1.0f;    // atoms per formula unit as typed; after the parse, count / CountTotal
    float typedCount = 1.0f;  // atoms per formula unit as typed, kept after the parse
};

// The two readings of a formula: the scattering calculator's, and the activation program's
// (its own empty-formula message, no deuterium rule). In both the count and the mass number are
// each one whole number as typed ("Wrong concentration in ", "Wrong isotope number in "
// otherwise); a count is above 0 and a mass number from 0 (the natural element) to 32767.
// Elements written without commas between them, as in the window's own example C7H8, are
// components each (C7 and H8, as C7,H8).
enum class CompoundVariant { Scattering, Activation };

struct CompoundParse {
    std::vector<CompoundComponent> components;  // with normalised counts
    double countTotal = 0.0;                    // sum of the typed counts
    std::string message;                        // empty on success; else the only thing to use
    bool ok() const { return message.empty(); }
};

// Parses a formula. `afterSplit`, when given, is called with the number of components (empty
// ones included) once the formula is split at its commas and before the components are read;
// it is not called for an empty formula.
CompoundParse ParseCompound(std::string_view formula, CompoundVariant variant = CompoundVariant::Scattering,
                            const std::function<void(std::size_t)>& afterSplit = {});

}  // namespace common
