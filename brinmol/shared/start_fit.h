// "Start Fit": writes the fit parameter file and the status "0", makes the working folder
// current, calls the chosen engine entry point and tells how the call ended.
#pragma once

#include "brinmol/shared/fit_engine.h"
#include "brinmol/files/fit_setup.h"

#include <functional>
#include <string>

namespace brinmol {

struct StartFitHooks {
    std::function<void(bool)> showBusy;     // the "Fit running" label shown (true) or hidden
    std::function<void()> processEvents;    // let the window system run pending events once
    std::function<bool()> mayWriteResults = {};  // the files the engine writes cleared (false: refused
                                                 // or kept, the user already told)
};

enum class StartFitEnd {
    Refused,        // a typed text that is not a number or out of its range, a text or number too
                    // wide, or a file the engine writes named as a file it reads: nothing written
    WriteFailed,    // a file could not be written: the engine was not called
    EngineMissing,  // the engine library or entry point could not be loaded
    Stopped,        // the engine returned with the status file still reading "0" or "1"
    Finished,       // the status file reads "2"
};

struct StartFitOutcome {
    StartFitEnd end = StartFitEnd::Finished;
    std::string message;  // for the user, empty when Finished
    std::string title;
    // After an engine call: the first character of the status file ('0' when the engine
    // ended before its first result, as a refusal of its input does), '?' when unread.
    char status = '?';
    // The engine stopped on a full disk: its status and listing are then what it could write,
    // not what it meant to say.
    bool diskFull = false;
};

// The values a fit of the methods past the step search moves: the marked Nb, thicknesses and
// roughnesses of the layer grid, the scale coefficient ("Fit d(%):") and the resolution ("Fit d:").
int fittedValueCount(const FitSetup& setup);
// The refusal of such a fit when no value is marked, the same for each of them; or an empty text.
std::string nothingMarkedRefusal(const FitSetup& setup);

// The free bytes of the file system that holds `folder`, or -1 when not known (statvfs). A test
// sets its own query in its place.
using FreeSpaceQuery = std::function<long long(const std::string& folder)>;
FreeSpaceQuery& freeSpaceQuery();
// Fewer free bytes than this: the disk is full, for a fit's files.
inline constexpr long long kFullDiskBytes = 1 << 20;

// startFit's steps before the engine call, for a call made elsewhere (a method run on a worker
// thread): the checks, the fit parameter and status files written, the busy label shown and the
// working folder made current. End Finished: ready, the engine may be called; otherwise
// startFit's refusal or failure, the busy label hidden again.
StartFitOutcome prepareFit(const FitSetup& setup, const std::string& workingFolder, const StartFitHooks& hooks);

// How an engine call ended, from the status file of the working folder: Finished, or Stopped
// with the engine's last line.
StartFitOutcome fitOutcome(const std::string& workingFolder);

StartFitOutcome startFit(const FitSetup& setup, const std::string& workingFolder, FitEngine& engine,
                         const StartFitHooks& hooks);

}  // namespace brinmol
