#include "platform/Memory.h"

#include <gtest/gtest.h>

constexpr std::uint64_t MiB = 1024 * 1024;

TEST(Memory, MemAvailableIsReadInKibibytes)
{
    const char* meminfo = "MemTotal:       24683548 kB\n"
                          "MemFree:        23031436 kB\n"
                          "MemAvailable:   23934924 kB\n"
                          "Buffers:           10344 kB\n";
    EXPECT_EQ(platform::memAvailableFromMeminfo(meminfo), std::uint64_t(23934924) * 1024);
    // A kernel too old to estimate it, or no text at all: unknown.
    EXPECT_EQ(platform::memAvailableFromMeminfo("MemTotal: 100 kB\nMemFree: 50 kB\n"), std::nullopt);
    EXPECT_EQ(platform::memAvailableFromMeminfo(""), std::nullopt);
}

TEST(Memory, CgroupHeadroomCountsInactiveFileCacheBackIn)
{
    const struct {
        const char* name;
        const char* limit;
        const char* usage;
        const char* stat;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        // Version 2: 1 GiB limit, 512 MiB used of which 128 MiB is cache
        // the kernel can drop.
        {"v2", "1073741824\n", "536870912\n", "anon 402653184\nfile 134217728\ninactive_file 134217728\n",
         640 * MiB},
        {"no limit", "max\n", "536870912\n", "", std::nullopt},
        {"unreadable", "", "", "", std::nullopt},
        {"no stat", "1073741824\n", "536870912\n", "", 512 * MiB},
        {"over the limit", "1073741824\n", "1610612736\n", "", 0},
        // Version 1 counts its usage over the subtree: its total_ figure wins.
        {"v1", "1073741824\n", "536870912\n", "inactive_file 1048576\ntotal_inactive_file 134217728\n", 640 * MiB},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::cgroupHeadroom(c.limit, c.usage, c.stat), c.expected) << c.name;
}

TEST(Memory, AvailableMemoryIsKnownHere)
{
    const auto available = platform::availableMemory();
    ASSERT_TRUE(available.has_value());
    EXPECT_GT(*available, 0u);
}
