// The engine library's entry points: no arguments, the files of the current directory. Nothing
// leaves the library: the fit listing already says why a call stopped. A call marks its folder
// while it runs; in a folder that another process's fit has marked it writes nothing and
// returns at once, so that neither fit's results are mixed with the other's.
#include "engine/methods/fit_methods.h"
#include "engine/files/method_progress.h"
#include "engine/calls/method_calls.h"

#include "common/fit_folder_lock.h"

namespace {

template <class Method>
void callInCurrentFolder(Method method)
{
    try {
        const common::FitFolderLock mark(".");
        if (!mark.held()) return;
        method(".");
    } catch (...) {
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void sepdrin35() { callInCurrentFolder(sepdrin::runStepSearch); }
__attribute__((visibility("default"))) void sepdrin36() { callInCurrentFolder(sepdrin::runMonteCarlo); }
__attribute__((visibility("default"))) void sepdrin37() { callInCurrentFolder(sepdrin::runBruteForce); }
__attribute__((visibility("default"))) void sepdrin38() { callInCurrentFolder(sepdrin::runRandomSampling); }
__attribute__((visibility("default"))) void sepdrin39() { callInCurrentFolder(sepdrin::runLeastSquares); }
__attribute__((visibility("default"))) void sepdrin40() { callInCurrentFolder(sepdrin::runEvolution); }
__attribute__((visibility("default"))) void sepdrin41() { callInCurrentFolder(sepdrin::runPosteriorSampling); }

// While a call of least squares, differential evolution or the sampler runs (on another thread
// of the host): 1, with the evaluations so far, the best cost, and the steps done of all; 0
// otherwise, the values set to 0. A null pointer is skipped.
__attribute__((visibility("default"))) int sepdrin35_progress(long long* evaluations, double* bestCost,
                                                              long long* stepsDone, long long* stepsTotal)
{
    const sepdrin::MethodProgress p = sepdrin::methodProgress();
    if (evaluations) *evaluations = p.evaluations;
    if (bestCost) *bestCost = p.bestCost;
    if (stepsDone) *stepsDone = p.stepsDone;
    if (stepsTotal) *stepsTotal = p.stepsTotal;
    return p.running ? 1 : 0;
}

}  // extern "C"
