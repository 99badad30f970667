// Reading the scattering table.
#include "scattering/scattering_table.h"

#include "common/file_io.h"
#include "common/numtext.h"
#include "common/tab_table.h"

#include <cmath>
#include <limits>

namespace scattering {

namespace {

std::int16_t roundedInt16(const std::string& field)
{
    double v = std::nearbyint(common::numericValue(field));
    if (v < std::numeric_limits<std::int16_t>::min()) v = std::numeric_limits<std::int16_t>::min();
    if (v > std::numeric_limits<std::int16_t>::max()) v = std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(v);
}

// A scattering field: exactly "*" is the missing value; any other text is read as a number.
std::optional<float> scatteringValue(const std::string& field)
{
    if (field == "*") return std::nullopt;
    return static_cast<float>(common::numericValue(field));
}

}  // namespace

ScatteringTable parseScatteringTable(const std::string& bytes, const std::string& fileName)
{
    ScatteringTable table;
    table.message = common::readTabRows(bytes, fileName, 14, kMaxTableRows, [&table](std::vector<std::string>& fields) {
        std::string& last = fields.back();
        while (!last.empty() && last.back() == '\r') last.pop_back();
        ScatteringRow row;
        row.name = fields[0];
        row.molarMass = static_cast<float>(common::numericValue(fields[1]));
        row.density = static_cast<float>(common::numericValue(fields[2]));
        row.number = roundedInt16(fields[3]);
        row.isotope = roundedInt16(fields[4]);
        row.bcReal = scatteringValue(fields[7]);
        row.bcImag = scatteringValue(fields[8]);
        row.biReal = scatteringValue(fields[9]);
        row.biImag = scatteringValue(fields[10]);
        row.sigmaC = scatteringValue(fields[11]);
        row.sigmaI = scatteringValue(fields[12]);
        row.sigmaS = scatteringValue(fields[13]);
        row.sigmaA = scatteringValue(fields[14]);
        table.rows.push_back(std::move(row));
    });
    return table;
}

ScatteringTable readScatteringTable(const std::string& path)
{
    return common::readTableFile(path, parseScatteringTable);
}

}  // namespace scattering
