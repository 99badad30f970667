// The save dialog of the window programs: a proposed file name, an initial folder and a list of
// filters given as pairs "description|pattern|description|pattern..."; the first filter is
// preselected and the dialog asks before replacing an existing file. Tests answer it through a
// hook instead of showing it.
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

// The full path chosen, or nullopt when the dialog is cancelled or fails.
std::optional<std::string> saveFileDialog(QWidget* parent, const SaveDialogRequest& request);

// The filters of a request as the dialog lists them ("*.dat (*.dat)").
std::vector<std::string> saveDialogFilters(const std::string& pairs);

// Tests answer the dialog instead of showing it: the hook gets the request and returns the
// chosen path or nullopt for Cancel. nullptr: the real dialog again.
using SaveDialogHook = std::function<std::optional<std::string>(const SaveDialogRequest&)>;
void setSaveDialogHook(SaveDialogHook hook);

}  // namespace platform
