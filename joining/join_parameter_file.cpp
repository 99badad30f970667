// Reading and writing darnoch.par.
#include "joining/join_parameter_file.h"

#include "common/file_note.h"
#include "common/number_display.h"
#include "common/param_list.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace darnoch {

namespace {

common::ParamListWriter joinParameterWriter(const JoinSettings& s)
{
    common::ParamListWriter w;
    w.lineText(s.outputAngle);
    w.integer(s.saveInK ? 1 : 0);
    w.integer(s.count);
    for (int i = 1; i <= s.count && i <= kMaxSpectra; ++i) {
        const SpectrumSlot& slot = s.spectra[static_cast<std::size_t>(i)];
        w.lineText(slot.file);
        w.lineText(slot.kmin);
        w.lineText(slot.kmax);
        w.lineText(slot.normalisation);
        w.lineText(slot.angle);
        w.lineText(slot.kshift);
        w.integer(slot.fileInK);
    }
    return w;
}

}  // namespace

std::string joinParameterText(const JoinSettings& settings) { return joinParameterWriter(settings).bytes(); }

bool writeJoinParameterFile(const std::string& path, const JoinSettings& settings, std::string* message)
{
    common::FileFailure failure;
    if (joinParameterWriter(settings).save(path, failure)) return true;
    if (message) *message = failure.text + ": " + path + common::fileNote(path, failure.code);
    return false;
}

JoinFileRead readJoinParameterFile(const std::string& path, JoinSettings& settings, std::string* message)
{
    std::optional<common::ParamListReader> reader = common::ParamListReader::open(path);
    if (!reader) return JoinFileRead::Missing;
    // A text item is its whole line; a number item a free item at the start of its line.
    auto text = [&](std::string& into) {
        std::optional<std::string> line = reader->line();
        if (!line) return false;
        into = *line;
        return true;
    };
    auto integer = [&](int& into) {
        std::optional<double> v = reader->numberItem();
        if (!v) return false;
        into = static_cast<int>(std::clamp(std::nearbyint(*v), -32768.0, 32767.0));
        return true;
    };
    int saveInK = 0;
    int count = 0;
    if (!text(settings.outputAngle)) return JoinFileRead::NoCount;
    if (!integer(saveInK)) return JoinFileRead::NoCount;
    settings.saveInK = saveInK != 0;
    if (!integer(count)) return JoinFileRead::NoCount;
    if (count < 0 || count > kMaxSpectra) {
        settings.count = 0;
        if (message)
            *message = path + ": fichier endommag\xe9 (nombre de spectres" + common::generalText(count) + ")";
        return JoinFileRead::Damaged;
    }
    settings.count = count;
    for (int i = 1; i <= count; ++i) {
        SpectrumSlot& slot = settings.spectra[static_cast<std::size_t>(i)];
        if (!text(slot.file) || !text(slot.kmin) || !text(slot.kmax) || !text(slot.normalisation) || !text(slot.angle)
            || !text(slot.kshift) || !integer(slot.fileInK))
            return JoinFileRead::Partial;
    }
    return JoinFileRead::Complete;
}

}  // namespace darnoch
