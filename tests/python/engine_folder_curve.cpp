// The engine's calculated curve of a folder in full precision, for the Python module's tests:
// the folder read and prepared as the least squares (sepdrin39) prepares its call (settings,
// model additions, data, resolution), nothing moved, and the curve of spectrum 1 that the end of
// the call writes into the calculated-curve file, printed one value a line.
//     engine_folder_curve FOLDER
#include "engine/calls/method_calls.h"
#include "engine/fitting/least_squares.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    using namespace sepdrin;
    if (argc != 2) {
        std::fprintf(stderr, "usage: engine_folder_curve FOLDER\n");
        return 2;
    }
    std::vector<double> curve;
    const bool ran = runMethod(argv[1], FitMethod::LeastSquares, [&](FitCall& call, const MethodSettings& settings) {
        prepareMethodCall(call, settings, methodHeader(FitMethod::LeastSquares));
        checkFileSigmas(call, settings);
        ResidualOptions plain = fitResidualOptions(settings);
        plain.fitTerms = false;
        Residuals residuals(call, plain);
        std::vector<double> t, costs;
        if (!residuals.at(currentValues(call), false, t, costs)) throw EngineStop{" No curve at these values"};
        curve = residuals.curve(1);
        call.endCall();
    });
    if (!ran) {
        std::fprintf(stderr, "the call stopped: see sepdrin35.out in %s\n", argv[1]);
        return 1;
    }
    for (double r : curve) std::printf("%.17g\n", r);
    return 0;
}
