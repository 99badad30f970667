// The fit folder's mark: flock on the folder, one open descriptor per folder and process, with
// a count of the marks taken on it in this process.
#include "common/fit_folder_lock.h"

#include "common/same_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace common {

namespace {

struct Mark {
    int descriptor = -1;
    int count = 0;
};

std::mutex& marksMutex()
{
    static std::mutex m;
    return m;
}

std::map<std::string, Mark>& marks()
{
    static std::map<std::string, Mark> m;
    return m;
}

// The folder as one key whatever the path that names it: its device and inode.
std::string folderKey(const std::string& folder)
{
    struct stat st {};
    if (::stat(resolvedPath(folder.empty() ? "." : folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

int openFolder(const std::string& folder)
{
    return ::open(resolvedPath(folder.empty() ? "." : folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

FitFolderLock::FitFolderLock(const std::string& folder) : key_(folderKey(folder))
{
    if (key_.empty()) return;
    std::lock_guard<std::mutex> guard(marksMutex());
    auto found = marks().find(key_);
    if (found != marks().end()) {
        ++found->second.count;
        held_ = true;
        return;
    }
    const int descriptor = openFolder(folder);
    if (descriptor < 0) return;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return;
    }
    marks()[key_] = Mark{descriptor, 1};
    held_ = true;
}

FitFolderLock::~FitFolderLock()
{
    if (!held_) return;
    std::lock_guard<std::mutex> guard(marksMutex());
    auto found = marks().find(key_);
    if (found == marks().end() || --found->second.count > 0) return;
    ::close(found->second.descriptor);  // frees the lock
    marks().erase(found);
}

bool fitRunsIn(const std::string& folder)
{
    const std::string key = folderKey(folder);
    if (key.empty()) return false;
    {
        std::lock_guard<std::mutex> guard(marksMutex());
        if (marks().count(key) != 0) return true;
    }
    const int descriptor = openFolder(folder);
    if (descriptor < 0) return false;
    const bool free = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    ::close(descriptor);
    return !free;
}

}  // namespace common
