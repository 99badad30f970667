// The library's entry point: one Gaussian fit on the files of the current directory. Nothing
// leaves the library: the report says why a run stopped.
#include "krestanf/gaussian_fit.h"

extern "C" __attribute__((visibility("default"))) void KRESTANF()
{
    try {
        krestanf::runGaussianFit(".");
    } catch (...) {
    }
}
