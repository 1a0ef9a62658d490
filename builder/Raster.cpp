#include "builder/Raster.h"

#include "platform/Memory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

Raster::~Raster() { release(); }

Raster::Raster(Raster&& other) noexcept
    : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
      cells_(std::exchange(other.cells_, nullptr)), mappedBytes_(std::exchange(other.mappedBytes_, 0)),
      written_(std::move(other.written_))
{
}

Raster& Raster::operator=(Raster&& other) noexcept
{
    if (this != &other) {
        release();
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        cells_ = std::exchange(other.cells_, nullptr);
        mappedBytes_ = std::exchange(other.mappedBytes_, 0);
        written_ = std::move(other.written_);
    }
    return *this;
}

void Raster::release()
{
    if (cells_)
        munmap(cells_, mappedBytes_);
    cells_ = nullptr;
    mappedBytes_ = 0;
    width_ = height_ = 0;
    written_.clear();
    written_.shrink_to_fit();
}

bool Raster::setSize(std::int64_t width, std::int64_t height)
{
    release();
    if (width <= 0 || height <= 0 || width > MaxCells || height > MaxCells || width * height > MaxCells)
        return false;
    if (!fitsInMemory(width * height))
        return false;
    // Straight from the operating system: page-aligned, so that a block is a
    // page, and zero, which is Background. Nothing is filled.
    const auto bytes = static_cast<std::size_t>(width * height);
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return false;
    try {
        written_.assign((bytes + BlockBytes * 64 - 1) / (BlockBytes * 64), 0);
    } catch (const std::bad_alloc&) {
        munmap(mapped, bytes);
        return false;
    }
    cells_ = static_cast<std::uint8_t*>(mapped);
    mappedBytes_ = bytes;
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

std::int32_t Raster::findInColumn(std::int32_t x, std::int32_t fromRow, std::int32_t toRow, int value) const
{
    fromRow = std::max(fromRow, 0);
    toRow = std::min(toRow, height_ - 1);
    if (x < 0 || x >= width_ || fromRow > toRow)
        return -1;
    const std::uint8_t* column = this->column(x);
    const std::size_t end = index(x, toRow) + 1;
    for (std::size_t at = index(x, fromRow); at < end;) {
        const std::size_t block = at / BlockBytes;
        const std::size_t blockEnd = std::min(end, (block + 1) * BlockBytes);
        if (blockWritten(block)) {
            const void* hit = std::memchr(cells_ + at, value, blockEnd - at);
            if (hit)
                return static_cast<std::int32_t>(static_cast<const std::uint8_t*>(hit) - column);
        }
        at = blockEnd;
    }
    return -1;
}
