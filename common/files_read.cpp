// The record of the files read in this run, kept once per process: this file is built into the
// shared library suitefiles alone, so that the engine and the fit libraries note their reads in
// the record the windows check.
#include "common/files_read.h"

#include "common/same_file.h"
#include "platform/paths.h"
#include "platform/trim.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace common {

namespace {

struct NamedFile {
    std::string path;                       // resolved, letter case folded
    std::optional<FileIdentity> identity;   // while the file existed when noted
};

// A file as the shared writer left it.
struct WrittenFile {
    std::string path;  // resolved, letter case folded
    FileIdentity identity;
    std::int64_t size = 0;
};

struct Record {
    std::mutex mutex;
    std::vector<NamedFile> read;
    std::vector<std::string> ownOutput;  // resolved, letter case folded
    std::unordered_map<std::string, WrittenFile> written;  // by path: a series writes thousands
};

Record& record()
{
    static Record r;
    return r;
}

NamedFile named(const std::string& path)
{
    return {platform::lowerCaseLatin1(resolvedPath(path)), fileIdentity(path)};
}

bool same(const NamedFile& a, const NamedFile& b)
{
    return (a.identity && b.identity && *a.identity == *b.identity) || a.path == b.path;
}

// The file at `path` as it stands, when there is one.
std::optional<WrittenFile> standing(const std::string& path)
{
    std::int64_t size = 0;
    const std::optional<FileIdentity> identity = fileIdentity(path, &size);
    if (!identity) return std::nullopt;
    return WrittenFile{platform::lowerCaseLatin1(resolvedPath(path)), *identity, size};
}

}  // namespace

void noteFileRead(const std::string& path)
{
    if (platform::trimBlanks(path).empty()) return;
    NamedFile file = named(path);
    Record& r = record();
    std::lock_guard lock(r.mutex);
    if (std::find(r.ownOutput.begin(), r.ownOutput.end(), file.path) != r.ownOutput.end()) return;
    for (NamedFile& known : r.read) {
        if (known.path == file.path) {
            if (file.identity) known.identity = file.identity;
            return;
        }
    }
    r.read.push_back(std::move(file));
}

void noteOwnOutput(const std::string& path)
{
    if (platform::trimBlanks(path).empty()) return;
    NamedFile file = named(path);
    Record& r = record();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.read, [&](const NamedFile& known) { return same(known, file); });
    if (std::find(r.ownOutput.begin(), r.ownOutput.end(), file.path) == r.ownOutput.end())
        r.ownOutput.push_back(file.path);
}

bool readInThisRun(const std::string& path)
{
    if (platform::trimBlanks(path).empty()) return false;
    const NamedFile file = named(path);
    Record& r = record();
    std::lock_guard lock(r.mutex);
    return std::any_of(r.read.begin(), r.read.end(), [&](const NamedFile& known) { return same(known, file); });
}

bool ownOutputOfThisRun(const std::string& path)
{
    if (platform::trimBlanks(path).empty()) return false;
    const std::string resolved = platform::lowerCaseLatin1(resolvedPath(path));
    Record& r = record();
    std::lock_guard lock(r.mutex);
    return std::find(r.ownOutput.begin(), r.ownOutput.end(), resolved) != r.ownOutput.end();
}

void noteFileWritten(const std::string& path)
{
    std::optional<WrittenFile> file = standing(path);
    if (!file) return;
    Record& r = record();
    std::lock_guard lock(r.mutex);
    std::string key = file->path;
    r.written.insert_or_assign(std::move(key), std::move(*file));
}

bool writtenInThisRun(const std::string& path)
{
    const std::optional<WrittenFile> file = standing(path);
    if (!file) return false;
    Record& r = record();
    std::lock_guard lock(r.mutex);
    const auto known = r.written.find(file->path);
    return known != r.written.end() && known->second.identity == file->identity && known->second.size == file->size;
}

void forgetFilesRead()
{
    Record& r = record();
    std::lock_guard lock(r.mutex);
    r.read.clear();
    r.ownOutput.clear();
    r.written.clear();
}

}  // namespace common
