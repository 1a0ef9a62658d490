// The Windows build reads and writes no shapefile (it has no GIS module), so
// no set is ever published or left half done there: a publish is refused,
// and there is nothing to repair.
#include "platform/WholeFileSet.h"

#include <cerrno>

namespace platform {

bool writeWholeSet(const std::vector<SetMember>& members, int& error, std::string& failed, const BeforeRename&)
{
    error = ENOSYS;
    failed = members.empty() ? std::string() : members.back().path;
    return false;
}

bool repairSet(const std::string&)
{
    return true;
}

} // namespace platform
