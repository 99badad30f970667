// Reading one beam box.
#include "reduction/beam_input.h"

#include "common/curve_file.h"
#include "common/file_note.h"
#include "common/numtext.h"
#include "common/raw_count_file.h"
#include "platform/trim.h"
#include "reduction/data_file.h"
#include "reduction/run_names.h"

#include <cmath>
#include <optional>
#include <vector>

namespace reduction {

namespace {

using platform::trimBlanks;

// Strips CR and LF from the end only; line ends inside the text stay, for splitAtCrLf to cut.
std::string withoutTrailingLineEnds(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// One CR LF is appended so the last piece is found too. An empty text thus yields one empty piece,
// and a lone LF does not split.
std::vector<std::string> splitAtCrLf(std::string text)
{
    text += "\r\n";
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    return pieces;
}

// Reads text[0], so the text must not be empty; ReadBeam returns earlier on an empty text. A
// leading ASCII letter or a path prefix makes the text a curve file name; anything else is taken
// as a constant.
bool isCurveFileText(const std::string& text)
{
    auto first = static_cast<unsigned char>(text[0]);
    if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))
        return true;
    return text.starts_with("/") || text.starts_with("\\") || text.starts_with("./") || text.starts_with("../")
           || text.starts_with(".\\") || text.starts_with("..\\");
}

// A data file name of the list, lower-cased, with the same name as typed.
struct ListedName {
    std::string name;
    std::string typed;
};

// Both the lower-cased and the typed name get the same offset, so run 1234 with offset 3 becomes
// 1237 in both. If either name has no run number, nothing is returned and the caller keeps the
// name as listed.
std::optional<ListedName> shifted(const ListedName& listed, long long offset)
{
    std::optional<RunName> lower = splitRunName(listed.name);
    std::optional<RunName> typed = splitRunName(listed.typed);
    if (!lower || !typed)
        return std::nullopt;
    return ListedName{withRun(*lower, lower->run + offset), withRun(*typed, typed->run + offset)};
}

// Sums the files of one beam. The first file read fixes the point count and the header. Each later
// file must match that count, and its duration and monitor are added to the beam's. Counts are
// added channel by channel into YData, which ReadBeam zeroes first. One BeamSum serves one file
// list, so filesRead_ counts the files of that list.
class BeamSum {
public:
    explicit BeamSum(ReductionContext& ctx) : ctx_(ctx) {}

    // Reads one file and adds it; false when the beam's reading ends.
    bool add(const ListedName& file)
    {
        ReadDataFile(ctx_, file.name, file.typed);
        return combine(file.name);
    }
    // Adds the file `name` just read; false when the beam's reading ends.
    bool combine(const std::string& name)
    {
        WorkingRecord& r = ctx_.record;
        // A file that gave no channel stops the sum without clearing it: earlier files' counts and
        // NbPoints remain.
        if (r.FileChannelCount == 0)
            return false;
        double duration = common::rawHeaderValue(r.FileHeader, common::kRawDuration);
        double monitor = common::rawHeaderValue(r.FileHeader, common::kRawMonitor);
        if (filesRead_ == 0) {
            r.NbPoints = r.FileChannelCount;
            r.BeamHeader = r.FileHeader;
            r.BeamDuration = duration;
            r.BeamMonitor = monitor;
        } else if (r.FileChannelCount != r.NbPoints) {
            warn(ctx_.view, "Different number of points in different files");
            r.NbPoints = 0;
            return false;
        } else {
            // The sums are whole numbers of any size: a field keeps the leading characters of a
            // sum longer than itself.
            const double durationSum = std::nearbyint(r.BeamDuration + duration);
            const double monitorSum = std::nearbyint(r.BeamMonitor + monitor);
            // A sum beyond the range of a number has no value to normalise by, nor to show.
            const char* outOfRange = !std::isfinite(durationSum)  ? "Duration sum out of range : "
                                     : !std::isfinite(monitorSum) ? "Monit. sum out of range : "
                                                                  : nullptr;
            // An unusable sum sets BeamRefused as well as clearing NbPoints.
            if (outOfRange) {
                warn(ctx_.view, outOfRange + name);
                r.NbPoints = 0;
                r.BeamRefused = true;
                return false;
            }
            r.BeamDuration = durationSum;
            r.BeamMonitor = monitorSum;
            // The header, copied from the first file, is rewritten with the running sums, so it
            // shows the totals of all files added so far.
            common::setRawHeaderField(r.BeamHeader, common::kRawDuration, common::formatPattern(r.BeamDuration, "000000"));
            common::setRawHeaderField(r.BeamHeader, common::kRawMonitor, common::formatPattern(r.BeamMonitor, "00000000"));
        }
        ++filesRead_;
        // YData is indexed from 1 to NbPoints; each file's counts add onto the running total.
        for (int i = 1; i <= r.NbPoints; ++i)
            r.YData[i] = r.FileCounts[i] + r.YData[i];
        return true;
    }

private:
    ReductionContext& ctx_;
    int filesRead_ = 0;
};

// True, with the beam dropped, when the window closed while the beam was being read.
bool stopped(ReductionContext& ctx)
{
    // Checked after processEvents has let the window handle its events. A stop clears the points
    // and marks the beam refused, so a partial sum is not left as the beam.
    if (!ctx.stopRequested)
        return false;
    ctx.record.NbPoints = 0;
    ctx.record.BeamRefused = true;
    return true;
}

// `original` is the box text as stored and is compared with the reflected-beam control to tell
// whether this is the reflected beam. `text` and `typedText` are the same list, lower-cased and as
// typed, split line by line in parallel.
void readFileList(ReductionContext& ctx, const std::string& original, const std::string& text,
                  const std::string& typedText)
{
    WorkingRecord& r = ctx.record;
    std::vector<std::string> names = splitAtCrLf(text);
    std::vector<std::string> typedNames = splitAtCrLf(typedText);
    bool reflected = ctx.controls.Reflected == original;
    std::optional<long long> previousRun;
    BeamSum sum(ctx);
    for (std::size_t index = 0; index < names.size(); ++index) {
        // If the typed list has fewer lines, the lower-cased name is used for both.
        ListedName listed{names[index], index < typedNames.size() ? typedNames[index] : names[index]};
        // For the reflected beam with a positive offset, each listed run is shifted, and the name,
        // shifted or not, is logged.
        if (reflected && r.RunOffset > 0) {
            if (std::optional<ListedName> moved = shifted(listed, r.RunOffset))
                listed = *moved;
            ctx.view.appendLog(listed.name);
        }
        ctx.view.processEvents();
        if (stopped(ctx))
            return;
        // When intermediate files are summed for the reflected beam, each run strictly between the
        // previous listed run and this one is read and summed first; after run 10, listing 13
        // reads 11 and 12 before 13.
        if (ctx.controls.SumIntFiles && reflected) {
            std::optional<RunName> run = splitRunName(listed.name);
            std::optional<RunName> typedRun = splitRunName(listed.typed);
            if (run && typedRun && previousRun && run->run > *previousRun + 1) {
                ctx.view.setRunning(true);
                for (long long k = *previousRun + 1; k < run->run; ++k) {
                    ListedName between{withRun(*run, k), withRun(*typedRun, k)};
                    ctx.view.appendLog(between.name);
                    ReadDataFile(ctx, between.name, between.typed);
                    ctx.view.processEvents();
                    // A stop, or a file that ends the sum, ends the whole list, and the running
                    // indicator is switched off on the way out.
                    if (stopped(ctx) || !sum.combine(between.name)) {
                        ctx.view.setRunning(false);
                        return;
                    }
                }
                ctx.view.setRunning(false);
            }
            // A name without a run number clears previousRun, so no gap is filled across it.
            previousRun = run ? std::optional<long long>(run->run) : std::nullopt;
        }
        // The beam's file name is the first listed name, after any shift; gap filling never runs
        // before the first listed file.
        if (r.BeamFileName.empty())
            r.BeamFileName = listed.name;
        if (!sum.add(listed))
            return;
    }
}

// Reads the y values of a curve file, read with three columns, into YData. The starting minimum
// and maximum are set so that the first point replaces both.
void readCurveFile(ReductionContext& ctx, const std::string& name, const std::string& typed)
{
    WorkingRecord& r = ctx.record;
    r.NbPoints = 0;
    r.PlotYMin = 10000000.0f;
    r.PlotYMax = -1.0f;
    common::CurveData curve;
    const std::string path = pathToOpen(name, typed);
    // The path is recorded before reading, so a file that fails still appears in FilesRead.
    r.FilesRead.push_back(path);
    common::CurveReadResult result = common::readCurveFileItems(path, curve, kMaxPoints, 3);
    if (!result.ok()) {
        const bool notOpened = result.error == common::CurveReadError::Open;
        // Only a failure to open adds the note built from the name, path and error code; other
        // read errors give the bare message.
        warn(ctx.view, "Error while reading " + name + (notOpened ? common::fileNoteAt(name, path, result.code) : ""));
        r.BeamRefused = true;
        return;
    }
    for (float y : curve.y) {
        ++r.NbPoints;
        r.YData[r.NbPoints] = y;
        if (y > r.PlotYMax)
            r.PlotYMax = y;
        if (y < r.PlotYMin)
            r.PlotYMin = y;
    }
    // A single point gets a y range 1 wide, so the plot range is not zero.
    if (r.NbPoints == 1)
        r.PlotYMax = r.PlotYMin + 1;
    if (r.NbPoints == 0) {
        // A file of another kind (a binary 1-D file, a map) has no line end where a curve file's
        // title ends, so it reads as a title alone: name what it is, not an empty curve.
        if (curve.title.find('\0') != std::string::npos) {
            warn(ctx.view, "Error while reading " + name + " : not a curve file (binary data)");
            r.BeamRefused = true;
            return;
        }
        // An empty curve only warns: BeamRefused stays false, ConstantBeam stays 0, and NbPoints
        // stays 0.
        warn(ctx.view, "Empty file");
        return;
    }
    // ConstantBeam 1 also marks a curve-file beam, so readBeam gives its points errors of 0 rather
    // than square roots of counts.
    r.ConstantBeam = 1;
}

}  // namespace

// Resets every beam output before reading, so an early return leaves an empty beam: no points, a
// header of 256 blanks, zero duration and monitor, and all kMaxPoints counts zeroed for summing.
void ReadBeam(ReductionContext& ctx)
{
    WorkingRecord& r = ctx.record;
    const std::string original = r.BeamText;
    r.BeamFileName.clear();
    r.ConstantBeam = 0;
    r.NbPoints = 0;
    r.BeamHeader = std::string(256, ' ');
    r.BeamDuration = 0;
    r.BeamMonitor = 0;
    r.BeamRefused = false;
    for (int i = 1; i <= kMaxPoints; ++i)
        r.YData[i] = 0.0f;

    // The lower-cased text decides the kind of input and names the files; the typed text keeps the
    // case as entered.
    std::string typed = withoutTrailingLineEnds(trimBlanks(original));
    std::string text = platform::lowerCaseLatin1(typed);
    if (text.empty())
        return;
    // Any .nex, .dat or .nxs in the text makes it a file list. This is checked before line ends,
    // so several lines are allowed only for files.
    if (text.find(".nex") != std::string::npos || text.find(".dat") != std::string::npos
        || text.find(".nxs") != std::string::npos) {
        readFileList(ctx, original, text, typed);
    } else if (text.find("\r\n") != std::string::npos) {
        warn(ctx.view, "Only one constant value allowed");
    } else if (isCurveFileText(text)) {
        readCurveFile(ctx, text, typed);
    } else {
        // The constant is a single-precision count, typed as one number: one beyond that range
        // has no value, and a text that is not wholly one number ("12abc", "1,5") is no count.
        if (!common::singleValue(text)) {
            warn(ctx.view, "Constant value out of range : " + typed);
            r.BeamRefused = true;
            return;
        }
        // Once singleValue accepts the text, typedSingle must still read it as a number. If not,
        // the refusal names the box, or "Beam" when no caption was given.
        const std::optional<float> constant = common::typedSingle(text);
        if (!constant) {
            ctx.view.showBox(notANumberBox(r.BeamBox.empty() ? "Beam" : r.BeamBox, trimBlanks(typed)));
            r.BeamRefused = true;
            return;
        }
        // A constant stands for counts, which are never negative.
        if (*constant < 0) {
            ctx.view.showBox(outOfRangeBox(r.BeamBox.empty() ? "Beam" : r.BeamBox, typed,
                                           common::rangeText(ranges::kZeroOrMore)));
            r.BeamRefused = true;
            return;
        }
        // A constant is one point in slot 1, with a y range from it to 1 above for the plot.
        r.YData[1] = *constant;
        r.PlotYMin = r.YData[1];
        r.PlotYMax = r.PlotYMin + 1;
        r.NbPoints = 1;
        r.ConstantBeam = 1;
    }
}

}  // namespace reduction
