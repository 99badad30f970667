// The plot link's socket folder: location and ownership checks.
#include "common/link/link_folder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace plotlink {

namespace {

std::string runtimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return runtime;
    return {};
}

bool checkFolder(const std::string& folder, std::string& why)
{
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        why = "The plot link folder " + folder + " cannot be read: " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = "The plot link folder " + folder + " is not a folder";
        return false;
    }
    if (st.st_uid != geteuid()) {
        why = "The plot link folder " + folder + " belongs to another user";
        return false;
    }
    if ((st.st_mode & 07777) != 0700) {
        why = "The plot link folder " + folder + " can be entered by other users";
        return false;
    }
    return true;
}

}  // namespace

std::string linkFolder()
{
    const std::string runtime = runtimeFolder();
    if (!runtime.empty()) return runtime + "/suite-link";
    return "/tmp/suite-link-" + std::to_string(static_cast<unsigned long>(geteuid()));
}

bool isServiceName(const std::string& service)
{
    if (service.empty() || service.size() > 64) return false;
    return std::all_of(service.begin(), service.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
}

std::string socketPath(const std::string& service)
{
    if (!isServiceName(service)) return {};
    std::string name = service;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return linkFolder() + "/" + name;
}

bool prepareLinkFolder(std::string& why)
{
    const std::string folder = linkFolder();
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "The plot link folder " + folder + " cannot be created: " + std::strerror(errno);
        return false;
    }
    return checkFolder(folder, why);
}

bool linkFolderIsSafe(std::string& why)
{
    return checkFolder(linkFolder(), why);
}

}  // namespace plotlink
