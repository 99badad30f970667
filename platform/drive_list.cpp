// The drives of the file chooser and the current folder of each.
#include "platform/drive_list.h"

#include "platform/paths.h"
#include "platform/system.h"

namespace platform {

namespace {
bool holds(const std::string& folder, const std::string& path)
{
    if (folder == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string withoutTrailingSlash(std::string f)
{
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
}
}  // namespace

std::vector<DriveEntry> driveEntries()
{
    std::vector<DriveEntry> drives{{"/", "/"}};
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        std::string name = std::string("SUITE_DRIVE_") + static_cast<char>(letter - 'a' + 'A');
        std::string folder = getEnv(name);
        if (folder.empty() || !directoryExists(folder)) continue;
        folder = withoutTrailingSlash(folder);
        drives.push_back({std::string(1, letter) + ":  " + folder, folder});
    }
    std::string home = withoutTrailingSlash(getEnv("HOME"));
    if (!home.empty() && home[0] == '/' && directoryExists(home)) drives.push_back({"~  " + home, home});
    return drives;
}

int driveOfFolder(const std::vector<DriveEntry>& drives, const std::string& folder)
{
    int best = 0;
    size_t bestLength = 0;
    for (size_t i = 0; i < drives.size(); ++i) {
        if (holds(drives[i].folder, folder) && drives[i].folder.size() > bestLength) {
            best = static_cast<int>(i);
            bestLength = drives[i].folder.size();
        }
    }
    return best;
}

void DriveWalk::folderShown(const std::string& folder) { current_[driveOfFolder(drives_, folder)] = folder; }

std::string DriveWalk::currentFolder(int index) const
{
    if (index < 0 || index >= static_cast<int>(drives_.size())) return {};
    auto it = current_.find(index);
    return it != current_.end() ? it->second : drives_[static_cast<size_t>(index)].folder;
}

std::string DriveWalk::folderForDrive(int index) const
{
    if (index < 0 || index >= static_cast<int>(drives_.size())) return {};
    std::string base = currentFolder(index);
    std::string data = joinPath(base, "data");
    return directoryExists(data) ? data : std::string();
}

}  // namespace platform
