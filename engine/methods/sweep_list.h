// The brute-force sweep list: one digit of an odometer per marked layer value, in file order
// (per line: Nb of spectrum 1, Nb of spectrum 2 in a double fit, thickness, roughness), each
// running from its minimum to its maximum by its step times its fit mark.
#pragma once

#include "engine/model/engine_data.h"

#include <vector>

namespace sepdrin {

inline constexpr std::size_t kMaxSweepEntries = 300;

enum class SweepKind { Nb1 = 1, Nb2 = 2, Thickness = 3, Roughness = 4 };

struct SweepEntry {
    SweepKind kind;
    std::size_t line;  // 0-based line of the layer table
};

// The sweep list of a layer table; entry 0 moves fastest.
std::vector<SweepEntry> buildSweepList(const FitSettings& settings, const std::vector<LayerLine>& lines);

// The value, bounds and increment of one digit.
class SweepDigit {
public:
    SweepDigit(const SweepEntry& entry, const FitSettings& settings, std::vector<LayerLine>& lines);

    // MISPARMIN: the digit at its minimum.
    void setToMinimum() { value() = min_; }
    // Moves the digit one increment on; PARIMAX: false once it has passed its maximum. A digit
    // whose increment does not move it on (mark × step not positive, or too small for the
    // value) has its minimum as its only value.
    bool advance();
    bool changesDensities() const { return entry_.kind == SweepKind::Nb1 || entry_.kind == SweepKind::Nb2; }
    std::size_t line() const { return entry_.line; }
    // The digit's value in a layer table: the table it runs on, or another of the same lines.
    double& valueIn(std::vector<LayerLine>& lines) const;
    double current() const { return valueIn(lines_); }

private:
    double& value() { return valueIn(lines_); }

    SweepEntry entry_;
    std::vector<LayerLine>& lines_;
    double min_, max_, increment_;
};

}  // namespace sepdrin
