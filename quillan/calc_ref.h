// "CalcRef": the simulation parameter file written into the working folder, that folder made
// current, the calculation library's entry VOSTANE called, and how the call ended told.
#pragma once

#include "platform/library_loader.h"
#include "quillan/simulation_file.h"

#include <functional>
#include <string>

namespace quillan {

inline constexpr const char* kEntryPoint = "VOSTANE";
inline constexpr const char* kProblemLogName = "vostane.pb";

struct CalcRefHooks {
    std::function<void(bool)> hourglass;  // the mouse pointer as an hourglass (true) or back
    std::function<void(bool)> showBusy;   // the "Running" label shown or hidden
    std::function<void()> processEvents;  // pending window events run once
};

struct CalcRefOutcome {
    bool libraryCalled = false;
    std::string message;  // for the user; empty when the calculation ran and logged no problem
};

CalcRefOutcome calcRef(const SimulationState& state, const std::string& workingFolder,
                       platform::SuiteLibrary& library, const CalcRefHooks& hooks);

}  // namespace quillan
