// Reading plain Q R dR [dQ] columns, and telling the kinds of data file apart.
#include "engine/files/plain_columns.h"

#include "common/file_io.h"
#include "common/orso_file.h"
#include "engine/files/key_value_lines.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace sepdrin {

namespace {

// 2√(2 ln 2): a Gaussian's full width at half maximum over its σ.
const double kFwhmPerSigma = 2.0 * std::sqrt(2.0 * std::log(2.0));

bool commentLine(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line[first] == '#';
}

// The fields of a row: runs of blanks and tabs, with at most one comma in a run, separate them.
// None when two commas meet with no number between them, or a comma begins or ends the row.
std::optional<std::vector<std::string_view>> rowFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    bool commaPending = false;
    bool first = true;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == ',') {
            if (commaPending || first) return std::nullopt;
            commaPending = true;
            ++i;
            continue;
        }
        const std::size_t end = std::min(line.find_first_of(" \t\r,", i), line.size());
        fields.push_back(line.substr(i, end - i));
        commaPending = false;
        first = false;
        i = end;
    }
    if (commaPending) return std::nullopt;
    return fields;
}

// The numbers of a row, or none when a field is no number.
std::optional<std::vector<double>> rowNumbers(std::string_view line, std::string* notANumber = nullptr)
{
    const std::optional<std::vector<std::string_view>> fields = rowFields(line);
    if (!fields) {
        if (notANumber) *notANumber = "a comma without a number beside it";
        return std::nullopt;
    }
    std::vector<double> numbers;
    for (std::string_view field : *fields) {
        double value = 0.0;
        if (!readNumber(field, value)) {
            if (notANumber) *notANumber = "\"" + std::string(field) + "\" is not a number";
            return std::nullopt;
        }
        numbers.push_back(value);
    }
    return numbers;
}

}  // namespace

DataFileKind dataFileKind(const std::string& name, const std::string& bytes)
{
    if (common::isOrsoName(name)) return DataFileKind::Orso;
    const std::string_view text = withoutByteOrderMark(bytes);
    if (text.substr(0, common::kOrsoFirstLine.size()) == common::kOrsoFirstLine) return DataFileKind::Orso;
    std::string_view firstLine = text.substr(0, text.find('\n'));
    if (commentLine(firstLine)) return DataFileKind::PlainColumns;
    const std::optional<std::vector<double>> numbers = rowNumbers(firstLine);
    if (numbers && !numbers->empty()) return DataFileKind::PlainColumns;
    return DataFileKind::Curve;
}

CurveText plainColumnsText(const std::string& bytes, const std::string& name, bool dqSigma, std::size_t capacity)
{
    const std::vector<std::string> lines = common::splitLines(withoutByteOrderMark(bytes));
    CurveText text;
    text.title = name;
    text.title.resize(kTitleLength, ' ');
    std::size_t columns = 0;
    int columnsLine = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const int number = static_cast<int>(i + 1);
        if (commentLine(line) || line.find_first_not_of(" \t\r") == std::string::npos) continue;
        auto refuse = [&](const std::string& why) { throw EngineStop{fileLineWhere(name, number) + why}; };
        std::string why;
        const std::optional<std::vector<double>> row = rowNumbers(line, &why);
        if (!row) refuse(why);
        const std::size_t count = row->size();
        if (columns == 0) {
            if (count != 3 && count != 4)
                refuse(std::to_string(count) + (count == 1 ? " number" : " numbers") +
                       " where the columns Q R dR [dQ] need 3 or 4");
            columns = count;
            columnsLine = number;
        } else if (count != columns) {
            refuse(std::to_string(count) + (count == 1 ? " number" : " numbers") + " where line " +
                   std::to_string(columnsLine) + " has " + std::to_string(columns));
        }
        const double q = (*row)[0], r = (*row)[1], dR = (*row)[2];
        if (!(dR > 0.0)) refuse("dR must be above 0, not " + std::string(rowFields(line)->at(2)));
        if (columns == 4 && (*row)[3] < 0.0)
            refuse("dQ must be 0 or above, not " + std::string(rowFields(line)->at(3)));
        if (!text.x.empty() && !(q > text.x.back()))
            refuse("Q " + std::string(rowFields(line)->at(0)) + " does not rise above the Q of the row before");
        if (text.x.size() >= capacity) refuse("more than " + std::to_string(capacity) + " points");
        text.x.push_back(q);
        text.r.push_back(r);
        text.sigma.push_back(dR);
        text.sQz.push_back(columns == 4 ? (dqSigma ? (*row)[3] : (*row)[3] / kFwhmPerSigma) : std::nan(""));
    }
    if (text.x.empty()) throw EngineStop{" " + name + ": no row of Q R dR [dQ] to read"};
    return text;
}

}  // namespace sepdrin
