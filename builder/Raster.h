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
//
// Only what the band touches costs anything. The cells hold ink, not colour
// -- Background (white) is 0 -- and come from the operating system as zero
// pages, so a new raster is all Background without being filled, and a page
// is given memory only when it is first touched. Alongside, the raster keeps
// one bit per block of BlockBytes cells (a page) that says whether anything
// but Background was ever written there. read() and the column searches
// skip blocks never written without touching them: a band that crosses a
// large raster thinly costs time and memory in proportion to the band, not
// to the raster's bounding box. Whoever writes ink through at() or column()
// marks it with markWritten(); write() marks by itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class Raster {
public:
    static constexpr int Background = 0x00; // white
    static constexpr int Visited = 0x80;    // outline cell a tracer stood on (grey)
    static constexpr int Band = 0xFF;       // drawn track (black)
    static constexpr int Outside = -1;      // what a read outside the raster yields

    Raster() = default;
    ~Raster();
    Raster(Raster&& other) noexcept;
    Raster& operator=(Raster&& other) noexcept;
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    // Gives the raster its size, every cell Background. Returns false, and
    // leaves the raster empty, when the size is not positive, exceeds
    // MaxCells, does not fit in the memory the machine has free
    // (fitsInMemory), or cannot be allocated.
    bool setSize(std::int64_t width, std::int64_t height);

    static constexpr std::int64_t MaxCells = std::int64_t(1) << 31;

    // Whether a raster of this many cells fits in the memory still free,
    // with room to spare for the rest of a build. The allocator cannot tell:
    // it hands out any size at once and gives pages memory only as they are
    // touched, so a band that covers more than the machine holds would swap
    // or get the process killed half-way. The whole raster must fit, since
    // a band may cover all of it. Rasters below CheckFrom cells are taken
    // without looking.
    static bool fitsInMemory(std::int64_t cells);
    static constexpr std::int64_t CheckFrom = std::int64_t(16) << 20;
    static constexpr std::int64_t SpareBytes = std::int64_t(32) << 20;

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool contains(std::int32_t x, std::int32_t y) const
    {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }

    // A cell in a block never written reads Background without being touched.
    int read(std::int32_t x, std::int32_t y) const
    {
        if (!contains(x, y))
            return Outside;
        const std::size_t i = index(x, y);
        return blockWritten(i / BlockBytes) ? cells_[i] : Background;
    }
    // A write outside the raster changes nothing.
    void write(std::int32_t x, std::int32_t y, int value)
    {
        if (!contains(x, y))
            return;
        const std::size_t i = index(x, y);
        cells_[i] = static_cast<std::uint8_t>(value);
        if (value != Background)
            markBlock(i / BlockBytes);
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

    // Unchecked access. Ink written here must be marked with markWritten().
    std::uint8_t& at(std::int32_t x, std::int32_t y) { return cells_[index(x, y)]; }
    std::uint8_t at(std::int32_t x, std::int32_t y) const { return cells_[index(x, y)]; }
    // The cells of column x, rows 0..height-1. Ink written here must be
    // marked with markWritten().
    std::uint8_t* column(std::int32_t x) { return cells_ + index(x, 0); }
    const std::uint8_t* column(std::int32_t x) const { return cells_ + index(x, 0); }

    std::size_t byteSize() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_); }

    // ---- written blocks ----
    static constexpr std::size_t BlockBytes = 4096;

    // Marks rows firstRow..lastRow of column x as written.
    void markWritten(std::int32_t x, std::int32_t firstRow, std::int32_t lastRow)
    {
        if (firstRow > lastRow)
            return;
        const std::size_t last = index(x, lastRow) / BlockBytes;
        for (std::size_t block = index(x, firstRow) / BlockBytes; block <= last; ++block)
            markBlock(block);
    }

    // The first row in fromRow..toRow of column x whose cell holds `value`
    // (anything but Background), or -1. Blocks never written are skipped
    // unread.
    std::int32_t findInColumn(std::int32_t x, std::int32_t fromRow, std::int32_t toRow, int value) const;

    // Calls visit(firstRow, lastRow) for each run of rows of column x that
    // lies in written blocks, top down; every other row is Background.
    template <class Visit>
    void forWrittenRows(std::int32_t x, Visit&& visit) const
    {
        const std::size_t start = index(x, 0), end = start + static_cast<std::size_t>(height_);
        std::size_t runStart = end; // none open
        for (std::size_t at = start; at < end;) {
            const std::size_t block = at / BlockBytes;
            const std::size_t blockEnd = std::min(end, (block + 1) * BlockBytes);
            if (blockWritten(block)) {
                if (runStart == end)
                    runStart = at;
            } else if (runStart != end) {
                visit(static_cast<std::int32_t>(runStart - start), static_cast<std::int32_t>(at - start - 1));
                runStart = end;
            }
            at = blockEnd;
        }
        if (runStart != end)
            visit(static_cast<std::int32_t>(runStart - start), static_cast<std::int32_t>(end - start - 1));
    }

private:
    std::size_t index(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(y);
    }
    bool blockWritten(std::size_t block) const { return (written_[block / 64] >> (block % 64)) & 1u; }
    void markBlock(std::size_t block) { written_[block / 64] |= std::uint64_t(1) << (block % 64); }
    void release();

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::uint8_t* cells_ = nullptr; // mapped zero pages, mappedBytes_ long
    std::size_t mappedBytes_ = 0;
    std::vector<std::uint64_t> written_; // one bit per block of BlockBytes cells
};
