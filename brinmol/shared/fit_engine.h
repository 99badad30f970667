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

// How far a running method past the four has come: evaluations of the cost, the best cost
// so far, and for the posterior sampling the steps done out of the steps asked for.
struct MethodProgress {
    long long evaluations = 0;
    double bestCost = 0.0;
    long long stepsDone = 0;
    long long stepsTotal = 0;
};

class FitEngine {
public:
    virtual ~FitEngine() = default;
    // Runs one entry point in the current directory. Returns an empty text, or why the
    // entry point could not be called (library or symbol not found).
    virtual std::string call(EntryPoint entry) = 0;

    // The methods past the four ("sepdrin39", "sepdrin40", "sepdrin41"): findMethod looks the
    // entry point up before a run (an empty text, or why it cannot run: no library, or a library
    // older than the method); runMethod then runs it, on a worker thread, while progress,
    // asked from the window's thread, says how far it has come (false when no method runs).
    virtual std::string findMethod(const std::string& entry)
    {
        return "Entry point " + entry + " not found in the sepdrin35 library";
    }
    virtual void runMethod(const std::string& entry) { (void)entry; }
    virtual bool progress(MethodProgress& progress)
    {
        (void)progress;
        return false;
    }
};

// The engine library "libsepdrin35.so", looked for beside the program, then by the loader's
// search path.
class LibraryEngine : public FitEngine {
public:
    explicit LibraryEngine(std::string libraryPath = {});
    std::string call(EntryPoint entry) override;
    std::string findMethod(const std::string& entry) override;
    void runMethod(const std::string& entry) override;
    bool progress(MethodProgress& progress) override;

private:
    platform::SuiteLibrary library_;
    // Found on the window's thread before a run, so the worker thread loads nothing.
    void (*method_)() = nullptr;
    int (*progress_)(long long*, double*, long long*, long long*) = nullptr;
};

}  // namespace brinmol
