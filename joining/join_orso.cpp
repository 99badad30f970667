// ORSO files of the joining program.
#include "joining/join_orso.h"

#include "common/file_note.h"
#include "common/number_display.h"
#include "common/orso_file.h"
#include "common/orso_writer.h"
#include "common/same_file.h"

#include <cmath>

namespace darnoch {

std::optional<std::string> readOrsoSpectrum(const std::string& name, common::CurveData& curve)
{
    common::OrsoCurve orso;
    common::OrsoReadOptions options;
    const common::OrsoReadResult read = common::readOrsoFile(name, orso, options);
    if (read.error == common::OrsoReadError::Open) {
        const std::string file = common::fileOfName(name);
        return file + ": " + read.description + common::fileNote(file, read.code);
    }
    if (!read.ok())
        return read.message;
    curve = common::orsoCurveData(orso);
    return std::nullopt;
}

bool writeJoinedOrso(const std::string& curveName, const std::string& title, const std::vector<float>& k,
                     const WorkCurve& result, const std::vector<std::string>& spectra, std::string* message)
{
    const std::string name = common::orsoNameBeside(curveName);
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        if (common::sameExistingFile(name, spectra[i])) {
            if (message)
                *message = name + ": fichier du Spectre" + common::generalText(static_cast<int>(i) + 1) +
                           ", non remplac\xe9";
            return false;
        }
    }
    common::OrsoDataSet set;
    common::OrsoHeader& h = set.header;
    common::setReductionOfThisRun(h, "darnoch");
    h.title = title;
    h.corrections = {"joining of spectra: each cut to its k range, shifted in k and normalised, overlapping "
                     "points merged"};
    for (const std::string& spectrum : spectra)
        h.dataFiles.push_back({spectrum, common::orsoFileTime(common::fileOfName(spectrum))});
    const std::size_t n = std::min(k.size(), static_cast<std::size_t>(result.m));
    for (std::size_t i = 0; i < n; ++i) {
        set.points.qz.push_back(2.0 * k[i]);
        set.points.r.push_back(result.y[i + 1]);
        set.points.sR.push_back(result.dy[i + 1]);
        set.points.sQz.push_back(std::nan(""));
    }
    common::FileFailure failure;
    if (common::writeOrsoFile(name, {set}, failure))
        return true;
    if (message)
        *message = failure.text + ": " + name + common::fileNote(name, failure.code);
    return false;
}

}  // namespace darnoch
