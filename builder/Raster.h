#pragma once
// The bitmap a build draws its track into and traces.
//
// One byte per cell. A cell is addressed by column x (0 at the western edge)
// and row y (0 at the northern edge, rows growing southward). Storage is
// column-major -- cell (x, y) at x * height + y -- because both the start
// search and the hole search walk the raster column by column, top down.
//
// A read outside the raster yields Outside, which is none of the three cell
// states; every test for Band or Visited therefore treats the outside like
// Background, and tracers need no border special case. read() is the checked
// read; at() is the unchecked one for loops that stay inside.
#include <cstdint>
#include <vector>

class Raster {
public:
    static constexpr int Band = 0x00;       // drawn track (black)
    static constexpr int Visited = 0x80;    // outline cell a tracer stood on (grey)
    static constexpr int Background = 0xFF; // white
    static constexpr int Outside = -1;      // what a read outside the raster yields

    // Gives the raster its size, every cell Background. Returns false, and
    // leaves the raster empty, when the size is not positive, exceeds
    // MaxCells, does not fit in the memory the machine has free
    // (fitsInMemory), or cannot be allocated.
    bool setSize(std::int64_t width, std::int64_t height);

    static constexpr std::int64_t MaxCells = std::int64_t(1) << 31;

    // Whether a raster of this many cells fits in the memory still free,
    // with room to spare for the rest of a build. The allocator cannot tell:
    // it hands out any size at once, and the fill that touches the pages
    // then swaps or gets the process killed. Rasters below CheckFrom cells
    // are taken without looking.
    static bool fitsInMemory(std::int64_t cells);
    static constexpr std::int64_t CheckFrom = std::int64_t(16) << 20;
    static constexpr std::int64_t SpareBytes = std::int64_t(32) << 20;

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool contains(std::int32_t x, std::int32_t y) const
    {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }

    int read(std::int32_t x, std::int32_t y) const { return contains(x, y) ? at(x, y) : Outside; }
    // A write outside the raster changes nothing.
    void write(std::int32_t x, std::int32_t y, int value)
    {
        if (contains(x, y))
            at(x, y) = static_cast<std::uint8_t>(value);
    }
    // Band and Visited both count as "set" in a neighbour mask.
    bool isSet(std::int32_t x, std::int32_t y) const
    {
        const int v = read(x, y);
        return v == Band || v == Visited;
    }

    // The neighbour mask of cell (x, y): one bit per neighbour that reads Band
    // or Visited -- 1 NW, 2 N, 4 NE, 8 W, 16 E, 32 SW, 64 S, 128 SE (N is the
    // row above). Neighbours outside the raster leave their bit clear.
    std::uint32_t neighbourMask(std::int32_t x, std::int32_t y) const
    {
        return (isSet(x - 1, y - 1) ? 1u : 0u) | (isSet(x, y - 1) ? 2u : 0u) | (isSet(x + 1, y - 1) ? 4u : 0u) |
               (isSet(x - 1, y) ? 8u : 0u) | (isSet(x + 1, y) ? 16u : 0u) | (isSet(x - 1, y + 1) ? 32u : 0u) |
               (isSet(x, y + 1) ? 64u : 0u) | (isSet(x + 1, y + 1) ? 128u : 0u);
    }

    std::uint8_t& at(std::int32_t x, std::int32_t y) { return cells_[index(x, y)]; }
    std::uint8_t at(std::int32_t x, std::int32_t y) const { return cells_[index(x, y)]; }
    // The cells of column x, rows 0..height-1.
    std::uint8_t* column(std::int32_t x) { return cells_.data() + index(x, 0); }
    const std::uint8_t* column(std::int32_t x) const { return cells_.data() + index(x, 0); }

    std::size_t byteSize() const { return cells_.size(); }

private:
    std::size_t index(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(y);
    }

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint8_t> cells_;
};
