// The front end's side of the initialisation call.
#include "front_end.h"

#include "dllinitref.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace lomvard {

FrontEndStart startFrontEnd(const std::string& progname, int16_t dataVersion, const std::string& installFolder)
{
    std::string exepath = installFolder.empty() ? platform::executableFolder() : installFolder;
    if (!platform::fileExists(progname + ".cnf")) platform::changeDirectory(exepath);

    dllinitref initref;
    int16_t idlltest = 0;
    int16_t averprog = dataVersion;
    std::string name = progname;
    initref.zembrolt(idlltest, averprog, name, exepath);

    FrontEndStart result;
    result.proceed = idlltest == 0;
    if (result.proceed) result.workingFolder = platform::currentDirectory();
    return result;
}

std::string frontEndCaption(const std::string& title, int programVersion, int dataVersion)
{
    return title + " PV" + std::to_string(programVersion) + " DV" + std::to_string(dataVersion);
}

}  // namespace lomvard
