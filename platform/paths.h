// Paths as the suite's files and boxes write them: "\" and "/" both separate folders, and a
// drive prefix "X:" names the folder of SUITE_DRIVE_X, or the user's home when that is unset.
#pragma once

#include <string>

namespace platform {

// The Linux path of a path in Windows or Linux form ("c:\data\tv9999.99" -> ~/data/tv9999.99).
std::string nativePath(const std::string& path);

// The folder a drive letter stands for.
std::string driveFolder(char letter);

// a + separator + b, with no doubled separator.
std::string joinPath(const std::string& a, const std::string& b);

// The folder of the running executable.
std::string executableFolder();

}  // namespace platform
