#include "builder/Raster.h"

#include <new>
#include <stdexcept>

bool Raster::setSize(std::int64_t width, std::int64_t height)
{
    cells_.clear();
    cells_.shrink_to_fit();
    width_ = height_ = 0;
    if (width <= 0 || height <= 0 || width > MaxCells || height > MaxCells || width * height > MaxCells)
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
