// "Fit": the count applied, the refusals, the request written into the working folder, that
// folder made current, the Gaussian fit library's entry KRESTANF called, the request read back,
// and every failure told.
#pragma once

#include "gaussfit/request_file.h"
#include "platform/library_loader.h"

#include <functional>
#include <string>

namespace gaussfit {

inline constexpr const char* kEntryPoint = "KRESTANF";
inline constexpr const char* kReportFileName = "krestanv.OUT";

struct FitHooks {
    std::function<void(bool)> showBusy;                     // "Fit en cours" shown or hidden
    std::function<void()> processEvents;                    // pending window events run once
    std::function<bool(const std::string&)> makeCurrent;    // the working folder made current
    // The result file (trimmed "Résultat dans:") cleared for writing; false: refused or kept,
    // the user already told.
    std::function<bool(const std::string&)> mayWriteResult = {};
};

struct FitRun {
    bool written = false;         // krestanv.par written (ParInit then holds what it went in with)
    bool libraryCalled = false;
    bool readBack = false;        // the rewritten request read back into the values
    std::string message;          // for the user (Latin-1); empty when the fit ran and was read back
};

// The refusal of a fit whose result file ("Résultat dans:") is the data file ("Fichier à
// fitter :"), compared by the file they stand for (a relative name lies in `workingFolder`, where
// the library runs): the library would write the fitted curve over the data. Empty otherwise.
std::string resultOverDataRefusal(const RequestValues& values, const std::string& workingFolder);

// Runs one fit from `values` (changed by the count rule and by the read-back) with the working
// folder `workingFolder`; `initial` becomes the values written. `finalValues`: "Valeurs
// finales" is selected.
FitRun runFit(RequestValues& values, InitialValues& initial, bool finalValues, const std::string& workingFolder,
              platform::SuiteLibrary& library, const FitHooks& hooks);

// How the library's report of the last call ends. The library writes a report at every call
// (after removing the earlier one), so a report that cannot be read is one it could not write:
// `unwritten` is then the message that says so, naming the file, its real path and why.
struct ReportEnd {
    std::string stopLine;    // the last line when the library stopped (it begins " ARRET : ")
    std::string unwritten;
};
ReportEnd reportEnd(const std::string& workingFolder);

// The message for a request file that could not be read whole: missing, cut short, or damaged
// (a count outside 0 to 5, named with its item).
std::string unreadRequestMessage(const std::string& path, const ReadBack& read, bool missing);

}  // namespace gaussfit
