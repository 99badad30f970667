// The kind of a set's file by the end of its name.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/numtext.h"
#include "gandrix/core/read_set_file.h"

namespace gandrix {
namespace {

std::string upperTail(const std::string& text, size_t count)
{
    std::string tail = text.size() >= count ? text.substr(text.size() - count) : text;
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return tail;
}

std::string trimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

SetFileChoice chooseSetFile(const std::string& storedName)
{
    SetFileChoice choice;
    const std::string trimmed = trimBlanks(storedName);
    const size_t semicolon = trimmed.find(';');
    if (semicolon == std::string::npos) {
        choice.filePart = trimmed;
    } else {
        choice.filePart = trimmed.substr(0, semicolon);
        const std::string suffix = trimmed.substr(semicolon + 1);
        if (suffix.size() > 3)
            choice.logName = suffix;
        else
        {
            // A row number as an integer variable takes it: rounded, halves to even.
            const double row = common::numericValue(suffix) + 1;
            choice.row = std::fabs(row) < 32768 ? static_cast<int>(std::nearbyint(row)) : 0;
        }
    }
    const std::string nexusTail = upperTail(choice.filePart, 4);
    if (nexusTail == ".NXS" || nexusTail == ".NEX")
        choice.kind = SetFileKind::NeXus;
    else if (upperTail(storedName, 4) == ".DAT")
        choice.kind = SetFileKind::RawCount;
    else if (upperTail(storedName, 3) == ".1D")
        choice.kind = SetFileKind::Binary1D;
    else
        choice.kind = SetFileKind::Curve;
    return choice;
}

}  // namespace gandrix
