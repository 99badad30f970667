// Whether two file names stand for one file: a save or a result that must never replace the file
// its data came from, whatever form its name takes (Windows form, drive prefix, "..", a link,
// another letter case). A name of an ORSO file's data set ("run.ort;2") stands for the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace common {

// True when `a` and `b` (Windows or Linux form, a relative name lying in the current folder)
// name the same file: the same file on disk when both exist, the same absolute path once links
// and "." / ".." are resolved, or names that differ only in letter case in the same folder (the
// instrument's Windows folders took such names as one). False when either name is blank.
bool sameFile(const std::string& a, const std::string& b);

// True when `a` and `b` (Windows or Linux form) both name an existing file and it is one file on
// disk: another spelling of its path, a link to it or a second name of it. The check of a save
// against the files its data were read from, which all exist. False when either name is blank.
bool sameExistingFile(const std::string& a, const std::string& b);

// A file on disk, while it exists: its device and inode, and when its content last changed (an
// inode freed by a deleted file and taken by a new one is another file).
struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
// (`size`, when given, gets its length in bytes.)
std::optional<FileIdentity> fileIdentity(const std::string& name, std::int64_t* size = nullptr);

// The absolute path of a name (Windows or Linux form, a relative name lying in the current
// folder), links and "." / ".." resolved as far as the path exists.
std::string resolvedPath(const std::string& name);

}  // namespace common
