// The folder dialogue of the window programs: a title and the folder it opens on. Tests answer
// it through a hook instead of showing it.
#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace platform {

struct FolderDialogRequest {
    std::string title;
    std::string initialFolder;  // empty: the current folder
};

// The folder chosen, or nullopt when the dialogue is cancelled.
std::optional<std::string> folderDialog(QWidget* parent, const FolderDialogRequest& request);

// The tests' answer in place of the dialogue: the chosen folder, or nullopt for Cancel.
// nullptr: the real dialogue again.
using FolderDialogHook = std::function<std::optional<std::string>(const FolderDialogRequest&)>;
void setFolderDialogHook(FolderDialogHook hook);

}  // namespace platform
