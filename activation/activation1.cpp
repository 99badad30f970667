// Reading the activation table and the transport limit list.
#include "activation/activation1.h"

#include "common/file_io.h"
#include "common/numtext.h"
#include "common/param_list.h"

namespace activation {

namespace {

// Fields 10 to 20 of the activation table hold cases 5 to 8, 1 to 4 and 9 to 11.
constexpr std::array<int, kCases> kFieldCase = {5, 6, 7, 8, 1, 2, 3, 4, 9, 10, 11};

float numberOf(const std::string& field) { return static_cast<float>(common::numericValue(field)); }

}  // namespace

ActivationTable parseActivationTable(const std::string& bytes, const std::string& fileName)
{
    ActivationTable table;
    const std::vector<std::string> lines = common::splitLines(bytes);
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (!line.empty() && line.front() == '\t') continue;
        std::vector<std::string> fields;
        std::size_t p = 0;
        while (fields.size() < 20) {
            const std::size_t q = line.find('\t', p);
            if (q == std::string::npos) break;
            fields.push_back(line.substr(p, q - p));
            p = q + 1;
        }
        if (fields.size() < 20) {
            table.message = fileName + " : line " + std::to_string(n + 1) + " has fewer than 20 TABs";
            return table;
        }
        if (table.rows.size() == kMaxActivationRows) {
            table.message = fileName + " : more than " + std::to_string(kMaxActivationRows) + " rows, line " +
                            std::to_string(n + 1) + " and the following lines are not read";
            return table;
        }
        ActivationRow row;
        row.symbol = fields[0];
        row.molarMass = numberOf(fields[2]);
        row.losAlamosTime = numberOf(fields[3]);
        row.field5 = numberOf(fields[4]);
        row.losAlamosIndex = numberOf(fields[5]);
        row.torvinTime = numberOf(fields[7]);
        row.torvinIndex = numberOf(fields[8]);
        for (int f = 0; f < kCases; ++f) row.totalActivity[static_cast<std::size_t>(kFieldCase[static_cast<std::size_t>(f)] - 1)] = numberOf(fields[static_cast<std::size_t>(9 + f)]);
        table.rows.push_back(std::move(row));
    }
    return table;
}

ActivationTable readActivationTable(const std::string& path)
{
    std::string bytes, error;
    if (!common::readWholeFile(path, bytes, &error)) {
        ActivationTable table;
        table.message = path + " : " + error;
        return table;
    }
    return parseActivationTable(bytes, path);
}

TransportList parseTransportList(const std::string& bytes, const std::string& fileName)
{
    TransportList list;
    common::ParamListReader reader(bytes);
    while (!reader.atEndIgnoringBlankLines()) {
        const std::size_t entry = list.entries.size() + 1;
        if (list.entries.size() == kMaxTransportEntries) {
            list.message = fileName + " : more than " + std::to_string(kMaxTransportEntries) +
                           " entries, entry " + std::to_string(entry) + " and the following are not read";
            return list;
        }
        const std::optional<double> limit = reader.numberItem();
        std::optional<std::string> name;
        if (limit && !reader.atEndIgnoringBlankLines()) name = reader.item();
        if (!limit || !name || name->empty()) {
            list.message = fileName + " : entry " + std::to_string(entry) + " has no name";
            return list;
        }
        list.entries.push_back({static_cast<float>(*limit), *name});
    }
    return list;
}

TransportList readTransportList(const std::string& path)
{
    std::string bytes, error;
    if (!common::readWholeFile(path, bytes, &error)) {
        TransportList list;
        list.message = path + " : " + error;
        return list;
    }
    return parseTransportList(bytes, path);
}

}  // namespace activation
