// The drive list of the file choosers on Linux: the file system's root, each drive letter that
// SUITE_DRIVE_X maps to a folder, and the home folder (where the other letters lead).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {

struct DriveEntry {
    std::string label;   // as the list shows it: "/", "d:  /srv/data", "~  /home/user"
    std::string folder;  // the folder the drive stands for
};

// The drives in the order the list shows them.
std::vector<DriveEntry> driveEntries();

// The drive a folder lies on: the entry whose folder holds it most closely (the root when none).
int driveOfFolder(const std::vector<DriveEntry>& drives, const std::string& folder);

// The drive list's walk: each drive keeps its current folder (the last folder shown on it,
// at first its own folder); choosing a drive goes to "data" below that folder when it exists.
class DriveWalk {
public:
    explicit DriveWalk(std::vector<DriveEntry> drives) : drives_(std::move(drives)) {}
    const std::vector<DriveEntry>& drives() const { return drives_; }
    // Records that the folder list now shows `folder`.
    void folderShown(const std::string& folder);
    // The current folder of drive `index` (the last folder shown on it, at first its own
    // folder); empty for an index outside the list.
    std::string currentFolder(int index) const;
    // The folder to show when drive `index` is chosen, or empty when that drive has no
    // folder "data" below its current folder (the lists then stay where they are).
    std::string folderForDrive(int index) const;

private:
    std::vector<DriveEntry> drives_;
    std::map<int, std::string> current_;
};

}  // namespace platform
