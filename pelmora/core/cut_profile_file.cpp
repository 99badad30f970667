// The name proposal, the save dialog's boxes and the writing of cut profile files.
#include "pelmora/core/cut_profile_file.h"
#include "platform/trim.h"

#include "common/curve_file.h"
#include "common/file_note.h"
#include "common/same_file.h"

#include <cmath>

namespace pelmora {

namespace {

// What follows the last "\" or "/" of a path (the whole path when there is none).
std::string namePart(const std::string& path)
{
    // A path ending in a separator gives an empty name; a path with no separator is returned
    // whole.
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CutProfileProposal proposeCutProfileName(const std::string& mapPath)
{
    // Both endings are searched for over the whole lower-cased path, folder included. For
    // "D:\Data\XY12.DAT" the first ".dat" is at index 12, so the proposal is
    // namePart("d:\data\xy12" + ".00") = "xy12.00".
    std::string lower = platform::lowerCaseLatin1(mapPath);
    std::size_t p = lower.find(".dat");
    // p < 1 treats an ending at index 0, which has no name before it, the same as no ending.
    if (p == std::string::npos || p < 1)
        p = lower.find(".nex");
    if (p == std::string::npos || p < 1)
        return {namePart(lower), true};
    // The folder is stripped only after ".00" is appended, so the result never holds a separator.
    return {namePart(lower.substr(0, p) + ".00"), false};
}

void prepareCutProfileSave(MapRecord& record, SaveBoxes& boxes, MessageSink& sink)
{
    CutProfileProposal proposal = proposeCutProfileName(record.mapPath);
    if (proposal.renameByHand)
        sink.message(kRenameByHand, "Attention", platform::Icon::Exclamation);
    boxes.Text_fisav = proposal.name;
    // Only confirmSaveBoxes sets the flag back to 1, so a dialog closed without OK leaves it 0.
    record.saveConfirmed = 0;
}

void loadSaveBoxes(SaveBoxes& boxes, const MapRecord& record) { boxes.Text_dirsav = record.saveFolder; }

void confirmSaveBoxes(const SaveBoxes& boxes, MapRecord& record)
{
    record.saveConfirmed = 1;
    record.saveFolder = boxes.Text_dirsav;
    record.saveFileName = boxes.Text_fisav;
}

std::string cutProfileTitleLine(const std::string& name, const std::string& mapTitle)
{
    // Everything from the first code 0 on is dropped, so zero padding after the title never
    // reaches the file.
    std::string title = mapTitle.substr(0, mapTitle.find('\0'));
    for (char& c : title) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    // A title of 6 characters or fewer adds nothing: name "xy12.00" with title "ABCDEFRun 3" gives
    // "xy12.00Run 3".
    return name + (title.size() > 6 ? title.substr(6) : std::string());
}

std::string mapFileOverwriteText(const std::string& path, const std::string& mapPath)
{
    // The literal is split after \xE9 because a hex escape takes every hex digit that follows, and
    // "c" would otherwise join it.
    return "<" + path + "> est le fichier de la carte lue" + (path != mapPath ? " <" + mapPath + ">" : std::string()) +
           " : rien n'est \xE9" "crit";
}

bool SaveCutProfile(const MapRecord& record, int which, MessageSink& sink,
                    const std::function<bool(const std::string& path)>& mayWrite)
{
    // The folder and file name are the ones confirmSaveBoxes copied from the dialog's boxes.
    std::string path = record.saveFolder + "\\" + record.saveFileName;
    // The profile never replaces the map it was cut from (nor the file last asked for).
    for (const std::string* map : {&record.mapPath, &record.mapPathRead}) {
        if (common::sameFile(path, *map)) {
            sink.message(mapFileOverwriteText(path, *map), "Attention", platform::Icon::Exclamation);
            return false;
        }
    }
    // An empty mayWrite skips this check and lets the write go on.
    if (mayWrite && !mayWrite(path)) return false;
    const std::vector<float>& profile = which == 1 ? record.profileY : record.profileX;
    std::size_t n = static_cast<std::size_t>(which == 1 ? record.ny() : record.nx());
    // Entry 0 of a profile is unused, so at most size − 1 channels are written. An empty profile
    // gives n = 0. With ny = 128 and profileY of size 65, n = 64.
    n = std::min(n, profile.empty() ? 0 : profile.size() - 1);

    std::vector<float> channel(n), value(n);
    std::vector<double> error(n);
    for (std::size_t i = 1; i <= n; ++i) {
        channel[i - 1] = static_cast<float>(i);
        value[i - 1] = profile[i];
        // The third column is √|I|, so a negative mean still gives a real value.
        error[i - 1] = std::sqrt(std::fabs(static_cast<double>(profile[i])));
    }
    common::FileFailure failure;
    if (common::writeCurveFile(path, cutProfileTitleLine(namePart(path), record.mapTitle), channel, value,
                               std::span<const double>(error), failure))
        return true;
    // The sink is given an empty title, so the program's title is shown.
    sink.message(failure.text + "<" + path + ">" + common::fileNote(path, failure.code), "", platform::Icon::None);
    return false;
}

}  // namespace pelmora
