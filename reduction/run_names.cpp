// Run numbers inside data file names.
#include "reduction/run_names.h"

#include <charconv>

namespace reduction {

// The row suffix starts at the first ';' after index 0, and the digits are taken just before the
// extension of the part after the last '/' or '\'. Example: "data/tv01234.nxs;2" gives partStart
// 5, extension 12 and first 7, so digits "01234" and run 1234. Names without digits there, or with
// more than 15 of them, give nullopt.
std::optional<RunName> splitRunName(const std::string& name)
{
    std::size_t semicolon = name.size() > 1 ? name.find(';', 1) : std::string::npos;
    std::size_t fileEnd = semicolon == std::string::npos ? name.size() : semicolon;
    std::size_t partStart = name.find_last_of("/\\", fileEnd == 0 ? 0 : fileEnd - 1);
    partStart = partStart == std::string::npos ? 0 : partStart + 1;
    // A name of "/" alone has fileEnd 0 but partStart 1; clamping keeps partStart ≤ fileEnd.
    if (partStart > fileEnd)
        partStart = fileEnd;
    std::size_t dot = name.rfind('.', fileEnd == 0 ? 0 : fileEnd - 1);
    // A dot inside the folder part, before partStart, does not count as an extension.
    std::size_t extension = (dot == std::string::npos || dot < partStart) ? fileEnd : dot;
    std::size_t first = extension;
    while (first > partStart && name[first - 1] >= '0' && name[first - 1] <= '9')
        --first;
    if (first == extension || extension - first > 15)
        return std::nullopt;
    RunName split;
    split.before = name.substr(0, first);
    split.digits = name.substr(first, extension - first);
    split.after = name.substr(extension);
    std::from_chars(split.digits.data(), split.digits.data() + split.digits.size(), split.run);
    return split;
}

std::string withRun(const RunName& name, long long run)
{
    // The magnitude is padded with zeros to the listed width, and the sign goes before the
    // padding. With digits "01234", run 57 gives "00057", run -57 gives "-00057", and run 123456
    // stays "123456".
    std::string digits = std::to_string(run < 0 ? -run : run);
    if (digits.size() < name.digits.size())
        digits.insert(0, name.digits.size() - digits.size(), '0');
    return name.before + (run < 0 ? "-" : "") + digits + name.after;
}

}  // namespace reduction
