// The mark of a folder that a fit works in: while one fit writes its results there, no other
// window or program starts one in the same folder. The mark is an exclusive lock on the folder
// itself, which the system frees when the process ends, however it ends; it writes no file.
#pragma once

#include <string>

namespace common {

// Marks `folder` for as long as the object lives. Within one process the marks of one folder
// nest (a window's mark, then the engine's inside it); another process's mark makes held()
// false.
class FitFolderLock {
public:
    explicit FitFolderLock(const std::string& folder);
    ~FitFolderLock();
    FitFolderLock(const FitFolderLock&) = delete;
    FitFolderLock& operator=(const FitFolderLock&) = delete;

    bool held() const { return held_; }

private:
    std::string key_;
    bool held_ = false;
};

// True when a fit runs in `folder` now, in this process or in another.
bool fitRunsIn(const std::string& folder);

}  // namespace common
