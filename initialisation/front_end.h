// The start of every window program: the initialisation call as the start form's load
// handler makes it, and the working folder it leaves.
#pragma once

#include <cstdint>
#include <string>

namespace lomvard {

struct FrontEndStart {
    bool proceed = false;       // status 0: go on; status 1: end the program, no message of its own
    std::string workingFolder;  // the current directory the call left, when proceeding
};

// Makes the install folder current unless the current folder holds progname.cnf (the
// shortcut's "start in"), then calls dllinitref::zembrolt(0, dataVersion, progname,
// installFolder). installFolder empty: the folder of the running executable.
FrontEndStart startFrontEnd(const std::string& progname, int16_t dataVersion,
                            const std::string& installFolder = {});

// The window caption after a successful call: title + " PV" + programVersion + " DV" + dataVersion,
// e.g. frontEndCaption("Fit Ref", 4, 4) == "Fit Ref PV4 DV4".
std::string frontEndCaption(const std::string& title, int programVersion, int dataVersion);

}  // namespace lomvard
