// A file's identity on disk and its resolved path: what the record of files read compares, kept
// in the shared library of that record (see files_read.cpp).
#include "common/same_file.h"

#include "platform/paths.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace fs = std::filesystem;

std::optional<FileIdentity> fileIdentity(const std::string& name, std::int64_t* size)
{
    struct stat info {};
    if (::stat(platform::nativePath(name).c_str(), &info) != 0) return std::nullopt;
    if (size) *size = static_cast<std::int64_t>(info.st_size);
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

namespace {

// The path the kernel reaches for an existing `path` (links, "." and ".." resolved), read back
// from the descriptor that holds it: three calls, where resolving it part by part takes one or
// two for each folder on the way. None when it does not exist, or /proc does not answer.
std::optional<std::string> heldPath(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target);
    ::close(fd);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target || target[0] != '/') return std::nullopt;
    std::string held(target, static_cast<std::size_t>(n));
    if (held.ends_with(" (deleted)")) return std::nullopt;  // removed meanwhile
    return held;
}

}  // namespace

std::string resolvedPath(const std::string& name)
{
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(platform::nativePath(name)), ec);
    if (ec) return fs::path(platform::nativePath(name)).lexically_normal().string();
    // Most names are of a file or of a file to be made in a folder that exists.
    if (std::optional<std::string> whole = heldPath(path)) return *whole;
    const fs::path file = path.filename();
    if (!file.empty() && file != "." && file != "..")
        if (std::optional<std::string> folder = heldPath(path.parent_path())) return (fs::path(*folder) / file).string();
    fs::path canonical = fs::weakly_canonical(path, ec);
    return (ec ? path.lexically_normal() : canonical).string();
}

}  // namespace common
