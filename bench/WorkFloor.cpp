/*
 * Measures two lower bounds, each in one timed pass: reading a file's bytes and filling a block of
 * memory. Optimizer barriers keep the work from being dropped, since its results are not otherwise
 * used.
 */
#include "bench/WorkFloor.h"

#include "builder/Raster.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

double readBytesOnceMs(const std::string& path)
{
    const auto start = Clock::now();
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    static unsigned char block[64 * 1024];
    std::uint64_t sum = 0;
    // Ends at end of file or on a read error; either way the time so far is returned.
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
        for (ssize_t i = 0; i < n; ++i)
            sum += block[i];
    close(fd);
    benchmark::DoNotOptimize(sum);
    return millisecondsSince(start);
}

double touchCellsOnceMs(std::int64_t cells)
{
    const auto start = Clock::now();
    // new[] without an initializer leaves the pages untouched: the one
    // write below pays for them.
    std::unique_ptr<std::uint8_t[]> band(new std::uint8_t[static_cast<std::size_t>(cells)]);
    // Makes the pointer visible to the optimizer, so that the ClobberMemory below forces the
    // memset to really happen.
    benchmark::DoNotOptimize(band.get());
    std::memset(band.get(), Raster::Band, static_cast<std::size_t>(cells));
    benchmark::ClobberMemory();
    // Freed before the clock is read, so the release is timed too.
    band.reset();
    return millisecondsSince(start);
}

} // namespace bench
