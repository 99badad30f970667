// Run tags and the names derived from them.
#include "common/run_tag.h"

#include "common/curve_file.h"
#include "common/numtext.h"
#include "platform/trim.h"

#include <algorithm>
#include <cctype>

namespace common {

std::string runTag(int run, int counter) { return "TV" + fortranI(run, 4, 4) + "." + fortranI(counter, 2, 2); }

std::string rawCountFileName(int run) { return "tv" + fortranI(run, 4, 4) + ".dat"; }

std::string curveFileName(int run, int counter)
{
    return "tv" + fortranI(run, 4, 4) + "." + fortranI(counter, 2, 2);
}

std::optional<std::string> nextDerivedName(const std::string& name)
{
    std::string trimmed = platform::trimBlanks(name);
    if (trimmed.empty())
        return std::nullopt;
    if (trimmed.size() >= 4) {
        std::string end = trimmed.substr(trimmed.size() - 4);
        std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::toupper(c); });
        if (end == ".DAT")
            return trimmed.substr(0, trimmed.size() - 4) + ".00";
    }
    // Otherwise the name must end in "." and a two-digit counter.
    std::size_t size = trimmed.size();
    if (size < 3 || trimmed[size - 3] != '.' || !std::isdigit(static_cast<unsigned char>(trimmed[size - 2]))
        || !std::isdigit(static_cast<unsigned char>(trimmed[size - 1])))
        return std::nullopt;
    std::size_t dot = size - 3;
    double counter = numericValue(std::string_view(trimmed).substr(dot + 1));
    // The counter has two digits: after .99 there is no derived name (it would neither wrap onto
    // .00 nor grow to three digits).
    if (counter >= 99)
        return std::nullopt;
    return trimmed.substr(0, dot + 1) + formatPattern(counter + 1, "00");
}

std::string runTagTitle(const std::string& name, const std::string& title)
{
    std::string n = fixedLengthText(name, 20);
    std::string t = fixedLengthText(title, 132);
    std::size_t p = 0;   // 1-based position of the rightmost "." in 6..20
    for (std::size_t i = 20; i >= 6; --i) {
        if (n[i - 1] == '.') {
            p = i;
            break;
        }
    }
    if (p == 0)
        return t;
    std::string padded = n + "  ";
    auto run = readFortranInt(padded.substr(p - 5, 4));
    auto counter = readFortranInt(padded.substr(p, 2));
    if (!run || !counter)
        return t;
    return "TV" + fortranI(*run, 4, 4) + "." + fortranI(*counter, 2, 2) + t.substr(9);
}

}  // namespace common
