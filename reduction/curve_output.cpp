// Curve output, save buttons and repeated reductions.
#include "reduction/curve_output.h"

#include "common/same_file.h"
#include "common/file_io.h"
#include "common/file_note.h"
#include "common/numtext.h"
#include "platform/paths.h"
#include "reduction/beam_input.h"
#include "reduction/beam_view.h"
#include "reduction/orso_output.h"
#include "reduction/reduction_chain.h"
#include "reduction/wavelengths.h"

#include <cmath>
#include <limits>

namespace reduction {

using common::numericValue;

const char* const kOutputFilters = "*.dat|*.dat|*.00|*.00|*.01|*.01|*.02|*.02|*.03|*.03|*.04|*.04|*.05|*.05|*.06|"
                                   "*.06|*.07|*.07|*.08|*.08|*.09|*.09|*.10|*.10|*.11|*.11";

namespace {

std::size_t fileNameStart(const std::string& name)
{
    std::size_t at = name.find_last_of("/\\");
    return at == std::string::npos ? 0 : at + 1;
}

// True, after a warning naming the file, when `outputName` is a file the curve in the record
// was read from: writing it would destroy those data.
bool refusesDataFile(ReductionContext& ctx, const std::string& outputName)
{
    for (const std::string& read : ctx.record.FilesRead) {
        if (common::sameExistingFile(outputName, read)) {
            warn(ctx.view, "File read for this curve, not replaced : " + outputName);
            return true;
        }
    }
    return false;
}

void endOfRepeat(ReductionContext& ctx)
{
    ctx.record.RunOffset = 0;
    ctx.record.AllInOneRun = false;
    ctx.view.setRunning(false);
}

}  // namespace

std::string outputProposal(const std::string& currentFileName)
{
    std::string part = currentFileName.substr(fileNameStart(currentFileName));
    return part.substr(0, part.find('.'));
}

std::optional<std::string> chosenFolder(const std::string& chosen)
{
    std::size_t at = chosen.find_last_of("/\\");
    if (at == std::string::npos || at < 1)
        return std::nullopt;
    return chosen.substr(0, at);
}

std::string numberField(double value)
{
    return common::rightAlign(common::formatPattern(value, ".0000E+00"), 10);
}

CurveFileText curveFileText(const WorkingRecord& r, const ReductionControls& c, const std::string& outputName,
                            CurveMode mode)
{
    CurveFileText out;
    std::string header = r.CurrentHeader;
    header.resize(256, ' ');
    out.text = outputName.substr(fileNameStart(outputName)) + header.substr(6) + "\r\n";
    double theta = numericValue(c.Angle);
    if (c.AngleInDegrees)
        theta *= 0.0174533;
    double norm = numericValue(c.Norm);
    for (int k = 1; k <= r.NbPoints; ++k) {
        double x = r.XData[k];
        if (mode == CurveMode::Q) {
            if (r.XData[k] == 0) {
                out.failure = "Division by zero";
                return out;
            }
            x = 6.2831854 * std::sin(theta) / r.XData[k];
        }
        double y = r.YData[k] * norm;
        double dy = r.ZData[k] * norm;
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(dy)) {
            out.failure = "Overflow";
            return out;
        }
        std::string row = mode == CurveMode::Q ? numberField(x) : common::curveField(r.XData[k]);
        row += ' ';
        row += numberField(y);
        row += ' ';
        row += numberField(dy);
        row += "\r\n";
        out.text += row;
    }
    return out;
}

bool curveBoxesHoldNumbers(ReductionContext& ctx, CurveMode mode)
{
    if (mode == CurveMode::Q && !typedValue(ctx, "Angle", ctx.controls.Angle))
        return false;
    return typedValue(ctx, "Norm.", ctx.controls.Norm).has_value();
}

bool WriteCurveFile(ReductionContext& ctx, const std::string& outputName, CurveMode mode)
{
    if (!curveBoxesHoldNumbers(ctx, mode) || refusesDataFile(ctx, outputName))
        return false;
    CurveFileText file = curveFileText(ctx.record, ctx.controls, outputName, mode);
    if (!file.failure.empty()) {
        ctx.view.showBox({file.failure + "<" + outputName + ">", {}, BoxIcon::None});
        return false;
    }
    common::FileFailure failure;
    if (!common::replaceFile(outputName, file.text, failure)) {
        ctx.view.showBox({failure.text + "<" + outputName + ">" + common::fileNote(outputName, failure.code), {},
                          BoxIcon::None});
        return false;
    }
    // A reflectivity gets its ORSO file beside the curve file.
    if (ctx.record.ReflectedFilesRead > 0 && !refusesDataFile(ctx, common::orsoNameBeside(outputName)))
        writeOrsoBeside(ctx, outputName);
    return true;
}

std::optional<std::string> askOutputName(ReductionContext& ctx, OutputNameDialog& dialog, const std::string& proposal)
{
    std::optional<std::string> chosen = dialog.chooseOutputName(proposal, ctx.record.SaveFolder);
    if (!chosen)
        return std::nullopt;
    if (std::optional<std::string> folder = chosenFolder(*chosen))
        ctx.record.SaveFolder = *folder;
    return chosen;
}

void saveCurve(ReductionContext& ctx, OutputNameDialog& dialog, CurveMode mode, bool reduceFirst)
{
    if (!curveBoxesHoldNumbers(ctx, mode))
        return;
    if (reduceFirst) {
        ctx.record.DeltaTheta = 0;
        if (ComputeReflectivity(ctx) != Outcome::Done)
            return;
    }
    std::optional<std::string> chosen = askOutputName(ctx, dialog, outputProposal(ctx.record.CurrentFileName));
    if (chosen)
        WriteCurveFile(ctx, *chosen, mode);
}

bool calculate(ReductionContext& ctx)
{
    ctx.record.DeltaTheta = 0;
    if (ComputeReflectivity(ctx) == Outcome::Declined)
        return false;
    if (ctx.record.NbPoints == 0) {
        plotImpossible(ctx.view, "No data read");
        return false;
    }
    return true;
}

void runRepeat(ReductionContext& ctx, OutputNameDialog& dialog, RepeatView& repeatView, RepeatControls& rc,
               RepeatState& state, RepeatKind kind)
{
    WorkingRecord& r = ctx.record;
    CurveMode mode = kind == RepeatKind::Reflectivity && rc.InQ ? CurveMode::Q : CurveMode::Wavelength;
    // Every box the repeat reads holds one number before any step runs: the count and the run
    // step, the angle and its step for the all-in-one rows, the angle and "Norm." of the step
    // files.
    double count = 0, step = 0;
    if (!typedValues(ctx, {{"Repeat", rc.RefRep, count}, {"time by step of", rc.RefStep, step}}))
        return;
    double angle = 0, angleStep = 0;
    if (rc.AllInOne) {
        if (!typedValues(ctx, {{"Angle", ctx.controls.Angle, angle}, {"Step(\xB0)", rc.RefStepDeg, angleStep}}))
            return;
    } else if (!curveBoxesHoldNumbers(ctx, mode)) {
        return;
    }
    ctx.view.setRunning(true);
    r.DeltaTheta = 0;
    if (kind == RepeatKind::Reflectivity && rc.AllInOne)
        r.AllInOneRun = true;
    if (count < 0) {
        rc.RefRep = "1";
        repeatView.setRepeatCount(rc.RefRep);
        count = 1;
    }
    // The offset of the last step must be a 16-bit run offset.
    if (count >= 2) {
        double last = std::nearbyint(step * (std::floor(count) - 1));
        if (!(last >= -32768 && last <= 32767)) {
            ctx.view.showBox({"Run offset out of range: " + common::generalText(last), "Warning", BoxIcon::Exclamation});
            endOfRepeat(ctx);
            return;
        }
    }
    std::string& extension =
        kind == RepeatKind::Intensity ? state.intensityExtension : state.reflectivityExtension;
    std::string allInOneName, allInOneText;
    for (long k = 1; k <= count; ++k) {
        r.RunOffset = static_cast<std::int16_t>(std::nearbyint(step * (k - 1)));
        if (kind == RepeatKind::Intensity) {
            if (!readBeamForView(ctx, ctx.controls.Reflected, "Reflected")) {
                endOfRepeat(ctx);
                return;
            }
        } else if (ComputeReflectivity(ctx) != Outcome::Done || r.NbPoints == 0) {
            endOfRepeat(ctx);
            return;
        }
        r.CurrentFileName = outputProposal(r.CurrentFileName);
        if (k == 1) {
            std::optional<std::string> chosen = askOutputName(ctx, dialog, r.CurrentFileName);
            if (!chosen) {
                endOfRepeat(ctx);
                return;
            }
            if (chosenFolder(*chosen)) {
                std::string part = chosen->substr(chosen->find_last_of("/\\") + 1);
                std::size_t dot = part.find('.');
                extension = dot == std::string::npos ? std::string() : part.substr(dot);
            }
            if (rc.AllInOne) {
                allInOneName = *chosen;
                std::string header = r.CurrentHeader;
                header.resize(256, ' ');
                allInOneText = header + "\r\n" + numberField(0) + " ";
                for (int j = 1; j <= r.NbPoints; ++j)
                    allInOneText += common::curveField(r.XData[j]) + " ";
                allInOneText += "\r\n";
            }
        }
        if (rc.AllInOne) {
            std::string line = numberField(angle + (k - 1) * angleStep) + " ";
            for (int j = 1; j <= r.NbPoints; ++j)
                line += numberField(r.YData[j] > 0 ? static_cast<double>(r.YData[j]) : 1E-9) + " ";
            allInOneText += line + "\r\n";
            if (refusesDataFile(ctx, allInOneName)) {
                endOfRepeat(ctx);
                return;
            }
            common::FileFailure failure;
            if (!common::replaceFile(allInOneName, allInOneText, failure)) {
                ctx.view.showBox({failure.text + "<" + allInOneName + ">" + common::fileNote(allInOneName, failure.code),
                                  {}, BoxIcon::None});
                endOfRepeat(ctx);
                return;
            }
        } else {
            std::string name = platform::joinPath(r.SaveFolder, r.CurrentFileName + extension);
            // Every step names its file after the runs it reads: one that would replace them
            // would do so at every step, so the repeat ends.
            if (refusesDataFile(ctx, name)) {
                endOfRepeat(ctx);
                return;
            }
            ctx.view.appendLog(name);
            ctx.view.processEvents();
            WriteCurveFile(ctx, name, mode);   // a failure is reported; the next steps still run
        }
    }
    endOfRepeat(ctx);
}

}  // namespace reduction
