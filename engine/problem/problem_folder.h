// The reading of a fit folder into a fit problem: the fit parameter file "sepdrin35.in", the model
// additions of "sepdrin35.cfg" and "sepdrin35.mdl", the data files, with the stops an entry point
// makes on them. The reading writes nothing: its listing lines go to the given sink, and a call of
// an entry point (calls/fit_call.h) puts them into its listing.
#pragma once

#include "engine/files/listing.h"
#include "engine/problem/fit_problem.h"

#include <functional>
#include <string>

namespace sepdrin {

// What a reading takes besides the folder's files.
struct FolderReading {
    // The model additions, which the methods past the step search read (the four of the fitting
    // program read none).
    bool additions = true;
    // Every data point of a positive σ kept, whatever its R: the χ² cost of the methods' settings.
    bool keepWeakPoints = false;
    // The density profiles, when wanted, are among the files that may not stand for a data file
    // (the brute force writes none).
    bool profiles = true;
    // Called with the problem once its settings are accepted and before the data are read: a
    // stop thrown there (a tie the start puts outside its range) ends the reading.
    std::function<void(const FitProblem&)> checkStart;
    // How the data files are read (the methods past the step search: plain columns too).
    DataReading data;
};

// Reads the folder's fit problem; its listing lines go to `listing` (start() as data file 1 is
// open). Throws EngineStop with the listing's line of the first slip.
FitProblem readFolderProblem(const std::string& folder, ListingLines& listing, const FolderReading& reading = {});

// The same in its steps, for a call that acts between them: the fit parameter file alone, with the
// names it gives checked against the engine's own files (a joint folder stops here); then the
// model additions (when read); then the rest. readProblemData returns whether the zero-σ line was
// written (the listing's "OK for sigma" line is left out then).
void readProblemParameters(const std::string& folder, FitProblem& problem);
void readProblemAdditions(const std::string& folder, FitProblem& problem, bool keepWeakPoints);
bool readProblemData(const std::string& folder, FitProblem& problem, ListingLines& listing,
                     const FolderReading& reading);

}  // namespace sepdrin
