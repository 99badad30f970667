#include "brinmol/files/method_settings_file.h"

namespace brinmol {

const std::vector<std::string>& methodCaptions()
{
    static const std::vector<std::string> captions{"Step search", "Least squares", "Differential evolution",
                                                   "Posterior sampling"};
    return captions;
}

std::string methodEntryPoint(FitMethod method)
{
    switch (method) {
    case FitMethod::StepSearch: return {};
    case FitMethod::LeastSquares: return "sepdrin39";
    case FitMethod::DifferentialEvolution: return "sepdrin40";
    case FitMethod::PosteriorSampling: return "sepdrin41";
    }
    return {};
}

}  // namespace brinmol
