// System services of the Windows platform that the suite uses: environment, current
// directory, folders and files, the one-second wait, the regional decimal separator.
#pragma once

#include <string>

namespace platform {

// The value of an environment variable, empty when unset.
std::string getEnv(const std::string& name);

// The user's account name: $USER when it is set and not empty, otherwise the name the
// password database gives the process's user (a service, a container, "env -i"); empty when
// neither says.
std::string userName();

// The process's current directory, and changing it (false when the change fails).
std::string currentDirectory();
bool changeDirectory(const std::string& path);

bool createDirectory(const std::string& path);
bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
// Copies source to target, replacing a file of that name; false when it fails.
bool copyFile(const std::string& source, const std::string& target);

// The one-second wait; tests switch it off.
void sleepOneSecond();
void setSleepSkipped(bool skipped);

// The decimal separator of the user's regional settings: the decimal point of the locale
// that the environment names for numbers (LC_ALL, then LC_NUMERIC, then LANG).
char decimalSeparator();

}  // namespace platform
