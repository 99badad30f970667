// The engine's message lines.
#include "engine/model/engine_lines.h"

#include <charconv>

namespace sepdrin {

std::string freeItem(long long value)
{
    return std::to_string(value);
}

std::string freeItem(double value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string freeLine(std::initializer_list<std::string> items)
{
    std::string line;
    for (const std::string& item : items) line += " " + item;
    return line;
}

std::string stopLine(const std::string& text, std::initializer_list<std::string> items)
{
    std::string line = text;
    for (const std::string& item : items) line += " " + item;
    return line;
}

}  // namespace sepdrin
