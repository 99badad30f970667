// Reading the activation table and the transport limit list.
#include "activation/activation1.h"

#include "common/file_io.h"
#include "common/numtext.h"
#include "common/param_list.h"
#include "common/tab_table.h"

namespace activation {

namespace {

// Fields 10 to 20 of the activation table hold cases 5 to 8, 1 to 4 and 9 to 11.
constexpr std::array<int, kCases> kFieldCase = {5, 6, 7, 8, 1, 2, 3, 4, 9, 10, 11};

float numberOf(const std::string& field) { return static_cast<float>(common::numericValue(field)); }

}  // namespace

ActivationTable parseActivationTable(const std::string& bytes, const std::string& fileName)
{
    ActivationTable table;
    table.message = common::readTabRows(bytes, fileName, 20, kMaxActivationRows, [&table](std::vector<std::string>& fields) {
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
    });
    return table;
}

ActivationTable readActivationTable(const std::string& path)
{
    return common::readTableFile(path, parseActivationTable);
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
    return common::readTableFile(path, parseTransportList);
}

}  // namespace activation
