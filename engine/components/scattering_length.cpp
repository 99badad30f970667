// The coherent scattering length of a formula unit.
#include "engine/components/scattering_length.h"

#include "common/compound_formula.h"

#include <algorithm>
#include <optional>

namespace sepdrin {

namespace {

// The hydrogen that exchanges with the solvent, as a formula writes it.
constexpr const char* kExchangeable = "Hx";

// The tabulated length of a component's element (or isotope), fm.
std::optional<std::complex<double>> tabulatedLength(const scattering::ScatteringTable& table,
                                                    const common::CompoundComponent& component, std::string& message)
{
    const std::optional<scattering::ComponentRows> rows = scattering::findComponentRows(table.rows, component, message);
    if (!rows) return std::nullopt;
    const scattering::ScatteringRow& values = *rows->values;
    if (!values.bcReal) {
        message = "no scattering length of " + component.text + " in the table";
        return std::nullopt;
    }
    return std::complex<double>(*values.bcReal, values.bcImag.value_or(0.0f));
}

}  // namespace

double deuteriumFraction(double solventNb)
{
    return std::clamp((solventNb - kWaterNb) / (kHeavyWaterNb - kWaterNb), 0.0, 1.0);
}

ScatteringLength formulaScatteringLength(std::string_view formula, const scattering::ScatteringTable& table,
                                         double deuterium)
{
    ScatteringLength result;
    const common::CompoundParse parse = common::ParseCompound(formula);
    if (!parse.ok()) {
        result.message = parse.message;
        return result;
    }
    for (const common::CompoundComponent& c : parse.components) {
        std::optional<std::complex<double>> length;
        if (c.element == kExchangeable && c.isotope == 0) {
            common::CompoundComponent hydrogen = c, deuteron = c;
            hydrogen.element = deuteron.element = "H";
            deuteron.isotope = 2;
            const std::optional<std::complex<double>> h = tabulatedLength(table, hydrogen, result.message);
            const std::optional<std::complex<double>> d = h ? tabulatedLength(table, deuteron, result.message) : std::nullopt;
            if (h && d) length = (1.0 - deuterium) * *h + deuterium * *d;
        } else {
            length = tabulatedLength(table, c, result.message);
        }
        if (!length) {
            result.b = 0.0;
            return result;
        }
        result.b += static_cast<double>(c.typedCount) * *length;
    }
    return result;
}

}  // namespace sepdrin
