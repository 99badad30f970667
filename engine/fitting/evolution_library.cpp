// The evolution's library, loaded on the evolution's first call and kept loaded: looked for in
// the process (a program linked with it), then beside the engine library, then beside the program
// and along the loader's search path.
#include "engine/fitting/island_evolution.h"

#include "platform/library_loader.h"
#include "platform/paths.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace sepdrin {

namespace {

// The folder of the file that holds this code: the engine library, or a program linked with the
// engine.
std::string engineFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&islandSearch), &info) == 0 || !info.dli_fname) return {};
    return std::filesystem::path(info.dli_fname).parent_path().string();
}

}  // namespace

IslandSearchFunction islandSearch(std::string& why)
{
    static std::mutex mutex;
    static IslandSearchFunction found = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (found) return found;
    if (void* linked = dlsym(RTLD_DEFAULT, kIslandSearchSymbol)) return found = reinterpret_cast<IslandSearchFunction>(linked);
    const std::string fileName = std::string("lib") + kEvolutionLibraryName + ".so";
    static platform::SuiteLibrary beside(kEvolutionLibraryName, platform::joinPath(engineFolder(), fileName));
    static platform::SuiteLibrary besideProgram(kEvolutionLibraryName);
    std::string first;
    void* address = beside.symbol(kIslandSearchSymbol, first);
    if (!address) address = besideProgram.symbol(kIslandSearchSymbol, why);
    if (!address) return nullptr;
    why.clear();
    return found = reinterpret_cast<IslandSearchFunction>(address);
}

}  // namespace sepdrin
