#include "platform/Module.h"

#include "platform/Paths.h"
#include "platform/WindowsText.h"

#include <windows.h>

namespace platform {

std::string besideExecutable(const std::string& fileName)
{
    return executableFolder() + fileName;
}

void* moduleEntry(const std::string& modulePath, const char* entry, const std::string& what, std::string& error)
{
    // The libraries a module needs are found beside the executable, where
    // the module is installed too.
    const HMODULE module = ::LoadLibraryW(windows::widen(modulePath).c_str());
    if (!module) {
        error = "the " + what + " module cannot be loaded: " + modulePath + ": Windows error " +
                std::to_string(::GetLastError());
        return nullptr;
    }
    void* function = reinterpret_cast<void*>(::GetProcAddress(module, entry));
    if (!function)
        error = "the " + what + " module " + modulePath + " has no entry point " + entry;
    return function;
}

} // namespace platform
