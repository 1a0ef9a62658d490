#include "platform/Memory.h"

#include <algorithm>
#include <charconv>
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

std::optional<std::uint64_t> number(std::string_view text)
{
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// The value of the line "key value" (or "key: value") of a key-value text.
std::optional<std::uint64_t> field(std::string_view text, std::string_view key)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            (line[key.size()] == ' ' || line[key.size()] == ':'))
            return number(line.substr(key.size() + 1));
        at = end + 1;
    }
    return std::nullopt;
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

std::optional<std::uint64_t> memAvailableFromMeminfo(std::string_view meminfo)
{
    const auto kib = field(meminfo, "MemAvailable");
    if (!kib)
        return std::nullopt;
    return *kib * 1024;
}

std::optional<std::uint64_t> cgroupHeadroom(std::string_view limit, std::string_view usage, std::string_view stat)
{
    const auto max = number(limit);
    const auto used = number(usage);
    if (!max || !used)
        return std::nullopt;
    // Version 1 counts its usage over the cgroup's whole subtree, as its
    // total_ figure does; version 2 has only the one figure.
    const std::uint64_t inactive = field(stat, "total_inactive_file").value_or(field(stat, "inactive_file").value_or(0));
    const std::uint64_t working = *used > inactive ? *used - inactive : 0;
    return *max > working ? *max - working : 0;
}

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
