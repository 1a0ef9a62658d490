// Memory on Windows: the physical memory free now. Windows commits a block
// when it is allocated, so an allocation too large fails at once; this keeps
// a raster that would fit only in the page file from being filled slowly.
#include "platform/Memory.h"

#include <windows.h>

namespace platform {

std::optional<std::uint64_t> availableMemory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return static_cast<std::uint64_t>(status.ullAvailPhys);
}

} // namespace platform
