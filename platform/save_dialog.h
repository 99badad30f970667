// The save dialog of the window programs: a proposed file name, an initial folder and a list of
// filters given as pairs "description|pattern|description|pattern..."; the first filter is
// preselected. A file read in this run is refused, and the dialog asks before replacing any other
// existing file (platform/replace_check.h). Tests answer it through a hook instead of showing it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace platform {

struct SaveDialogRequest {
    std::string proposedName;   // file name shown in the dialog
    std::string initialFolder;  // empty: the current folder
    std::string filters;        // "*.dat|*.dat|*.00|*.00"
    std::string title;          // empty: the dialog's own title
};

// The full path chosen, or nullopt when the dialog is cancelled or fails, the file was read in
// this run (refused, naming it) or the user would not replace it.
std::optional<std::string> saveFileDialog(QWidget* parent, const SaveDialogRequest& request);

// The filters of a request as the dialog lists them ("*.dat (*.dat)").
std::vector<std::string> saveDialogFilters(const std::string& pairs);

// Tests answer the dialog instead of showing it: the hook gets the request and returns the
// chosen path or nullopt for Cancel; the replace check follows as after the real dialog.
// nullptr: the real dialog again.
using SaveDialogHook = std::function<std::optional<std::string>(const SaveDialogRequest&)>;
void setSaveDialogHook(SaveDialogHook hook);

}  // namespace platform
