// The initialisation call: decimal separator, configuration file against the data version,
// local files directory, copies of the initialisation files, and the folder left current.
#include "dllinitref.h"

#include "cnf_file.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/system.h"

#include <exception>

using platform::Answer;
using platform::Buttons;

namespace {

const char CR = '\r';
const char* const kLocalFolderName = "vask-orn";
// The list of what a Linux machine needs for the suite's programs, beside the programs.
const char* const kRuntimeListFile = "runtime-packages.txt";

struct CallState {
    int version = 0;
    std::string kind;
};

void fail(int16_t& idlltest, const std::string& text, const std::string& title)
{
    platform::msgBox(text, Buttons::OK, title);
    idlltest = 1;
}

// Copies the files that source's cnf lists into target, then writes target's cnf as a local
// copy. Sets state from source's cnf. False (with its box shown) when anything fails.
bool CopyInitialisationFiles(const std::string& source, const std::string& target, const std::string& cnf,
                             int16_t averprog, CallState& state)
{
    CnfFile master;
    if (!readCnf(platform::joinPath(source, cnf), master)) {
        platform::msgBox("Config file not found", Buttons::OK, "Error");
        return false;
    }
    state.version = master.version;
    state.kind = master.kind;
    for (const std::string& item : master.files) {
        if (item.size() < 2) continue;
        std::string from = platform::joinPath(source, platform::nativePath(item));
        std::string to = platform::joinPath(target, platform::nativePath(item));
        if (!platform::copyFile(from, to)) {
            platform::msgBox("Pb with file " + from + " or " + to, Buttons::OK, "Error");
            return false;
        }
    }
    CnfFile copy;
    copy.version = averprog;
    copy.kind = "local";
    copy.files = master.files;
    std::string cnfPath = platform::joinPath(target, cnf);
    if (!writeCnf(cnfPath, copy)) {
        platform::msgBox("Cannot write " + cnfPath, Buttons::OK, "Error");
        return false;
    }
    platform::sleepOneSecond();
    return true;
}

void callSteps(int16_t& idlltest, int16_t averprog, const std::string& progname, const std::string& exepath)
{
    // 2. Decimal separator: nothing is touched when it is not ".".
    if (platform::decimalSeparator() != '.') {
        fail(idlltest,
             "The decimal separator MUST BE '.'  Please Change in the International section of the control panel",
             "ERROR");
        return;
    }

    // 3. The start folder's configuration file.
    const std::string cnf = progname + ".cnf";
    const std::string startFolder = platform::currentDirectory();
    CnfFile own;
    if (!readCnf(cnf, own)) {
        fail(idlltest, "Config file not found", "Error");
        return;
    }
    CallState state{own.version, own.kind};

    if (state.version != averprog) {
        // 4. The masters themselves do not fit this program.
        if (exepath == startFolder) {
            fail(idlltest, "Version number and data files non-compatible", "ERROR");
            return;
        }
        // 5. Offer a refresh of the start folder from the masters.
        std::string question = std::string("Version number and data files non-compatible") + CR +
                               "I copy files from " + exepath + " in " + startFolder + " ?";
        if (platform::msgBox(question, Buttons::YesNo, "ERROR") == Answer::Yes) {
            if (!CopyInitialisationFiles(exepath, startFolder, cnf, averprog, state)) {
                idlltest = 1;
                return;
            }
        }
    }

    // 6. A local copy works where it is.
    if (state.kind == "local") return;

    // 7. The home folder: username, homedrive and homepath (on Linux: the account name, no
    //    drive, $HOME).
    const std::string username = platform::userName();
    const std::string homepath = platform::getEnv("HOME");
    const bool homeUsable = !username.empty() && homepath.size() >= 2 && homepath[0] == '/';
    const std::string homeLocal = homeUsable ? platform::joinPath(homepath, kLocalFolderName) : std::string();
    std::string localFolder;
    if (homeUsable) {
        if (platform::changeDirectory(homepath) && platform::changeDirectory(homeLocal))
            localFolder = homeLocal;
        else
            platform::msgBox("Local files directory (vask-orn) not found", Buttons::OK, "WARNING");
    }

    // 8. Ask for the folder.
    if (localFolder.empty()) {
        std::string defaultAnswer = homeUsable ? homeLocal : std::string("/tmp/") + kLocalFolderName;
        std::string typed = platform::inputBox("Give the localisation of the local files :",
                                               "Local files directory not found", defaultAnswer, 500, 2000);
        if (typed.empty()) {
            fail(idlltest, "No local files", "ERROR");
            return;
        }
        localFolder = platform::nativePath(typed);
        if (!platform::changeDirectory(localFolder)) {
            std::string question = typed + " directory not found (for local files)." + CR + "I create it ?";
            if (platform::msgBox(question, Buttons::YesNo, "WARNING") != Answer::Yes) {
                fail(idlltest, "Local files directory (vask-orn) not found", "ERROR");
                return;
            }
            bool made = platform::createDirectory(localFolder);
            platform::sleepOneSecond();
            if (!made || !platform::changeDirectory(localFolder)) {
                fail(idlltest, "Cannot create or enter " + typed + " (for local files)", "ERROR");
                return;
            }
        }
        localFolder = platform::currentDirectory();
    }

    // 9. Already filled.
    if (platform::fileExists(platform::joinPath(localFolder, cnf))) return;

    // 10. Fill it from the start folder.
    std::string question = std::string("Local init files not in your local directory.") + CR + "I copy them ?";
    if (platform::msgBox(question, Buttons::YesNo, "WARNING") != Answer::Yes) {
        fail(idlltest, "Local initialisation files not found", "ERROR");
        return;
    }
    if (!CopyInitialisationFiles(startFolder, localFolder, cnf, averprog, state)) {
        idlltest = 1;
        return;
    }
    platform::msgBox(std::string("The initialisation files were copied into ") + localFolder + "." + CR +
                         "If a program of the suite does not start, a library it needs is missing: install "
                         "the packages named in " + platform::joinPath(exepath, kRuntimeListFile) +
                         " (the suite script does it).",
                     Buttons::OK, "Warning");
}

}  // namespace

void dllinitref::zembrolt(int16_t& idlltest, const int16_t& averprog, const std::string& progname,
                          const std::string& exepath)
{
    idlltest = 0;
    try {
        callSteps(idlltest, averprog, progname, exepath);
    } catch (const std::exception& e) {
        fail(idlltest, std::string("Initialisation failed: ") + e.what(), "ERROR");
    } catch (...) {
        fail(idlltest, "Initialisation failed", "ERROR");
    }
}
