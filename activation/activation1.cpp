// Reading the activation table and the transport limit list.
#include "activation/activation1.h"

#include "common/file_io.h"
#include "common/number_reading.h"
#include "common/param_list.h"
#include "common/tab_table.h"

namespace activation {

namespace {

// Fields 10 to 20 of the activation table hold cases 5 to 8, 1 to 4 and 9 to 11.
constexpr std::array<int, kCases> kFieldCase = {5, 6, 7, 8, 1, 2, 3, 4, 9, 10, 11};

}  // namespace

std::string tablePlace(std::size_t line, int field)
{
    return "line " + std::to_string(line) + ", field " + std::to_string(field) + " of " + kActivationTableFile;
}

int totalActivityField(int c)
{
    int f = 0;
    while (kFieldCase[static_cast<std::size_t>(f)] != c + 1) ++f;
    return 10 + f;
}

ActivationTable parseActivationTable(const std::string& bytes, const std::string& fileName)
{
    ActivationTable table;
    table.message = common::readTabRows(bytes, fileName, 20, kMaxActivationRows, [&table](std::vector<std::string>& fields, std::size_t line) {
        common::TabRowNumbers number(fields);
        ActivationRow row;
        row.line = line;
        row.symbol = fields[0];
        row.molarMass = number(2);
        row.losAlamosTime = number(3);
        row.field5 = number(4);
        row.losAlamosIndex = number(5);
        row.torvinTime = number(7);
        row.torvinIndex = number(8);
        for (int f = 0; f < kCases; ++f) row.totalActivity[static_cast<std::size_t>(kFieldCase[static_cast<std::size_t>(f)] - 1)] = number(static_cast<std::size_t>(9 + f));
        if (number.fault().empty()) table.rows.push_back(std::move(row));
        return number.fault();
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
        const std::optional<std::string> limitText = reader.numberItemText();
        std::optional<std::string> name;
        if (limitText && !reader.atEndIgnoringBlankLines()) name = reader.item();
        if (!limitText || !name || name->empty()) {
            list.message = fileName + " : entry " + std::to_string(entry) + " has no name";
            return list;
        }
        const std::optional<float> limit = common::singleValue(*limitText);
        if (!limit) {
            list.message = fileName + " : entry " + std::to_string(entry) + " has a limit out of range";
            return list;
        }
        list.entries.push_back({*limit, *name});
    }
    if (list.entries.empty()) list.message = fileName + " : has no entry";
    return list;
}

TransportList readTransportList(const std::string& path)
{
    return common::readTableFile(path, parseTransportList);
}

}  // namespace activation
