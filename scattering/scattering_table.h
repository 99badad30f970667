// The scattering table of the scattering-length-density calculator (nbdat3.dat): one row per
// natural element, followed by the rows of its isotopes, with masses, densities, scattering
// lengths and cross sections.
#pragma once

#include "common/compound_formula.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scattering {

constexpr std::size_t kMaxTableRows = 468;
inline constexpr const char* kTableFileName = "nbdat3.dat";

struct ScatteringRow {
    std::string name;           // element symbol; isotope rows repeat their element's symbol
    float molarMass = 0.0f;     // g/mol
    float density = 0.0f;       // g/cm3; 0 where the file gives "*"
    std::int16_t number = 0;    // read, not used
    std::int16_t isotope = 0;   // mass number of an isotope row
    // Scattering values; empty where the file holds "*" (no value tabulated).
    std::optional<float> bcReal, bcImag;  // bound coherent scattering length, fm
    std::optional<float> biReal, biImag;  // bound incoherent scattering length, fm
    std::optional<float> sigmaC, sigmaI, sigmaS;  // bound cross sections, barns
    std::optional<float> sigmaA;                  // absorption cross section at 1.8 A, barns
};

struct ScatteringTable {
    std::vector<ScatteringRow> rows;
    std::string message;  // empty when the whole file was read; else what went wrong and where
};

// Reads the table text: line 1 is a header; a line beginning with a TAB is passed over; every
// other line holds 15 fields separated by TABs, the fifteenth running to the line end. Fields 2
// to 5 and 8 to 15 each hold one whole number, or "*" (density 0, a scattering value missing)
// in fields 3 and 8 to 15. Reading stops, with a message naming `fileName` and the line, at a
// line of fewer than 14 TABs, at a field that is not one number within single precision
// ("has "8,902" in field 3, which is not a number"), or beyond 468 rows; the rows read
// before are kept. A table without any row is refused too ("has no row").
ScatteringTable parseScatteringTable(const std::string& bytes, const std::string& fileName);
// The same from a file; a file that cannot be read gives no rows and a message.
ScatteringTable readScatteringTable(const std::string& path);

// The rows of one component of a compound formula: the element's natural row, whose molar mass
// and density stand for the element, and the row whose scattering values the component takes
// (its isotope's row for an isotope, else the natural row).
struct ComponentRows {
    const ScatteringRow* natural = nullptr;
    const ScatteringRow* values = nullptr;
};
// The component's rows; nullopt, with `message` set, for an element the table does not hold
// ("Element -Xx- not found") or an isotope it does not tabulate ("isotop not tabulated : 4Ti").
std::optional<ComponentRows> findComponentRows(const std::vector<ScatteringRow>& rows,
                                               const common::CompoundComponent& component, std::string& message);

}  // namespace scattering
