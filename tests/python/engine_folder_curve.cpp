// The engine's calculated curve of a folder in full precision, for the Python module's tests:
// the folder read and prepared as the least squares (sepdrin39) prepares its call (settings,
// model additions, data, resolution), nothing moved, and the curve of spectrum 1 that the end of
// the call writes into the calculated-curve file, printed one value a line; with "cost", the cost
// at the start; with "joint", the joint cost of a joint folder at its start, as the joint least
// squares' end computes it; with "fit", sepdrin39's call run in the folder (writing its files),
// and each fitted value's name, end value and σ, then the cost and s² it ended on, one a line;
// with "evolution", the same of sepdrin40's call.
//     engine_folder_curve FOLDER [cost | joint | fit | evolution]
#include "engine/calls/evolution_call.h"
#include "engine/calls/method_calls.h"
#include "engine/calls/method_end.h"
#include "engine/fitting/least_squares.h"
#include "engine/joint/joint_problem.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace sepdrin;
    const bool costWanted = argc == 3 && std::string(argv[2]) == "cost";
    if (argc == 3 && std::string(argv[2]) == "joint") {
        try {
            const MethodSettings settings = readMethodSettings(argv[1], FitMethod::LeastSquares);
            JointProblem problem(argv[1], settings);
            std::vector<std::string> notes;
            problem.readData(notes);
            ResidualOptions plain = fitResidualOptions(settings);
            plain.fitTerms = false;
            JointFunction function(problem, plain, 1);
            const std::vector<double> start = problem.start();
            std::printf("%.17g\n", function.cost(start.data(), 0));
            return 0;
        } catch (const EngineStop& stop) {
            std::fprintf(stderr, "%s\n", stop.line.c_str());
            return 1;
        }
    }
    const bool fitWanted = argc == 3 && std::string(argv[2]) == "fit";
    const bool evolutionWanted = argc == 3 && std::string(argv[2]) == "evolution";
    if (argc != 2 && !costWanted && !fitWanted && !evolutionWanted) {
        std::fprintf(stderr, "usage: engine_folder_curve FOLDER [cost | joint | fit | evolution]\n");
        return 2;
    }
    if (fitWanted || evolutionWanted) {
        Values values;
        FitUncertainty uncertainty;
        std::vector<std::string> names;
        const FitMethod method = fitWanted ? FitMethod::LeastSquares : FitMethod::Evolution;
        if (!runMethod(argv[1], method, [&](FitCall& call, const MethodSettings& settings) {
                if (fitWanted) {
                    LeastSquaresCallEnd end = leastSquaresCallEnd(call, settings);
                    values = end.fit.values;
                    uncertainty = end.uncertainty;
                } else {
                    EvolutionCallEnd end = evolutionCallEnd(call, settings);
                    values = end.fit.values;
                    uncertainty = end.uncertainty;
                }
                for (const FittedParameter& p : fittedValueList(call, call.lines())) names.push_back(valueName(p));
            })) {
            std::fprintf(stderr, "the call stopped: see sepdrin35.out in %s\n", argv[1]);
            return 1;
        }
        const Uncertainties& u = uncertainty.uncertainties;
        for (std::size_t j = 0; j < u.parameters.size(); ++j)
            std::printf("%s %.17g %.17g\n", names[j].c_str(), valueOf(values, u.parameters[j].parameter),
                        u.parameters[j].determined ? u.parameters[j].sigma : NAN);
        std::printf("chi2 %.17g\nreduced_chi2 %.17g\n", uncertainty.cost, uncertainty.reducedCost);
        return 0;
    }
    std::vector<double> curve;
    double cost = 0.0;
    const bool ran = runMethod(argv[1], FitMethod::LeastSquares, [&](FitCall& call, const MethodSettings& settings) {
        prepareMethodCall(call, settings, methodHeader(FitMethod::LeastSquares));
        checkFileSigmas(call, settings);
        ResidualOptions plain = fitResidualOptions(settings);
        plain.fitTerms = false;
        Residuals residuals(call, plain);
        std::vector<double> t, costs;
        const FittedVector vector(call, currentValues(call));
        const Values start = costWanted ? vector.valuesAt(vector.start().data()) : currentValues(call);
        if (!residuals.at(start, false, t, costs)) throw EngineStop{" No curve at these values"};
        curve = residuals.curve(1);
        for (double c : costs) cost += c;
        call.endCall();
    });
    if (!ran) {
        std::fprintf(stderr, "the call stopped: see sepdrin35.out in %s\n", argv[1]);
        return 1;
    }
    if (costWanted)
        std::printf("%.17g\n", cost);
    else
        for (double r : curve) std::printf("%.17g\n", r);
    return 0;
}
