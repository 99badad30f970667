// Windows-form paths mapped onto Linux folders.
#include "paths.h"

#include "system.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace platform {

std::string driveFolder(char letter)
{
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    std::string mapped = getEnv(std::string("SUITE_DRIVE_") + upper);
    if (!mapped.empty()) return mapped;
    std::string home = getEnv("HOME");
    return home.empty() ? std::string("/") : home;
}

std::string nativePath(const std::string& path)
{
    std::string rest = path;
    std::string prefix;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        prefix = driveFolder(rest[0]);
        rest = rest.substr(2);
        if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') rest = "/" + rest;
    }
    for (char& c : rest)
        if (c == '\\') c = '/';
    if (prefix.empty()) return rest;
    if (!prefix.empty() && prefix.back() == '/' && !rest.empty() && rest[0] == '/') prefix.pop_back();
    return prefix + rest;
}

std::string joinPath(const std::string& a, const std::string& b)
{
    if (a.empty()) return b;
    if (b.empty()) return a;
    bool aSep = a.back() == '/' || a.back() == '\\';
    bool bSep = b.front() == '/' || b.front() == '\\';
    if (aSep && bSep) return a + b.substr(1);
    if (aSep || bSep) return a + b;
    return a + "/" + b;
}

std::string executableFolder()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return currentDirectory();
    return exe.parent_path().string();
}

}  // namespace platform
