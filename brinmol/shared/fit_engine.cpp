#include "brinmol/shared/fit_engine.h"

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

std::string LibraryEngine::findMethod(const std::string& entry)
{
    std::string why;
    void* address = library_.symbol(entry, why);
    if (!address) return why;
    method_ = reinterpret_cast<void (*)()>(address);
    std::string noProgress;
    progress_ = reinterpret_cast<int (*)(long long*, double*, long long*, long long*)>(
        library_.symbol("sepdrin35_progress", noProgress));
    return {};
}

void LibraryEngine::runMethod(const std::string&)
{
    if (method_) method_();
}

bool LibraryEngine::progress(MethodProgress& p)
{
    if (!progress_) return false;
    return progress_(&p.evaluations, &p.bestCost, &p.stepsDone, &p.stepsTotal) != 0;
}

}  // namespace brinmol
