#include "builder/Raster.h"

#include "platform/Memory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <cstdint>
#include <cstdlib>
#include <utility>

Raster::~Raster() { release(); }

Raster::Raster(Raster&& other) noexcept { *this = std::move(other); }

Raster& Raster::operator=(Raster&& other) noexcept
{
    if (this != &other) {
        release();
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        tilesDown_ = std::exchange(other.tilesDown_, 0);
        colShift_ = other.colShift_;
        rowShift_ = other.rowShift_;
        colMask_ = other.colMask_;
        rowMask_ = other.rowMask_;
        cells_ = std::exchange(other.cells_, nullptr);
        block_ = std::exchange(other.block_, nullptr);
        written_ = std::move(other.written_);
    }
    return *this;
}

void Raster::release()
{
    std::free(block_);
    block_ = nullptr;
    cells_ = nullptr;
    width_ = height_ = tilesDown_ = 0;
    written_.clear();
    written_.shrink_to_fit();
}

namespace {

// The bytes of whole tiles 2^a columns wide and 2^(12 - a) rows high that
// cover width x height cells.
std::int64_t tiledBytes(std::int64_t width, std::int64_t height, int a)
{
    const int b = Raster::TileBytesShift - a;
    const std::int64_t across = (width + (std::int64_t(1) << a) - 1) >> a;
    const std::int64_t down = (height + (std::int64_t(1) << b) - 1) >> b;
    return across * down * static_cast<std::int64_t>(Raster::TileBytes);
}

} // namespace

int Raster::tileColumnShift(std::int64_t width, std::int64_t height)
{
    // Square tiles unless their rim beyond the raster's edge would cost more
    // than an eighth of the raster (and a MiB): then the shape that wastes
    // least, the nearest to square among equals.
    constexpr int Square = TileBytesShift / 2;
    const std::int64_t cells = width * height;
    if (tiledBytes(width, height, Square) <= cells + cells / 8 + (std::int64_t(1) << 20))
        return Square;
    int best = Square;
    for (int distance = 1; distance <= Square; ++distance)
        for (int a : {Square - distance, Square + distance})
            if (tiledBytes(width, height, a) < tiledBytes(width, height, best))
                best = a;
    return best;
}

std::int64_t Raster::bytesFor(std::int64_t width, std::int64_t height)
{
    return tiledBytes(width, height, tileColumnShift(width, height));
}

bool Raster::sizeFits(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0 || width > MaxCells || height > MaxCells || width * height > MaxCells)
        return false;
    return fitsInMemory(bytesFor(width, height));
}

bool Raster::setSize(std::int64_t width, std::int64_t height)
{
    release();
    if (!sizeFits(width, height))
        return false;
    const int colShift = tileColumnShift(width, height);
    const std::int64_t bytes = tiledBytes(width, height, colShift);
    // calloc, one tile more than needed, and the cells from the first page
    // boundary in it, so that a tile is a page. calloc knows whether the
    // memory is fresh from the operating system (zero pages, which is
    // Background, given memory only when touched -- every raster beyond the
    // allocator's recycling size, 32 MiB) or recycled from an earlier build
    // in this process (cleared, but no page to fault in). Nothing is filled.
    // The cells end at least one byte before the block does (calloc's
    // alignment is finer than a page): the neighbour mask's four-byte load
    // on the last row but one of the last column reads that byte, unused.
    const auto size = static_cast<std::size_t>(bytes);
    void* block = std::calloc(size + TileBytes, 1);
    if (!block)
        return false;
    const auto tilesTotal = size / TileBytes;
    try {
        written_.assign((tilesTotal + 63) / 64, 0);
    } catch (const std::bad_alloc&) {
        std::free(block);
        return false;
    }
    block_ = block;
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    cells_ = reinterpret_cast<std::uint8_t*>((address + TileBytes - 1) & ~std::uintptr_t(TileBytes - 1));
    width_ = static_cast<std::int32_t>(width);
    height_ = static_cast<std::int32_t>(height);
    colShift_ = colShift;
    rowShift_ = TileBytesShift - colShift_;
    colMask_ = (std::int32_t(1) << colShift_) - 1;
    rowMask_ = (std::int32_t(1) << rowShift_) - 1;
    tilesDown_ = static_cast<std::int32_t>((height + rowMask_) >> rowShift_);
    return true;
}

bool Raster::fitsInMemory(std::int64_t bytes)
{
    if (bytes < CheckFrom)
        return true;
    // Unknown means the allocator decides, as before.
    const auto available = platform::availableMemory();
    return !available || static_cast<std::uint64_t>(bytes + SpareBytes) <= *available;
}

void Raster::fillColumnAcrossTiles(std::int32_t x, std::int32_t firstRow, std::int32_t lastRow, int value)
{
    // One run of rows per tile the column crosses.
    for (std::int32_t y = firstRow; y <= lastRow;) {
        const std::int32_t runEnd = std::min(lastRow, y | rowMask_);
        const std::size_t i = index(x, y);
        fillBytes(cells_ + i, static_cast<std::size_t>(runEnd - y + 1), value);
        if (value != Background)
            markTile(i / TileBytes);
        y = runEnd + 1;
    }
}

std::int32_t Raster::findInColumn(std::int32_t x, std::int32_t fromRow, std::int32_t toRow, int value) const
{
    fromRow = std::max(fromRow, 0);
    toRow = std::min(toRow, height_ - 1);
    if (x < 0 || x >= width_ || fromRow > toRow)
        return -1;
    const std::size_t top = index(x, 0) / TileBytes;
    const std::size_t end = top + static_cast<std::size_t>(toRow >> rowShift_) + 1;
    for (std::size_t tile = nextWrittenTile(top + static_cast<std::size_t>(fromRow >> rowShift_), end); tile < end;
         tile = nextWrittenTile(tile + 1, end)) {
        const auto tileTop = static_cast<std::int32_t>(tile - top) << rowShift_;
        const std::int32_t first = std::max(fromRow, tileTop), last = std::min(toRow, tileTop | rowMask_);
        const std::uint8_t* run = cells_ + index(x, first);
        if (const void* hit = std::memchr(run, value, static_cast<std::size_t>(last - first + 1)))
            return first + static_cast<std::int32_t>(static_cast<const std::uint8_t*>(hit) - run);
    }
    return -1;
}
