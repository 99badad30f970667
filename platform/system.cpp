// System services over the C++ standard library and the process environment (no Qt).
#include "system.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {
bool g_sleepSkipped = false;
}

std::string getEnv(const std::string& name)
{
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
}

std::string userName()
{
    if (std::string user = getEnv("USER"); !user.empty()) return user;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return found->pw_name;
}

std::string currentDirectory()
{
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

bool changeDirectory(const std::string& path)
{
    if (path.empty()) return false;
    return ::chdir(path.c_str()) == 0;
}

bool createDirectory(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    return !ec && fs::is_directory(path, ec);
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool directoryExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool copyFile(const std::string& source, const std::string& target)
{
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return false;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

void sleepOneSecond()
{
    if (!g_sleepSkipped) std::this_thread::sleep_for(std::chrono::seconds(1));
}

void setSleepSkipped(bool skipped) { g_sleepSkipped = skipped; }

}  // namespace platform
