// Reading "sepdrin35.jnt" of a joint folder, its members' folders checked.
#include "engine/joint/joint_file.h"

#include "common/file_io.h"
#include "engine/files/key_value_lines.h"
#include "engine/files/model_additions.h"
#include "engine/joint/joint_fit.h"
#include "engine/model/engine_data.h"
#include "platform/paths.h"

#include <algorithm>
#include <filesystem>

namespace sepdrin {

namespace {

[[noreturn]] void slip(int line, const std::string& text)
{
    throw EngineStop{jointSlip(line, text)};
}

bool isFolder(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(platform::nativePath(path), error);
}

bool isFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(platform::nativePath(path), error);
}

// Two paths of one folder, whatever their texts ("d2o", "./d2o", a link to it).
bool sameFolder(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(platform::nativePath(a), platform::nativePath(b), error);
}

}  // namespace

std::string fittedValueName(const FittedParameter& p)
{
    return valueName(p);
}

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

std::vector<std::string> possibleValueNames(std::size_t lines)
{
    std::vector<std::string> names{"resolution", "coef", "background_1", "background_2"};
    for (std::size_t i = 1; i <= lines; ++i)
        for (const char* kind : {"thickness_", "roughness_", "Nb1_", "Nb2_"}) names.push_back(kind + std::to_string(i));
    return names;
}

JointFile readJointFile(const std::string& folder)
{
    std::string bytes;
    if (!common::readWholeFile(platform::joinPath(folder, kJointFileName), bytes))
        throw EngineStop{std::string(" Cannot read file : ") + kJointFileName};
    return readJointFileText(bytes, folder, [](const JointFile& file, const JointFile::Member& member) {
        const int line = member.line;
        const std::string& name = member.name;
        if (!isFolder(member.folder)) slip(line, "member " + name + ": no such folder");
        if (isFile(platform::joinPath(member.folder, kJointFileName)))
            slip(line, "member " + name + " is itself a joint folder (" + kJointFileName + ")");
        // One folder under two names would count its data twice.
        for (const JointFile::Member& earlier : file.members)
            if (sameFolder(earlier.folder, member.folder))
                slip(line, "member " + name + " is the folder of member " + earlier.name + " (line " +
                               std::to_string(earlier.line) + ")");
    });
}

}  // namespace sepdrin
