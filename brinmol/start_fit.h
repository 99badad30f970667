// "Start Fit": writes the fit parameter file and the status "0", makes the working folder
// current, calls the chosen engine entry point and tells how the call ended.
#pragma once

#include "brinmol/fit_engine.h"
#include "brinmol/fit_setup.h"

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
};

StartFitOutcome startFit(const FitSetup& setup, const std::string& workingFolder, FitEngine& engine,
                         const StartFitHooks& hooks);

}  // namespace brinmol
