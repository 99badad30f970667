// Reading the scattering table.
#include "scattering/scattering_table.h"

#include "common/file_io.h"
#include "common/numtext.h"
#include "common/tab_table.h"

#include <cmath>
#include <limits>

namespace scattering {

namespace {

std::int16_t roundedInt16(float value)
{
    double v = std::nearbyint(static_cast<double>(value));
    if (v < std::numeric_limits<std::int16_t>::min()) v = std::numeric_limits<std::int16_t>::min();
    if (v > std::numeric_limits<std::int16_t>::max()) v = std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(v);
}

}  // namespace

ScatteringTable parseScatteringTable(const std::string& bytes, const std::string& fileName)
{
    ScatteringTable table;
    table.message = common::readTabRows(bytes, fileName, 14, kMaxTableRows, [&table](std::vector<std::string>& fields, std::size_t) {
        std::string& last = fields.back();
        while (!last.empty() && last.back() == '\r') last.pop_back();
        // Every numeric field holds one whole number: a damaged one ("1O.3", "8,902", "abc", an
        // empty field) refuses the table at its line instead of being read by its first digits.
        common::TabRowNumbers number(fields);
        // A scattering field: exactly "*" is the missing value.
        auto scatteringValue = [&](std::size_t index) -> std::optional<float> {
            if (fields[index] == "*") return std::nullopt;
            return number.whole(index);
        };
        ScatteringRow row;
        row.name = fields[0];
        row.molarMass = number.whole(1);
        // A density of "*": the element has none in the table.
        row.density = fields[2] == "*" ? 0.0f : number.whole(2);
        row.number = roundedInt16(number.whole(3));
        row.isotope = roundedInt16(number.whole(4));
        row.bcReal = scatteringValue(7);
        row.bcImag = scatteringValue(8);
        row.biReal = scatteringValue(9);
        row.biImag = scatteringValue(10);
        row.sigmaC = scatteringValue(11);
        row.sigmaI = scatteringValue(12);
        row.sigmaS = scatteringValue(13);
        row.sigmaA = scatteringValue(14);
        if (number.fault().empty()) table.rows.push_back(std::move(row));
        return number.fault();
    });
    return table;
}

ScatteringTable readScatteringTable(const std::string& path)
{
    return common::readTableFile(path, parseScatteringTable);
}

std::optional<ComponentRows> findComponentRows(const std::vector<ScatteringRow>& rows,
                                               const common::CompoundComponent& component, std::string& message)
{
    std::size_t r = 0;
    while (r < rows.size() && rows[r].name != component.element) ++r;
    if (r == rows.size()) {
        message = "Element -" + component.element + "- not found";
        return std::nullopt;
    }
    ComponentRows found{&rows[r], &rows[r]};
    if (component.isotope == 0) return found;
    // The element's block: its natural row, then its isotope rows.
    std::size_t s = r;
    for (std::size_t k = r + 1; k < rows.size() && rows[k].name == component.element; ++k) {
        s = k;
        if (rows[k].isotope == component.isotope) break;
    }
    // An isotope the table does not hold has none of its values: those of another isotope of
    // the element would be taken as its own.
    if (rows[s].isotope != component.isotope) {
        message = "isotop not tabulated : " + component.text;
        return std::nullopt;
    }
    found.values = &rows[s];
    return found;
}

}  // namespace scattering
