// The stop line of the fit report.
#include "krestanf/stop.h"

namespace krestanf {

FitStop stopAt(const std::string& reason, const std::string& file, long long line)
{
    std::string text = " ARRET : " + reason + " : " + file;
    if (line > 0) text += ", ligne " + std::to_string(line);
    return FitStop{text};
}

}  // namespace krestanf
