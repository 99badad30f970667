// The library's entry point: a calculation run on the files of the current directory.
#include "calculation_run.h"

extern "C" __attribute__((visibility("default"))) void VOSTANE()
{
    vostane::runCalculation(".");
}
