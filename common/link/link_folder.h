// Where the servers of the plot link listen: one socket per service in a folder that only the
// user can enter ($XDG_RUNTIME_DIR/suite-link, else /tmp/suite-link-<uid>).
#pragma once

#include <string>

namespace plotlink {

// The link folder for this user (not created).
std::string linkFolder();

// A service name is letters, digits, "_" and "-" (at most 64); any other name names no server.
bool isServiceName(const std::string& service);

// The socket path of a service; service names are compared without regard to case.
// Empty for a name that is not a service name.
std::string socketPath(const std::string& service);

// Makes sure the link folder exists as a real folder of this user with mode 0700: creates it
// when missing, then checks it. On failure, `why` says what is wrong and nothing is changed.
bool prepareLinkFolder(std::string& why);

// Checks the existing link folder without creating it (a client only connects into a folder
// that is the user's own).
bool linkFolderIsSafe(std::string& why);

}  // namespace plotlink
