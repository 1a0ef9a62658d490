#include "builder/Raster.h"

#include "platform/Memory.h"

#include <new>
#include <stdexcept>

bool Raster::setSize(std::int64_t width, std::int64_t height)
{
    cells_.clear();
    cells_.shrink_to_fit();
    width_ = height_ = 0;
    if (width <= 0 || height <= 0 || width > MaxCells || height > MaxCells || width * height > MaxCells)
        return false;
    if (!fitsInMemory(width * height))
        return false;
    try {
        cells_.assign(static_cast<std::size_t>(width * height), static_cast<std::uint8_t>(Background));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    width_ = static_cast<std::int32_t>(width);
    height_ = static_cast<std::int32_t>(height);
    return true;
}

bool Raster::fitsInMemory(std::int64_t cells)
{
    if (cells < CheckFrom)
        return true;
    // One byte per cell. Unknown means the allocator decides, as before.
    const auto available = platform::availableMemory();
    return !available || static_cast<std::uint64_t>(cells + SpareBytes) <= *available;
}
