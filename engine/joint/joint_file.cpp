// The names and units of the values a joint file names.
#include "engine/joint/joint_file.h"

#include "engine/files/model_additions.h"

#include <algorithm>

namespace sepdrin {

std::string fittedValueName(const FittedParameter& p)
{
    return valueName(p);
}

// Thickness and roughness share "length", and Nb1 and Nb2 share "Nb", so either pair may sit in
// one link group; every other kind is its own unit, named as the uncertainty file names it.
std::string fittedValueUnit(const FittedParameter& p)
{
    switch (p.kind) {
    case ParameterKind::Thickness:
    case ParameterKind::Roughness: return "length";
    case ParameterKind::Nb1:
    case ParameterKind::Nb2: return "Nb";
    default: return parameterName(p.kind);
    }
}

// The resolution, the coef and both backgrounds come first, then four names for each line counted
// from 1; two lines give 4 + 8 = 12 names.
std::vector<std::string> possibleValueNames(std::size_t lines)
{
    std::vector<std::string> names{"resolution", "coef", "background_1", "background_2"};
    for (std::size_t i = 1; i <= lines; ++i)
        for (const char* kind : {"thickness_", "roughness_", "Nb1_", "Nb2_"}) names.push_back(kind + std::to_string(i));
    return names;
}

}  // namespace sepdrin
