#include "platform/Memory.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace platform {
namespace {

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

} // namespace platform
