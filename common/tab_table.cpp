// Tables of TAB-separated fields.
#include "common/tab_table.h"

#include "common/number_reading.h"

namespace common {

std::string readTabRows(const std::string& bytes, const std::string& fileName, std::size_t tabs,
                        std::size_t maxRows,
                        const std::function<std::string(std::vector<std::string>& fields, std::size_t line)>& row)
{
    const std::vector<std::string> lines = splitLines(bytes);
    std::size_t rows = 0;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (!line.empty() && line.front() == '\t') continue;
        std::vector<std::string> fields;
        std::size_t p = 0;
        while (fields.size() < tabs) {
            const std::size_t q = line.find('\t', p);
            if (q == std::string::npos) break;
            fields.push_back(line.substr(p, q - p));
            p = q + 1;
        }
        if (fields.size() < tabs)
            return fileName + " : line " + std::to_string(n + 1) + " has fewer than " + std::to_string(tabs) + " TABs";
        if (rows == maxRows)
            return fileName + " : more than " + std::to_string(maxRows) + " rows, line " + std::to_string(n + 1) +
                   " and the following lines are not read";
        fields.push_back(line.substr(p));
        const std::string fault = row(fields, n + 1);
        if (!fault.empty())
            return fileName + " : line " + std::to_string(n + 1) + " " + fault;
        ++rows;
    }
    if (rows == 0) return fileName + " : has no row";
    return {};
}

float TabRowNumbers::operator()(std::size_t index)
{
    const std::optional<float> value = singleValue(fields_[index]);
    if (value)
        return *value;
    if (fault_.empty())
        fault_ = "has a number out of range in field " + std::to_string(index + 1);
    return 0.0f;
}

float TabRowNumbers::whole(std::size_t index)
{
    if (const std::optional<float> value = typedSingle(fields_[index])) return *value;
    if (!fault_.empty()) return 0.0f;
    // One number, beyond the range: as operator() says it. Anything else is no number.
    const std::string& text = fields_[index];
    const std::size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
    if (parseNumber(text) && text.find_first_of(" \t", first) > last)
        fault_ = "has a number out of range in field " + std::to_string(index + 1);
    else
        fault_ = "has \"" + text + "\" in field " + std::to_string(index + 1) + ", which is not a number";
    return 0.0f;
}

}  // namespace common
