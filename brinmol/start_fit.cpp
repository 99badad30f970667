#include "brinmol/start_fit.h"

#include "brinmol/fit_parameter_file.h"
#include "common/file_io.h"
#include "platform/paths.h"
#include "platform/system.h"


namespace brinmol {

StartFitOutcome startFit(const FitSetup& setup, const std::string& workingFolder, FitEngine& engine,
                         const StartFitHooks& hooks)
{
    if (std::string why = checkFitParameterWidths(setup); !why.empty())
        return {StartFitEnd::Refused, why, "Warning"};

    const std::string parameterPath = platform::joinPath(workingFolder, kFitParameterFileName);
    std::string error;
    if (!common::replaceFile(parameterPath, formatFitParameterFile(setup), &error))
        return {StartFitEnd::WriteFailed, "The fit parameter file cannot be written:\r\n" + parameterPath + "\r\n" + error, "Warning"};
    const std::string statusPath = platform::joinPath(workingFolder, kFitStatusFileName);
    if (!common::replaceFile(statusPath, "0\r\n", &error))
        return {StartFitEnd::WriteFailed, "The fit status file cannot be written:\r\n" + statusPath + "\r\n" + error, "Warning"};

    if (hooks.showBusy) hooks.showBusy(true);
    if (hooks.processEvents) hooks.processEvents();
    if (!platform::changeDirectory(workingFolder)) {
        if (hooks.showBusy) hooks.showBusy(false);
        return {StartFitEnd::WriteFailed, "The working folder cannot be made current:\r\n" + workingFolder, "Warning"};
    }
    if (hooks.processEvents) hooks.processEvents();

    const EntryPoint entry = chooseEntryPoint(setup.monteCarlo, setup.bruteForce);
    const std::string notCalled = engine.call(entry);
    if (hooks.showBusy) hooks.showBusy(false);
    if (!notCalled.empty()) return {StartFitEnd::EngineMissing, notCalled, "Warning"};

    std::string status;
    const bool readable = common::readWholeFile(statusPath, status);
    const char first = readable && !status.empty() ? status[0] : '?';
    if (first == '2') return {StartFitEnd::Finished, {}, {}};
    return {StartFitEnd::Stopped,
            std::string("The fit stopped before its end") +
                (first == '0' || first == '1' ? std::string(" (status ") + first + ")." : std::string(".")) +
                "\r\n" + kFitListingFileName + " says why.",
            "Warning"};
}

}  // namespace brinmol
