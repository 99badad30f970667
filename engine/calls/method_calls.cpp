// The calls of the methods past the step search: a folder of a joint problem or of a series
// goes to its own call, any other is a single fit.
#include "engine/calls/method_calls.h"

#include "engine/calls/fit_call.h"
#include "engine/calls/method_end.h"
#include "engine/files/listing.h"
#include "engine/files/method_progress.h"
#include "engine/calls/evolution_call.h"
#include "engine/fitting/least_squares.h"
#include "engine/calls/sampling_call.h"
#include "engine/calls/stop_file.h"
#include "engine/joint/joint_fit.h"
#include "engine/series/series_fit.h"
#include "platform/paths.h"

#include <filesystem>

namespace sepdrin {

// Reads the settings before the call: a slip writes its line into a listing of its own and
// nothing else.
bool runMethod(const std::string& folder, FitMethod method,
               const std::function<void(FitCall&, const MethodSettings&)>& body)
{
    // A folder of several data sets fitted as one, or of a series fitted run by run.
    std::error_code error;
    if (std::filesystem::exists(platform::joinPath(folder, kJointFileName), error)) return runJoint(folder, method);
    if (std::filesystem::exists(platform::joinPath(folder, kSeriesFileName), error))
        return runSeries(folder, method, body);
    MethodSettings settings;
    try {
        settings = readMethodSettings(folder, method);
    } catch (const EngineStop& stop) {
        FitListing listing(platform::joinPath(folder, "sepdrin35.out"));
        listing.writeStop(stop.line);
        listing.close();
        return false;
    }
    ProgressReport running;
    StopFileWatch stop(folder);
    FitCall call(folder);
    const bool ran = call.guarded([&](FitCall& c) { body(c, settings); });
    // A stop file ends this call only: one made too late to stop it goes too.
    stop.remove();
    return ran;
}

bool runLeastSquares(const std::string& folder)
{
    return runMethod(folder, FitMethod::LeastSquares, leastSquaresCall);
}

bool runEvolution(const std::string& folder)
{
    return runMethod(folder, FitMethod::Evolution, evolutionCall);
}

bool runPosteriorSampling(const std::string& folder)
{
    // The call's own folder: a series' run is a call in its run folder, not in the series folder.
    return runMethod(folder, FitMethod::Sampler,
                     [](FitCall& call, const MethodSettings& m) { posteriorSamplingCall(call, m, call.folder()); });
}

}  // namespace sepdrin
