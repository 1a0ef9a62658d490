// Memory on Linux: the kernel's estimate and the cgroup's limit, read from
// /proc and /sys.
#include "platform/Memory.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace platform {
namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The memory cgroups of this process as folders under /sys/fs/cgroup, with
// the names of their limit and usage files. Inside a container the cgroup named in /proc/self/cgroup
// may be the mount's own root, so the root is tried as well.
struct CgroupFiles {
    std::string folder;
    const char* limit;
    const char* usage;
};

std::vector<CgroupFiles> memoryCgroups()
{
    std::vector<CgroupFiles> found;
    const std::string list = readText("/proc/self/cgroup");
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = std::min(list.find('\n', at), list.size());
        const std::string line = list.substr(at, end - at);
        at = end + 1;
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            found.push_back({"/sys/fs/cgroup" + path, "memory.max", "memory.current" });
            found.push_back({"/sys/fs/cgroup", "memory.max", "memory.current" });
        } else if (controllers.find("memory") != std::string::npos) {
            found.push_back({"/sys/fs/cgroup/memory" + path, "memory.limit_in_bytes", "memory.usage_in_bytes"});
            found.push_back({"/sys/fs/cgroup/memory", "memory.limit_in_bytes", "memory.usage_in_bytes"});
        }
    }
    return found;
}

} // namespace

std::optional<std::uint64_t> availableMemory()
{
    std::optional<std::uint64_t> available = memAvailableFromMeminfo(readText("/proc/meminfo"));
    for (const CgroupFiles& g : memoryCgroups()) {
        const std::string limit = readText(g.folder + "/" + g.limit);
        if (limit.empty())
            continue;
        const auto headroom =
            cgroupHeadroom(limit, readText(g.folder + "/" + g.usage), readText(g.folder + "/memory.stat"));
        if (headroom && (!available || *headroom < *available))
            available = headroom;
    }
    return available;
}

} // namespace platform
