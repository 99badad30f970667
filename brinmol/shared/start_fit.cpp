#include "brinmol/shared/start_fit.h"

#include "brinmol/files/fit_parameter_file.h"
#include "brinmol/files/fit_numbers.h"
#include "brinmol/files/fit_ranges.h"
#include "common/file_io.h"
#include "platform/paths.h"
#include "platform/system.h"

#include <sys/statvfs.h>


namespace brinmol {

namespace {

// The last line of a listing that holds more than blanks, without its line end and trailing
// blanks; empty when there is none.
std::string lastWrittenLine(const std::string& text)
{
    size_t end = text.size();
    while (end > 0) {
        const size_t start = text.find_last_of("\r\n", end - 1);
        const size_t from = start == std::string::npos ? 0 : start + 1;
        std::string line = text.substr(from, end - from);
        line.erase(line.find_last_not_of(" \t") + 1);
        if (!line.empty()) return line;
        if (start == std::string::npos) break;
        end = start;
    }
    return {};
}

// What the user is told of an engine that stopped: the status, the line the engine stopped
// with (the last line of its listing) and where the listing is. A listing missing, empty or cut
// off in a line, on a full disk, is the disk's doing: the box says so in its place.
std::string stoppedMessage(char status, const std::string& workingFolder, const std::string& listingPath,
                           bool& diskFull)
{
    diskFull = false;
    std::string text = "The fit stopped before its end";
    text += status == '0' || status == '1' ? std::string(" (status ") + status + ")." : std::string(".");
    std::string listing;
    const bool readable = common::readWholeFile(listingPath, listing);
    if (!readable || listing.empty() || listing.back() != '\n') {
        const long long free = freeSpaceQuery() ? freeSpaceQuery()(workingFolder) : -1;
        if (free >= 0 && free < kFullDiskBytes) {
            diskFull = true;
            return text + "\r\nThe disk holding " + workingFolder +
                   " is full: the engine could not write its files whole. What it wrote is kept.\r\nThe fit listing:\r\n" +
                   listingPath;
        }
    }
    if (!readable) return text + "\r\nThe fit listing cannot be read:\r\n" + listingPath;
    const std::string stopLine = lastWrittenLine(listing);
    if (stopLine.empty()) return text + "\r\nThe fit listing is empty:\r\n" + listingPath;
    return text + "\r\nThe engine's last line:\r\n" + stopLine + "\r\nThe fit listing:\r\n" + listingPath;
}

long long freeBytesOfDisk(const std::string& folder)
{
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0) return -1;
    return static_cast<long long>(disk.f_bavail) * static_cast<long long>(disk.f_frsize);
}

}  // namespace

int fittedValueCount(const FitSetup& setup)
{
    int count = (setup.fitCoef == 1 ? 1 : 0) + (setup.fitResolution != 0 ? 1 : 0);
    for (const LayerRow& row : setup.layers)
        for (const int column : {NbMarkColumn, ThicknessMarkColumn, RoughnessMarkColumn})
            count += markOf(row[column]) == 1 ? 1 : 0;
    return count;
}

std::string nothingMarkedRefusal(const FitSetup& setup)
{
    if (fittedValueCount(setup) > 0) return {};
    return "No value is marked for fitting: an \"X\" right of a value in the layer grid, \"Fit d:\" or "
           "\"Fit d(%):\" marks one.\r\nFit not started.";
}

FreeSpaceQuery& freeSpaceQuery()
{
    static FreeSpaceQuery query = freeBytesOfDisk;
    return query;
}

StartFitOutcome prepareFit(const FitSetup& setup, const std::string& workingFolder, const StartFitHooks& hooks)
{
    if (std::string why = checkTypedNumbers(setup); !why.empty())
        return {StartFitEnd::Refused, why, "Warning"};
    if (std::string why = checkTypedRanges(setup); !why.empty())
        return {StartFitEnd::Refused, why, "Warning"};
    if (std::string why = checkFitParameterWidths(setup); !why.empty())
        return {StartFitEnd::Refused, why, "Warning"};
    if (std::string why = checkResultNames(setup, workingFolder); !why.empty())
        return {StartFitEnd::Refused, why, "Warning"};
    if (hooks.mayWriteResults && !hooks.mayWriteResults()) return {StartFitEnd::Refused, {}, {}};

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
    return {StartFitEnd::Finished, {}, {}};
}

StartFitOutcome startFit(const FitSetup& setup, const std::string& workingFolder, FitEngine& engine,
                         const StartFitHooks& hooks)
{
    if (StartFitOutcome ready = prepareFit(setup, workingFolder, hooks); ready.end != StartFitEnd::Finished)
        return ready;
    const EntryPoint entry = chooseEntryPoint(setup.monteCarlo, setup.bruteForce);
    const std::string notCalled = engine.call(entry);
    if (hooks.showBusy) hooks.showBusy(false);
    if (!notCalled.empty()) return {StartFitEnd::EngineMissing, notCalled, "Warning"};
    return fitOutcome(workingFolder);
}

StartFitOutcome fitOutcome(const std::string& workingFolder)
{
    const std::string statusPath = platform::joinPath(workingFolder, kFitStatusFileName);
    std::string status;
    const bool readable = common::readWholeFile(statusPath, status);
    const char first = readable && !status.empty() ? status[0] : '?';
    if (first == '2') return {StartFitEnd::Finished, {}, {}, first};
    bool diskFull = false;
    std::string message =
        stoppedMessage(first, workingFolder, platform::joinPath(workingFolder, kFitListingFileName), diskFull);
    return {StartFitEnd::Stopped, std::move(message), "Warning", first, diskFull};
}

}  // namespace brinmol
