// The grammar of the engine's small settings files ("sepdrin35.cfg" and the files beside it):
// one "key = value" a line, "#" starts a comment, blank lines allowed, CR LF or LF, a UTF-8
// byte-order mark allowed before the first line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sepdrin {

// One line of such a file that holds more than a comment: its number (from 1), and, when it
// has an "=", the key before it and the value after it, both trimmed.
struct KeyValueLine {
    int line = 0;
    bool pair = false;   // false: the line has no "=" (`text` holds it, trimmed)
    std::string key;
    std::string value;
    std::string text;
};

// `bytes` without the UTF-8 byte-order mark before its first line, when it has one.
std::string_view withoutByteOrderMark(std::string_view bytes);

// The lines of `bytes` that hold more than a comment or blanks, in order.
std::vector<KeyValueLine> keyValueLines(const std::string& bytes);

// `text` without the blanks, tabs and carriage returns at either end.
std::string_view trimmedText(std::string_view text);

// " <file> line <n>: ", the start of the listing line of a slip in that line.
std::string fileLineWhere(const std::string& fileName, int line);

// The words of a value separated by blanks or tabs.
std::vector<std::string> valueWords(std::string_view value);

// A number as the engine's files write one (an optional sign, digits, a point, an exponent E or
// D), and nothing else: true with the number in `value`.
bool readNumber(std::string_view text, double& value);

}  // namespace sepdrin
