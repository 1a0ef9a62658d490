/*
 * Finds a module beside the running executable through the /proc/self/exe link, maps it and
 * returns its entry's address, with failures left as text in the caller's string.
 */
#include "platform/Module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace platform {

std::string besideExecutable(const std::string& fileName)
{
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed)
        return fileName;
    return (self.parent_path() / fileName).string();
}

void* moduleEntry(const std::string& modulePath, const char* entry, const std::string& what, std::string& error)
{
    // RTLD_NOW resolves the module's functions here, so one that is missing fails the load with a
    // message instead of ending the process at its first call.
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        error = "the " + what + " module cannot be loaded: " + dlerror();
        return nullptr;
    }
    void* function = dlsym(module, entry);
    if (!function)
        error = "the " + what + " module " + modulePath + " has no entry point " + entry;
    return function;
}

} // namespace platform
