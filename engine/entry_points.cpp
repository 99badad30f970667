// The engine library's entry points: no arguments, the files of the current directory.
#include "engine/fit_call.h"

extern "C" {

__attribute__((visibility("default"))) void sepdrin35()
{
    try {
        sepdrin::runStepSearch(".");
    } catch (...) {
        // Nothing may leave the library: the listing already says why the call stopped.
    }
}

}  // extern "C"
