// The folder dialogue over QFileDialog, with the tests' hook.
#include "platform/folder_dialog.h"

#include "platform/latin1.h"

#include <QFileDialog>

namespace platform {

namespace {
FolderDialogHook& hook()
{
    static FolderDialogHook h;
    return h;
}
}  // namespace

void setFolderDialogHook(FolderDialogHook h) { hook() = std::move(h); }

std::optional<std::string> folderDialog(QWidget* parent, const FolderDialogRequest& request)
{
    if (hook()) return hook()(request);
    const QString folder = QFileDialog::getExistingDirectory(parent, shown(request.title), shown(request.initialFolder));
    if (folder.isEmpty()) return std::nullopt;
    return bytesOf(folder);
}

}  // namespace platform
