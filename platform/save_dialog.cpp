// The save dialog over QFileDialog, with the tests' hook.
#include "platform/save_dialog.h"

#include "platform/latin1.h"
#include "platform/paths.h"
#include "platform/replace_check.h"

#include <QFileDialog>
#include <QStringList>

namespace platform {

namespace {
SaveDialogHook& hook()
{
    static SaveDialogHook h;
    return h;
}
}  // namespace

void setSaveDialogHook(SaveDialogHook h)
{
    hook() = std::move(h);
}

std::vector<std::string> saveDialogFilters(const std::string& pairs)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= pairs.size()) {
        std::size_t bar = pairs.find('|', start);
        if (bar == std::string::npos)
            bar = pairs.size();
        parts.push_back(pairs.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<std::string> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        filters.push_back(parts[i] + " (" + parts[i + 1] + ")");
    return filters;
}

namespace {

std::optional<std::string> chosenFile(QWidget* parent, const SaveDialogRequest& request)
{
    if (hook())
        return hook()(request);
    QFileDialog dialog(parent, shown(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The question about an existing file is the replace check's, the same with the tests' hook.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    QStringList filters;
    for (const std::string& f : saveDialogFilters(request.filters))
        filters << shown(f);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.front());
    }
    if (!request.initialFolder.empty())
        dialog.setDirectory(shown(nativePath(request.initialFolder)));
    dialog.selectFile(shown(request.proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return bytesOf(dialog.selectedFiles().front());
}

}  // namespace

std::optional<std::string> saveFileDialog(QWidget* parent, const SaveDialogRequest& request)
{
    std::optional<std::string> path = chosenFile(parent, request);
    if (path && !mayReplace(*path, *path)) return std::nullopt;
    return path;
}

}  // namespace platform
