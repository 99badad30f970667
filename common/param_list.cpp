// Reading and writing the list form of parameter files.
#include "common/param_list.h"

#include "common/file_io.h"
#include "common/numtext.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace common {

namespace {
// Only space and tab count as blanks; CR and LF are handled as line ends.
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

ParamListReader::ParamListReader(std::string bytes) : bytes_(std::move(bytes)) {}

// If reading fails, there is no reader and error is left for readWholeFile to fill.
std::optional<ParamListReader> ParamListReader::open(const std::string& path, std::string* error)
{
    std::string bytes;
    if (!readWholeFile(path, bytes, error))
        return std::nullopt;
    return ParamListReader(std::move(bytes));
}

bool ParamListReader::atEndIgnoringBlankLines() const
{
    for (std::size_t i = pos_; i < bytes_.size(); ++i) {
        char c = bytes_[i];
        if (!isBlank(c) && !isLineEnd(c))
            return false;
    }
    return true;
}

bool ParamListReader::atLineEnd() const { return pos_ >= bytes_.size() || isLineEnd(bytes_[pos_]); }

// Consumes exactly one line end: CR LF, a lone CR or a lone LF. So a Windows line end counts as
// one.
void ParamListReader::skipLineEnd()
{
    if (pos_ < bytes_.size() && bytes_[pos_] == '\r') {
        ++pos_;
        if (pos_ < bytes_.size() && bytes_[pos_] == '\n')
            ++pos_;
    } else if (pos_ < bytes_.size() && bytes_[pos_] == '\n') {
        ++pos_;
    }
}

void ParamListReader::skipBlanks()
{
    while (pos_ < bytes_.size() && isBlank(bytes_[pos_]))
        ++pos_;
}

// Reading past the end sets failed_ and returns nothing. A quoted item runs to the next quote,
// with no escapes; an unclosed quote runs to the end of the text. An unquoted item runs to a comma
// or line end, with leading and trailing blanks dropped. For example, ` a b ,"x,y"` then CR LF
// yields "a b", then "x,y".
std::optional<std::string> ParamListReader::item()
{
    if (atEnd()) {
        failed_ = true;
        return std::nullopt;
    }
    skipBlanks();
    std::string value;
    if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
        std::size_t close = bytes_.find('"', pos_ + 1);
        if (close == std::string::npos)
            close = bytes_.size();
        value = bytes_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = std::min(close + 1, bytes_.size());
        skipBlanks();
        if (pos_ < bytes_.size() && bytes_[pos_] == ',')
            ++pos_;
        else
            skipLineEnd();
        return value;
    }
    std::size_t start = pos_;
    while (pos_ < bytes_.size() && bytes_[pos_] != ',' && !isLineEnd(bytes_[pos_]))
        ++pos_;
    value = bytes_.substr(start, pos_ - start);
    while (!value.empty() && isBlank(value.back()))
        value.pop_back();
    if (pos_ < bytes_.size() && bytes_[pos_] == ',')
        ++pos_;
    else
        skipLineEnd();
    return value;
}

// Blanks and line ends are skipped first, so numbers may be spread over lines. An unquoted number
// also ends at a blank. For example, "1.5 2" then CR LF yields "1.5", then "2" on the next call.
std::optional<std::string> ParamListReader::numberItemText()
{
    while (pos_ < bytes_.size() && (isBlank(bytes_[pos_]) || isLineEnd(bytes_[pos_])))
        ++pos_;
    if (atEnd()) {
        failed_ = true;
        return std::nullopt;
    }
    if (bytes_[pos_] == '"')
        return item();
    std::size_t start = pos_;
    while (pos_ < bytes_.size() && bytes_[pos_] != ',' && !isBlank(bytes_[pos_]) && !isLineEnd(bytes_[pos_]))
        ++pos_;
    std::string text = bytes_.substr(start, pos_ - start);
    skipBlanks();
    if (pos_ < bytes_.size() && bytes_[pos_] == ',')
        ++pos_;
    else
        skipLineEnd();
    return text;
}

std::optional<double> ParamListReader::numberItem()
{
    std::optional<std::string> text = numberItemText();
    if (!text)
        return std::nullopt;
    // Nothing is returned only at the end of the text. Otherwise numericValue turns whatever token
    // was read into a number.
    return numericValue(*text);
}

void ParamListReader::skipRestOfLine()
{
    while (!atLineEnd())
        ++pos_;
    skipLineEnd();
}

// Returns the raw rest of the line, blanks kept, and moves past its line end.
std::optional<std::string> ParamListReader::line()
{
    if (atEnd()) {
        failed_ = true;
        return std::nullopt;
    }
    std::size_t start = pos_;
    while (!atLineEnd())
        ++pos_;
    std::string value = bytes_.substr(start, pos_ - start);
    skipLineEnd();
    return value;
}

std::vector<std::string> splitListItems(std::string_view text)
{
    std::vector<std::string> items;
    ParamListReader reader{std::string(text)};
    // item is called only while atEnd is false, so it always yields a value here.
    while (!reader.atEnd())
        items.push_back(*reader.item());
    return items;
}

// Blanks, line ends and commas all separate numbers, and empty tokens are skipped. So "1,,2" gives
// two numbers. Quotes have no special meaning here.
std::vector<double> lineNumbers(std::string_view line)
{
    std::vector<double> numbers;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (isBlank(line[i]) || isLineEnd(line[i]) || line[i] == ','))
            ++i;
        std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]) && !isLineEnd(line[i]) && line[i] != ',')
            ++i;
        if (i > start)
            numbers.push_back(numericValue(line.substr(start, i - start)));
    }
    return numbers;
}

// Blanks are removed and the text upper-cased before comparison, so "True", " #false# " and "TRUE"
// are all read. Any other text is read as a number, where non-zero is true. Text that is neither
// gives nothing.
std::optional<bool> parseBooleanItem(std::string_view item)
{
    std::string word;
    for (char c : item) {
        if (!isBlank(c) && !isLineEnd(c))
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (word == "TRUE" || word == "#TRUE#")
        return true;
    if (word == "FALSE" || word == "#FALSE#")
        return false;
    std::optional<double> number = parseNumber(item);
    if (!number)
        return std::nullopt;
    return *number != 0.0;
}

// CR and LF each become a space, so a CR LF becomes two spaces.
std::string oneLineText(std::string_view text)
{
    std::string line(text);
    for (char& c : line) {
        if (isLineEnd(c))
            c = ' ';
    }
    return line;
}

// Makes a text read back by item as one item. If it has a comma, double quotes become single
// quotes and the trimmed text is wrapped in quotes. For example, " a,b " becomes "a,b" in quotes.
// Without a comma, quotes are only replaced when the text begins with one; otherwise it is kept as
// it is.
std::string listItemText(std::string_view text)
{
    std::string item = oneLineText(text);
    const std::size_t first = item.find_first_not_of(" \t");
    if (first == std::string::npos)
        return item;
    const bool comma = item.find(',') != std::string::npos;
    if (!comma && item[first] != '"')
        return item;
    for (char& c : item) {
        if (c == '"')
            c = '\'';
    }
    if (!comma)
        return item;
    const std::size_t last = item.find_last_not_of(" \t");
    return '"' + item.substr(first, last - first + 1) + '"';
}

// Every value takes a line of its own, ending with CR LF.
void ParamListWriter::text(std::string_view item)
{
    bytes_ += item;
    bytes_ += "\r\n";
}

// The trailing blank after a number is part of the line written.
void ParamListWriter::integer(long long value) { text(generalText(value) + " "); }

namespace {

// The general text of a finite real, with more digits where 15 would round it beyond the range
// of a double: the shortest that read back as the value, in the same form.
std::string generalTextWithinRange(double value)
{
    std::string general = generalText(value);
    if (!std::isfinite(value) || std::fabs(value) < 1e308)
        return general;
    std::optional<LeadingNumber> read = leadingNumber(general);
    if (read && !read->overflow)
        return general;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    std::string digits(buffer, result.ptr);
    for (char& c : digits) {
        if (c == 'e')
            c = 'E';
    }
    return (value < 0 ? "-" : " ") + digits;
}

}  // namespace

void ParamListWriter::number(double value) { text(generalTextWithinRange(value) + " "); }

void ParamListWriter::number(float value) { text(generalText(value) + " "); }

// Written with no trailing blank, in a form parseBooleanItem reads back.
void ParamListWriter::boolean(bool value) { text(value ? "True" : "False"); }

void ParamListWriter::empty() { text({}); }

// The file is replaced whole with the accumulated bytes; failures are reported through
// replaceFile's error text.
bool ParamListWriter::save(const std::string& path, std::string* error) const
{
    return replaceFile(path, bytes_, error);
}

bool ParamListWriter::save(const std::string& path, FileFailure& failure) const
{
    return replaceFile(path, bytes_, failure);
}

}  // namespace common
