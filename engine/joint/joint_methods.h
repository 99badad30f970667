// The methods past the step search on the one joint residual vector, and the end of a joint call.
#pragma once

#include "engine/calls/fit_call.h"
#include "engine/files/listing.h"
#include "engine/files/method_settings.h"
#include "engine/fitting/evolution.h"
#include "engine/joint/joint_problem.h"

#include <memory>
#include <string>
#include <vector>

namespace sepdrin {

// The calls of a joint call's members, in member order: each writes its member's listing and, at
// the end, the files of a single fit into the member's folder.
using MemberCalls = std::vector<std::unique_ptr<FitCall>>;

// Its cost Σ w·cost of the members, with the fit's terms; its evaluations of the joint vector.
struct JointLeastSquares : LeastSquaresEnd {
    std::vector<double> values;  // every joint value
};

// The least squares from `start` (every joint value) within the joint bounds; the stop file of
// the calling thread's call ends it with the best values met.
JointLeastSquares jointLeastSquares(JointProblem& problem, const MethodSettings& settings,
                                    const std::vector<double>& start, long long maxEvaluations);

struct JointEvolution : EvolutionEnd {
    std::vector<double> values;
};

// The island search within the joint bounds as a search needs them (every one finite).
JointEvolution jointEvolution(JointProblem& problem, const MethodSettings& settings);

// The standard uncertainties and correlations of the free joint values, from the Jacobian of the
// joint residual vector by central differences (plain cost), s² by the rule of every fit
// (reducedCostOfPoints).
struct JointUncertainties {
    std::vector<std::size_t> free;  // the joint values, by index
    std::vector<double> sigma;
    std::vector<bool> determined;
    std::vector<double> correlation;  // free × free
    int points = 0;
    double cost = 0.0, reducedCost = 0.0;
};
JointUncertainties jointUncertainties(JointProblem& problem, const ResidualOptions& plain, const std::vector<double>& best);
// s² of the joint problem at `values` (every joint value) on the residuals of `plain`, by
// reducedCostOfPoints: each member's points counted w times, its priors' terms left out.
double jointReducedCost(JointProblem& problem, const ResidualOptions& plain, const std::vector<double>& values);

// The joint "sepdrin35.ou3": as a single fit's, its names "<member>.<name>" (or the joint file's
// own), the line column 0.
std::string jointUncertaintyFileText(const JointProblem& problem, const JointUncertainties& u,
                                     const std::vector<double>& best);

// The file `name` of the joint folder replaced by `text`; the call stops where it cannot be.
void writeJointFile(const JointProblem& problem, const std::string& name, const std::string& text);

// The end of a joint call at `best`: in each member the files of a single fit (σ and correlations
// from the joint covariance), then the joint listing's lines, "sepdrin35.ou3" and the status.
void finishJoint(JointProblem& problem, MemberCalls& calls, const MethodSettings& settings, FitListing& listing,
                 const std::vector<double>& best, long long counter, const std::vector<std::string>& summary);

// The posterior sampling of the joint values: chain and summary in the joint folder.
void jointSampling(JointProblem& problem, MemberCalls& calls, const MethodSettings& settings, FitListing& listing);

// The call, the joint problem read (each member's data then read through it, as `calls` write).
void jointCall(JointProblem& problem, MemberCalls& calls, const MethodSettings& settings, FitMethod method,
               FitListing& listing);

}  // namespace sepdrin
