#include "platform/library_loader.h"

#include "platform/paths.h"
#include "platform/system.h"

#include <dlfcn.h>

namespace platform {

SuiteLibrary::SuiteLibrary(std::string name, std::string libraryPath)
    : name_(std::move(name)), fileName_("lib" + name_ + ".so"), libraryPath_(std::move(libraryPath))
{
}

std::string SuiteLibrary::path() const
{
    return libraryPath_.empty() ? joinPath(executableFolder(), fileName_) : libraryPath_;
}

std::string SuiteLibrary::call(const std::string& entry)
{
    // The library stays loaded until the program ends: no dlclose.
    if (!handle_) {
        std::string first = path();
        if (fileExists(first)) handle_ = dlopen(first.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_ && libraryPath_.empty()) handle_ = dlopen(fileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* why = dlerror();
            return "File not found: " + name_ + " (" + first + ")" + (why ? std::string("\r\n") + why : std::string());
        }
    }
    dlerror();
    void* symbol = dlsym(handle_, entry.c_str());
    if (!symbol) return "Entry point " + entry + " not found in the " + name_ + " library";
    auto function = reinterpret_cast<void (*)()>(symbol);
    function();
    return {};
}

}  // namespace platform
