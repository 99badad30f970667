// The replace check over the record of files read and the message service.
#include "platform/replace_check.h"

#include "common/files_read.h"
#include "common/same_file.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/trim.h"

#include <sys/stat.h>

namespace platform {

const ReplaceTexts& englishReplaceTexts()
{
    static const ReplaceTexts t{" was read by this program and is not replaced: nothing is written",
                                " is a file of this program and is not replaced: nothing is written",
                                " already exists.\r\nDo you want to replace it?"};
    return t;
}

const ReplaceTexts& frenchReplaceTexts()
{
    static const ReplaceTexts t{" a \xE9t\xE9 lu par ce programme et n'est pas remplac\xE9 : rien n'est \xE9" "crit",
                                " est un fichier de ce programme et n'est pas remplac\xE9 : rien n'est \xE9" "crit",
                                " existe d\xE9j\xE0.\r\nVoulez-vous le remplacer ?"};
    return t;
}

const ReplaceTexts& englishOutputBoxTexts()
{
    static const ReplaceTexts t{
        " was read by this program and is not replaced: nothing is computed or written",
        " is a file of this program and is not replaced: nothing is computed or written",
        englishReplaceTexts().exists};
    return t;
}

const ReplaceTexts& frenchOutputBoxTexts()
{
    static const ReplaceTexts t{
        " a \xE9t\xE9 lu par ce programme et n'est pas remplac\xE9 : rien n'est calcul\xE9 ni \xE9" "crit",
        " est un fichier de ce programme et n'est pas remplac\xE9 : rien n'est calcul\xE9 ni \xE9" "crit",
        frenchReplaceTexts().exists};
    return t;
}

namespace {

// A file (not a folder) stands at the path.
bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(nativePath(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void refuse(const std::string& name, const std::string& why)
{
    msgBox(name + why, Buttons::OK, {}, Icon::Exclamation);
}

bool agreed(const std::string& name, const std::string& path, const ReplaceTexts& texts)
{
    return !fileExists(path) || msgBox(name + texts.exists, Buttons::YesNo, {}, Icon::Question, 2) == Answer::Yes;
}

}  // namespace

bool mayReplaceAsked(const std::string& name, const std::string& path, const ReplaceTexts& texts)
{
    if (common::readInThisRun(path)) {
        refuse(name, texts.readInThisRun);
        return false;
    }
    common::noteOwnOutput(path);
    return true;
}

bool mayReplace(const std::string& name, const std::string& path, const ReplaceTexts& texts)
{
    if (common::readInThisRun(path)) {
        refuse(name, texts.readInThisRun);
        return false;
    }
    return agreed(name, path, texts) && mayReplaceAsked(name, path, texts);
}

bool mayRewrite(const std::string& name, const std::string& path, const ReplaceTexts& texts)
{
    return common::ownOutputOfThisRun(path) ? mayReplaceAsked(name, path, texts) : mayReplace(name, path, texts);
}

bool OutputBoxGuard::mayWrite(const std::string& box, const std::string& name, const std::string& path,
                              const std::vector<std::string>& programFiles)
{
    // A blank box is the program's own refusal to give.
    if (trimBlanks(name).empty()) return true;
    const std::string shownName = trimBlanks(name);
    for (const std::string& own : programFiles) {
        if (common::sameFile(path, own)) {
            refuse(shownName, texts_.programFile);
            return false;
        }
    }
    if (common::readInThisRun(path)) {
        refuse(shownName, texts_.readInThisRun);
        return false;
    }
    // The box's own file is rewritten without a question only while it is the very file this
    // run wrote: not one made by hand where a write failed (a folder then missing), nor one
    // changed since.
    auto last = lastWritten_.find(box);
    if (last != lastWritten_.end() && common::sameFile(path, last->second) && common::writtenInThisRun(path))
        return true;
    if (!agreed(shownName, path, texts_)) return false;
    lastWritten_[box] = path;
    common::noteOwnOutput(path);
    return true;
}

}  // namespace platform
