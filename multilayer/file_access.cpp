// File names of the run as paths.
#include "file_access.h"

#include "platform/paths.h"

namespace vostane {

std::string pathInFolder(const std::string& folder, const std::string& name)
{
    std::string path = platform::nativePath(name);
    if (!path.empty() && path[0] == '/') return path;
    return platform::joinPath(folder, path);
}

}  // namespace vostane
