// The reflectivity engine as the fitting program calls it: four argument-less entry points,
// chosen by the "MontCarlo" and "B.Force" check boxes, loaded from the engine library at the
// first call and kept loaded (its static data carry over from one fit to the next).
#pragma once

#include "platform/library_loader.h"

#include <string>

namespace brinmol {

enum class EntryPoint { sepdrin35, sepdrin36, sepdrin37, sepdrin38 };

// Neither box: step search; "MontCarlo": Monte Carlo; "B.Force": brute force; both: random sampling.
EntryPoint chooseEntryPoint(int monteCarlo, int bruteForce);
const char* entryPointName(EntryPoint e);

class FitEngine {
public:
    virtual ~FitEngine() = default;
    // Runs one entry point in the current directory. Returns an empty text, or why the
    // entry point could not be called (library or symbol not found).
    virtual std::string call(EntryPoint entry) = 0;
};

// The engine library "libsepdrin35.so", looked for beside the program, then by the loader's
// search path.
class LibraryEngine : public FitEngine {
public:
    explicit LibraryEngine(std::string libraryPath = {});
    std::string call(EntryPoint entry) override;

private:
    platform::SuiteLibrary library_;
};

}  // namespace brinmol
