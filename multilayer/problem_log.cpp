// Writing and clearing the calculation problem log.
#include "problem_log.h"


#include <filesystem>
#include <system_error>

#include "common/file_io.h"
#include "common/number_display.h"
#include "platform/paths.h"

namespace vostane {

std::string valueText(double value)
{
    std::string text = common::generalText(value);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    return text;
}

std::string valueText(long long value) { return std::to_string(value); }

std::string problemLine(const Problem& problem)
{
    std::string line = " " + problem.text;
    for (const std::string& value : problem.values)
        if (!value.empty()) line += " " + value;
    return line + problem.note + "\r\n";
}

bool writeProblemLog(const std::string& folder, const Problem& problem)
{
    return common::replaceFile(platform::joinPath(folder, kProblemLogName), problemLine(problem));
}

void removeProblemLog(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::remove(platform::joinPath(folder, kProblemLogName), ec);
}

}  // namespace vostane
