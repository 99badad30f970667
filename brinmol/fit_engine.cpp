#include "brinmol/fit_engine.h"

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

LibraryEngine::LibraryEngine(std::string libraryPath) : library_("sepdrin35", std::move(libraryPath)) {}

std::string LibraryEngine::call(EntryPoint entry)
{
    return library_.call(entryPointName(entry));
}

}  // namespace brinmol
