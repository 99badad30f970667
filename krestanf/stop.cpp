// The stop line of the fit report.
#include "krestanf/stop.h"

#include "common/file_note.h"

namespace krestanf {

FitStop stopAt(const std::string& reason, const std::string& file, long long line)
{
    std::string text = " ARRET : " + reason + " : " + file;
    if (line > 0) text += ", ligne " + std::to_string(line);
    return FitStop{text};
}

FitStop stopAtFile(const std::string& reason, const std::string& file, const std::string& folder, int errnoValue)
{
    FitStop stop = stopAt(reason, file);
    stop.line += common::fileNote(file, errnoValue, folder);
    return stop;
}

}  // namespace krestanf
