#pragma once
// How much memory a new allocation can still take on this machine.
//
// Linux overcommits: a large allocation succeeds at once and only touching
// its pages commits them, so a raster larger than the machine can hold is
// not refused by the allocator but ends in swapping or in the out-of-memory
// killer while it is being filled. A caller that is about to take a large
// block asks here first and refuses cleanly instead.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Bytes that can be taken without swapping or being killed: the kernel's
// MemAvailable estimate, lowered to the headroom of this process's memory
// cgroup when that has a limit. Empty when neither can be read.
std::optional<std::uint64_t> availableMemory();

// The pieces, on the files' text:
// MemAvailable of /proc/meminfo, in bytes.
std::optional<std::uint64_t> memAvailableFromMeminfo(std::string_view meminfo);
// A cgroup's headroom: its limit less its usage, its inactive file cache
// counted back in (the kernel drops that before it kills). Empty when the
// limit is "max" or unreadable. `stat` is the cgroup's memory.stat.
std::optional<std::uint64_t> cgroupHeadroom(std::string_view limit, std::string_view usage, std::string_view stat);

} // namespace platform
