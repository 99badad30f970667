// File names given inside the run's files, as paths.
#pragma once

#include <string>

namespace vostane {

// A name in Windows or Linux form as a path; a relative name lies in `folder`.
std::string pathInFolder(const std::string& folder, const std::string& name);

}  // namespace vostane
