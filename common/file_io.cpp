// Whole-file reading and replacement through a temporary file.
#include "common/file_io.h"

#include "common/files_read.h"
#include "platform/paths.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

std::string fileErrorText(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
        return "Path not found";
    case EACCES:
    case EPERM:
    case EROFS:
        return "Permission denied";
    case ENOSPC:
    case EDQUOT:
        return "Disk full";
    case ENAMETOOLONG:
        return "Bad file name";
    case EMFILE:
    case ENFILE:
        return "Too many files";
    default:
        return "Path/File access error";
    }
}

namespace {

// ENOENT means "Path not found" when the folder itself is missing.
int refine(const std::string& native, int errnoValue)
{
    if (errnoValue != ENOENT)
        return errnoValue;
    std::size_t slash = native.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return errnoValue;
    struct stat info {};
    std::string folder = native.substr(0, slash);
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return ENOTDIR;
    return errnoValue;
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& bytes, std::string* error)
{
    FileFailure failure;
    if (readWholeFile(path, bytes, failure)) return true;
    if (error) *error = failure.text;
    return false;
}

bool replaceFile(const std::string& path, std::string_view bytes, std::string* error)
{
    FileFailure failure;
    if (replaceFile(path, bytes, failure)) return true;
    if (error) *error = failure.text;
    return false;
}

bool readWholeFile(const std::string& path, std::string& bytes, FileFailure& failure)
{
    auto fail = [&failure](int code) {
        failure = {code, fileErrorText(code)};
        return false;
    };
    std::string native = platform::nativePath(path);
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(refine(native, errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int saved = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return fail(saved);
    }
    // Read straight into the text, sized by the file's length (and grown if the file grows).
    std::string content(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 65536, '\0');
    std::size_t have = 0;
    for (;;) {
        if (have == content.size())
            content.resize(content.size() * 2);
        ssize_t n = ::read(fd, content.data() + have, content.size() - have);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int saved = errno;
            ::close(fd);
            return fail(saved);
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    content.resize(have);
    ::close(fd);
    bytes = std::move(content);
    noteFileRead(path);
    return true;
}

bool replaceFile(const std::string& path, std::string_view bytes, FileFailure& failure)
{
    std::string native = platform::nativePath(path);
    static std::atomic<unsigned> serial{0};
    std::string temporary = native + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    ReplaceStep step = ReplaceStep::Opening;
    auto fail = [&](int saved) {
        failure = {saved, fileErrorText(saved), step};
        return false;
    };
    // The temporary file takes the old file's place by a rename, which the folder alone allows:
    // a file the user may not write (write-protected, or no write permission for this user) is
    // refused here, as writing it in place would be; so is a folder in the file's place.
    struct stat existing {};
    if (::stat(native.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return fail(EISDIR);
        if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(native.c_str(), W_OK) != 0)
            return fail(EACCES);
    }
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(refine(native, errno));
    step = ReplaceStep::Writing;
    // Keep the permissions of the file being replaced (through the open file: no second look-up
    // of the path).
    struct stat info {};
    if (::stat(native.c_str(), &info) == 0)
        ::fchmod(fd, info.st_mode & 07777);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int saved = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return fail(saved);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        return fail(saved);
    }
    step = ReplaceStep::Opening;
    if (::rename(temporary.c_str(), native.c_str()) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        return fail(saved);
    }
    noteFileWritten(path);
    return true;
}

std::string pathInFolder(const std::string& folder, const std::string& name)
{
    std::string native = platform::nativePath(name);
    if (!native.empty() && native.front() == '/')
        return native;
    return platform::joinPath(folder, native);
}

std::vector<std::string> splitLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace common
