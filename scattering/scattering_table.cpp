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
    table.message = common::readTabRows(bytes, fileName, 14, kMaxTableRows, [&table](std::vector<std::string>& fields) {
        std::string& last = fields.back();
        while (!last.empty() && last.back() == '\r') last.pop_back();
        common::TabRowNumbers number(fields);
        // A scattering field: exactly "*" is the missing value; any other text is read as a number.
        auto scatteringValue = [&](std::size_t index) -> std::optional<float> {
            if (fields[index] == "*") return std::nullopt;
            return number(index);
        };
        ScatteringRow row;
        row.name = fields[0];
        row.molarMass = number(1);
        row.density = number(2);
        row.number = roundedInt16(number(3));
        row.isotope = roundedInt16(number(4));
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

}  // namespace scattering
