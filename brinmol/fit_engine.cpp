#include "brinmol/fit_engine.h"

#include "platform/paths.h"
#include "platform/system.h"

#include <dlfcn.h>

namespace brinmol {

EntryPoint chooseEntryPoint(int monteCarlo, int bruteForce)
{
    if (monteCarlo == 1 && bruteForce == 1) return EntryPoint::sepdrin38;
    if (monteCarlo == 1) return EntryPoint::sepdrin36;
    if (bruteForce == 1) return EntryPoint::sepdrin37;
    return EntryPoint::sepdrin35;
}

const char* entryPointName(EntryPoint e)
{
    switch (e) {
    case EntryPoint::sepdrin35: return "sepdrin35";
    case EntryPoint::sepdrin36: return "sepdrin36";
    case EntryPoint::sepdrin37: return "sepdrin37";
    case EntryPoint::sepdrin38: return "sepdrin38";
    }
    return "sepdrin35";
}

LibraryEngine::LibraryEngine(std::string libraryPath) : path_(std::move(libraryPath)) {}

LibraryEngine::~LibraryEngine()
{
    // The engine stays loaded until the program ends, as its static data must persist.
}

std::string LibraryEngine::call(EntryPoint entry)
{
    if (!handle_) {
        std::string error;
        std::string beside = path_.empty() ? platform::joinPath(platform::executableFolder(), "libsepdrin35.so") : path_;
        if (platform::fileExists(beside)) handle_ = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_ && path_.empty()) handle_ = dlopen("libsepdrin35.so", RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* why = dlerror();
            return "File not found: sepdrin35 (" + beside + ")" + (why ? std::string("\r\n") + why : std::string());
        }
    }
    dlerror();
    void* symbol = dlsym(handle_, entryPointName(entry));
    if (!symbol) return std::string("Entry point ") + entryPointName(entry) + " not found in the sepdrin35 library";
    auto function = reinterpret_cast<void (*)()>(symbol);
    function();
    return {};
}

}  // namespace brinmol
