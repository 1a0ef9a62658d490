#pragma once
// The bitmap a build draws its track into and traces.
//
// One byte per cell. A cell is addressed by column x (0 at the western edge)
// and row y (0 at the northern edge, rows growing southward).
//
// A read outside the raster yields Outside, which is none of the three cell
// states; every test for Band or Visited therefore treats the outside like
// Background, and tracers need no border special case. read() is the checked
// read; at() is the unchecked one for loops that stay inside.
//
// Only what the band touches costs anything:
// - The cells hold ink, not colour: Background (white) is 0. A large raster
//   comes from the operating system as zero pages, so it is all Background
//   without being filled, and a page is given memory only when first touched.
// - Storage is in tiles of one page each, 64 x 64 cells, so that a band
//   crossing the raster in any direction touches pages in proportion to its
//   area. (Whole columns in a row would give every column the band crosses
//   a page of its own for a few cells of band.) Tiles follow each other
//   column-major, top down and then westward to eastward, and inside a tile
//   cells are column-major too: a column is read top down in runs of a
//   tile's height.
// - A raster narrower or lower than a few tiles would waste most of its
//   square tiles' rim (21 columns in tiles 64 wide: three times the bytes a
//   band filling it needs). Such a raster gets tiles of another shape, still
//   a page: as few columns as it has (down to one column of 4096 rows), or
//   as few rows.
// - One bit per tile says whether anything but Background was ever written
//   there. read() and the column searches skip tiles never written without
//   touching them. Whoever writes ink through at() marks it with
//   markWritten(); write() and fillColumn() mark by themselves.
// The searches go column by column, top down: the outer walk's start search
// (findInColumn), and the gap closing and the hole search, which read a
// column 64 rows at a time as bit masks (inkBits, cellBits, nextWrittenRow).
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class Raster {
public:
    static constexpr int Background = 0x00; // white
    static constexpr int Visited = 0x80;    // outline cell a tracer stood on (grey)
    static constexpr int Band = 0xFF;       // drawn track (black)
    static constexpr int Outside = -1;      // what a read outside the raster yields
    // A cell holds one of the three states; Band and Visited alone carry the
    // ink bit, which the neighbour mask reads.
    static constexpr int InkBit = 0x80;
    static_assert((Band & InkBit) != 0 && (Visited & InkBit) != 0 && (Background & InkBit) == 0);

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
    // Whether setSize takes this size: positive, within MaxCells and in the
    // memory free now (the allocation itself may still fail).
    static bool sizeFits(std::int64_t width, std::int64_t height);

    // Whether a raster of this many bytes (whole tiles) fits in the memory
    // still free, with room to spare for the rest of a build. The allocator
    // cannot tell: it hands out any size at once and gives pages memory only
    // as they are touched, so a band that covers more than the machine holds
    // would swap or get the process killed half-way. The whole raster must
    // fit, since a band may cover all of it. Rasters below CheckFrom bytes
    // are taken without looking.
    static bool fitsInMemory(std::int64_t bytes);
    static constexpr std::int64_t CheckFrom = std::int64_t(16) << 20;
    static constexpr std::int64_t SpareBytes = std::int64_t(32) << 20;
    // The bytes a raster of this size takes: its tiles.
    static std::int64_t bytesFor(std::int64_t width, std::int64_t height);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool contains(std::int32_t x, std::int32_t y) const
    {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }

    // A cell in a tile never written reads Background without being touched.
    int read(std::int32_t x, std::int32_t y) const
    {
        if (!contains(x, y))
            return Outside;
        const std::size_t i = index(x, y);
        return tileWritten(i / TileBytes) ? cells_[i] : Background;
    }
    // A write outside the raster changes nothing.
    void write(std::int32_t x, std::int32_t y, int value)
    {
        if (!contains(x, y))
            return;
        const std::size_t i = index(x, y);
        cells_[i] = static_cast<std::uint8_t>(value);
        if (value != Background)
            markTile(i / TileBytes);
    }
    // Band and Visited both count as "set" in a neighbour mask: the cells
    // with the ink bit (a walker's StoodOn too).
    bool isSet(std::int32_t x, std::int32_t y) const
    {
        const int v = read(x, y);
        return v != Outside && (v & InkBit) != 0;
    }

    // The neighbour mask of cell (x, y): one bit per neighbour that reads Band
    // or Visited -- 1 NW, 2 N, 4 NE, 8 W, 16 E, 32 SW, 64 S, 128 SE (N is the
    // row above). Neighbours outside the raster leave their bit clear.
    std::uint32_t neighbourMask(std::int32_t x, std::int32_t y) const
    {
        return const_cast<Raster*>(this)->visitAndMask<false>(x, y);
    }
    // The walks' step: the neighbour mask of (x, y), the cell first marked
    // Visited as write() would when `visit` is set -- one place worked out
    // for both.
    template <bool visit>
    std::uint32_t visitAndMask(std::int32_t x, std::int32_t y)
    {
        // Away from a tile's rim the cell's three columns lie in its own
        // tile, one column (a tile's height in bytes) apart, each holding
        // rows y - 1 .. y + 1 in the first three bytes of a four-byte load:
        // one load per column rather than one read per neighbour. The walks
        // call this once a step. The load's fourth byte (row y + 2, or the
        // next column's first row, or past the last tile the byte of slack
        // setSize leaves) is never looked at.
        // Cells of the tiles' part beyond the raster's last row or column are
        // never written and stay Background, as a read outside would count.
        const std::int32_t inX = x & colMask_, inY = y & rowMask_;
        if (inX >= 1 && inX <= colMask_ - 1 && inY >= 1 && inY <= rowMask_ - 1 &&
            static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(width_) &&
            static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(height_)) {
            const std::size_t i = index(x, y);
            const bool written = tileWritten(i / TileBytes);
            if constexpr (visit) {
                cells_[i] = static_cast<std::uint8_t>(Visited);
                if (!written)
                    markTile(i / TileBytes);
            }
            if (!written) // its cells were all Background
                return 0;
            const std::uint8_t* above = cells_ + i - 1; // row y - 1 of column x
            const std::ptrdiff_t across = std::ptrdiff_t(1) << rowShift_; // next column
            return maskOfInk(rowsInk(above - across) | rowsInk(above) << 1 | rowsInk(above + across) << 2);
        }
        if constexpr (visit)
            write(x, y, Visited);
        return neighbourMaskNearRim(x, y);
    }
    // visitAndMask for a walk, which moves one cell a step and so stays in
    // one tile for many steps: the walker keeps the tile of its last call
    // and, for a cell off that tile's rim (all its neighbours in the tile)
    // and inside the raster, finds the cell from its place in the tile --
    // no tile worked out from x and y, no written bit tested or set (a tile
    // is kept only once written). Any other call -- a cell on a rim,
    // outside, in another tile or in one never written -- takes the
    // raster's own visitAndMask and keeps that cell's tile.
    //
    // A visiting walk also keeps the cells it has stood on in the raster
    // itself, for stoodOn: each cell it visits holds StoodOn, a Visited with
    // a bit no cell state has without Band's next one, until endWalk puts
    // Visited back. Every move of the walks' tables goes onto a neighbour of
    // the mask, a cell inside the raster, so the cells a walk can move onto
    // are all there to be marked.
    class Walker {
    public:
        explicit Walker(Raster& raster) : raster_(raster), rowShift_(raster.rowShift_) {}

        template <bool visit>
        std::uint32_t visitAndMask(std::int32_t x, std::int32_t y)
        {
            const std::int32_t inX = x - originX_, inY = y - originY_;
            if (static_cast<std::uint32_t>(inX - 1) < innerColumns_ && static_cast<std::uint32_t>(inY - 1) < innerRows_) {
                const std::ptrdiff_t across = std::ptrdiff_t(1) << rowShift_; // next column
                std::uint8_t* c = tile_ + (static_cast<std::ptrdiff_t>(inX) << rowShift_) + inY;
                if constexpr (visit) {
                    *c = StoodOn;
                    stood_.push_back(c);
                }
                cell_ = c;
                const std::uint8_t* above = c - 1; // row y - 1 of column x
                return maskOfInk(rowsInk(above - across) | rowsInk(above) << 1 | rowsInk(above + across) << 2);
            }
            const Kept kept = afresh<visit>(raster_, x, y);
            tile_ = kept.tile;
            originX_ = kept.originX;
            originY_ = kept.originY;
            innerColumns_ = kept.innerColumns;
            innerRows_ = kept.innerRows;
            cell_ = nullptr;
            if constexpr (visit) {
                if (kept.cell != nullptr) {
                    *kept.cell = StoodOn;
                    stood_.push_back(kept.cell);
                }
            }
            return kept.mask;
        }

        // Whether this walk has visited the cell (x, y), the neighbour
        // (dx, dy) of the cell of the last visitAndMask<true>, since
        // endWalk.
        bool stoodOn(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy) const
        {
            if (cell_ != nullptr) // off its tile's rim: the neighbour is in the tile
                return cell_[dx * (std::ptrdiff_t(1) << rowShift_) + dy] == StoodOn;
            return raster_.read(x, y) == StoodOn;
        }
        // The walk's cells back to Visited; the next walk starts with none
        // stood on.
        void endWalk()
        {
            for (std::uint8_t* c : stood_)
                *c = static_cast<std::uint8_t>(Visited);
            stood_.clear();
        }

    private:
        static constexpr std::uint8_t StoodOn = Visited | 0x01;
        static_assert((StoodOn & InkBit) != 0 && (StoodOn & 0x40) == 0 && StoodOn != Visited);

        struct Kept {
            std::uint32_t mask;
            std::uint8_t* cell; // in the raster, or null
            std::uint8_t* tile; // the tile's first cell
            std::int32_t originX, originY;
            std::uint32_t innerColumns, innerRows; // 0 when the tile is not kept
        };
        // Out of line and given no `this`, so that the walker's fields can
        // stay in registers through the walk's loop.
        template <bool visit>
        [[gnu::noinline]] static Kept afresh(Raster& raster, std::int32_t x, std::int32_t y)
        {
            Kept kept{raster.visitAndMask<visit>(x, y), nullptr, nullptr, 0, 0, 0, 0};
            if (raster.contains(x, y)) {
                const std::size_t i = raster.index(x, y);
                kept.cell = raster.cells_ + i;
                if (raster.tileWritten(i / TileBytes)) {
                    kept.tile = raster.cells_ + i / TileBytes * TileBytes;
                    kept.originX = x & ~raster.colMask_;
                    kept.originY = y & ~raster.rowMask_;
                    // Columns 1 .. colMask - 1 of the tile, and rows alike,
                    // those inside the raster.
                    kept.innerColumns = static_cast<std::uint32_t>(
                        std::max(0, std::min(raster.colMask_ - 1, raster.width_ - 1 - kept.originX)));
                    kept.innerRows = static_cast<std::uint32_t>(
                        std::max(0, std::min(raster.rowMask_ - 1, raster.height_ - 1 - kept.originY)));
                }
            }
            return kept;
        }

        Raster& raster_;
        int rowShift_;
        std::uint8_t* tile_ = nullptr;
        std::uint8_t* cell_ = nullptr; // the last cell, when off its tile's rim
        std::vector<std::uint8_t*> stood_; // the cells holding StoodOn
        std::int32_t originX_ = 0, originY_ = 0;
        std::uint32_t innerColumns_ = 0, innerRows_ = 0; // none kept yet
    };

    // The mask of a cell on a tile's rim, where neighbours lie in other
    // tiles or outside the raster: each of the three columns from its own
    // tile, rows above or below the tile from the tile above or below it.
    [[gnu::noinline]] std::uint32_t neighbourMaskNearRim(std::int32_t x, std::int32_t y) const
    {
        if (!contains(x, y)) // only a walk that found no band starts out here
            return (isSet(x - 1, y - 1) ? 1u : 0u) | (isSet(x, y - 1) ? 2u : 0u) | (isSet(x + 1, y - 1) ? 4u : 0u) |
                   (isSet(x - 1, y) ? 8u : 0u) | (isSet(x + 1, y) ? 16u : 0u) | (isSet(x - 1, y + 1) ? 32u : 0u) |
                   (isSet(x, y + 1) ? 64u : 0u) | (isSet(x + 1, y + 1) ? 128u : 0u);
        // Each column inline: a call apiece cost a rim cell as much again.
        return maskOfInk(rimColumnInk(x - 1, y) | rimColumnInk(x, y) << 1 | rimColumnInk(x + 1, y) << 2);
    }

    // Unchecked access. Ink written here must be marked with markWritten().
    std::uint8_t& at(std::int32_t x, std::int32_t y) { return cells_[index(x, y)]; }
    std::uint8_t at(std::int32_t x, std::int32_t y) const { return cells_[index(x, y)]; }

    // Column x for reading, row by row: column(x)[y] is at(x, y).
    class Column {
    public:
        std::uint8_t operator[](std::int32_t y) const
        {
            return base_[(static_cast<std::size_t>(y) >> rowShift_ << TileBytesShift) + (y & rowMask_)];
        }

    private:
        friend class Raster;
        Column(const std::uint8_t* base, int rowShift)
            : base_(base), rowShift_(rowShift), rowMask_((std::int32_t(1) << rowShift) - 1)
        {
        }
        const std::uint8_t* base_; // row 0 of the column, in its top tile
        int rowShift_;
        std::int32_t rowMask_;
    };
    Column column(std::int32_t x) const { return Column(cells_ + index(x, 0), rowShift_); }

    // Sets rows firstRow..lastRow of column x to value, and marks them.
    // A pen's run nearly always lies in one tile: that case is written here,
    // inline, and only a run across tiles takes the loop.
    void fillColumn(std::int32_t x, std::int32_t firstRow, std::int32_t lastRow, int value)
    {
        if (firstRow > lastRow)
            return;
        if ((firstRow ^ lastRow) > rowMask_) {
            fillColumnAcrossTiles(x, firstRow, lastRow, value);
            return;
        }
        const std::size_t i = index(x, firstRow);
        fillBytes(cells_ + i, static_cast<std::size_t>(lastRow - firstRow + 1), value);
        if (value != Background)
            markTile(i / TileBytes);
    }

    // Writes Band into many short runs of rows, one column after another:
    // the pen's lines. It holds its own copy of the raster's layout, so the
    // cells it writes -- bytes, which may alias anything -- do not make every
    // run load the raster's fields again; kept in the writer's locals, the
    // layout stays in registers. Good until the raster is given a new size.
    class BandWriter {
    public:
        explicit BandWriter(Raster& raster)
            : cells_(raster.cells_),
              written_(raster.written_.data()),
              tilesDown_(static_cast<std::size_t>(raster.tilesDown_)),
              colShift_(raster.colShift_),
              rowShift_(raster.rowShift_),
              colMask_(raster.colMask_),
              rowMask_(raster.rowMask_)
        {
        }

        // A column's place: its top tile and its bytes' offset inside each
        // of its tiles. The pen takes columns one after another, so the
        // place is moved on to the next column rather than worked out anew.
        struct Column {
            std::size_t firstTile, across;
        };
        Column column(std::int32_t x) const
        {
            return {static_cast<std::size_t>(x >> colShift_) * tilesDown_,
                    static_cast<std::size_t>(x & colMask_) << rowShift_};
        }
        // A tile's columns fill its page exactly: past its last one, the
        // next column is the first of the next column of tiles.
        void next(Column& c) const
        {
            c.across += std::size_t(1) << rowShift_;
            if (c.across == TileBytes) {
                c.across = 0;
                c.firstTile += tilesDown_;
            }
        }

        // Sets rows top..bottom of column x to Band and marks them, leaving
        // alone rows heldTop..heldBottom, which hold Band already (none when
        // heldTop > heldBottom): at most a piece above them and one below.
        [[gnu::always_inline]] void fill(std::int32_t x, std::int32_t top, std::int32_t bottom, std::int32_t heldTop,
                                         std::int32_t heldBottom) const
        {
            fill(column(x), top, bottom, heldTop, heldBottom);
        }
        [[gnu::always_inline]] void fill(Column c, std::int32_t top, std::int32_t bottom, std::int32_t heldTop,
                                         std::int32_t heldBottom) const
        {
            heldTop = std::max(heldTop, top);
            heldBottom = std::min(heldBottom, bottom);
            if (top > bottom || (heldTop == top && heldBottom == bottom))
                return;
            const std::size_t firstTile = c.firstTile, across = c.across;
            if (heldTop > heldBottom) {
                piece(firstTile, across, top, bottom);
            } else {
                if (top < heldTop)
                    piece(firstTile, across, top, heldTop - 1);
                if (heldBottom < bottom)
                    piece(firstTile, across, heldBottom + 1, bottom);
            }
        }

    private:
        // Rows from..to (from <= to) of the column whose top tile is
        // firstTile, `across` bytes into each of its tiles. A piece lies in
        // one tile or two, nearly always: those are written inline.
        [[gnu::always_inline]] void piece(std::size_t firstTile, std::size_t across, std::int32_t from,
                                          std::int32_t to) const
        {
            const std::int32_t end = std::min(to, from | rowMask_);
            inTile(firstTile, across, from, end);
            if (end < to) {
                const std::int32_t next = end + 1, nextEnd = std::min(to, next | rowMask_);
                inTile(firstTile, across, next, nextEnd);
                if (nextEnd < to)
                    pieceAcrossTiles(firstTile, across, nextEnd + 1, to);
            }
        }
        // Rows from..to (from <= to), all in one tile.
        [[gnu::always_inline]] void inTile(std::size_t firstTile, std::size_t across, std::int32_t from,
                                           std::int32_t to) const
        {
            const std::size_t tile = firstTile + static_cast<std::size_t>(from >> rowShift_);
            fillBytes(cells_ + (tile << TileBytesShift) + across + static_cast<std::size_t>(from & rowMask_),
                      static_cast<std::size_t>(to - from + 1), Band);
            written_[tile / 64] |= std::uint64_t(1) << (tile % 64);
        }
        [[gnu::noinline]] void pieceAcrossTiles(std::size_t firstTile, std::size_t across, std::int32_t from,
                                                std::int32_t to) const
        {
            while (from <= to) {
                const std::int32_t end = std::min(to, from | rowMask_);
                inTile(firstTile, across, from, end);
                from = end + 1;
            }
        }

        std::uint8_t* cells_;
        std::uint64_t* written_;
        std::size_t tilesDown_;
        int colShift_, rowShift_;
        std::int32_t colMask_, rowMask_;
    };

    // ---- written tiles ----
    static constexpr int TileBytesShift = 12;
    static constexpr std::size_t TileBytes = std::size_t(1) << TileBytesShift; // a page
    // A tile is 2^a columns by 2^(12 - a) rows; a is 6 unless the raster is
    // narrow or low (see above).
    static int tileColumnShift(std::int64_t width, std::int64_t height);
    std::int32_t tileWidth() const { return colMask_ + 1; }
    std::int32_t tileHeight() const { return rowMask_ + 1; }

    // Marks rows firstRow..lastRow of column x as written.
    void markWritten(std::int32_t x, std::int32_t firstRow, std::int32_t lastRow)
    {
        if (firstRow > lastRow)
            return;
        const std::size_t last = index(x, lastRow) / TileBytes;
        for (std::size_t tile = index(x, firstRow) / TileBytes; tile <= last; ++tile)
            markTile(tile);
    }

    // The first row in fromRow..toRow of column x whose cell holds `value`
    // (anything but Background), or -1. Tiles never written are skipped
    // unread.
    std::int32_t findInColumn(std::int32_t x, std::int32_t fromRow, std::int32_t toRow, int value) const;

    // Calls visit(firstRow, lastRow) for each run of rows of column x that
    // lies in written tiles, top down; every other row is Background.
    template <class Visit>
    void forWrittenRows(std::int32_t x, Visit&& visit) const
    {
        const std::size_t top = index(x, 0) / TileBytes, end = top + static_cast<std::size_t>(tilesDown_);
        for (std::size_t tile = nextWrittenTile(top, end); tile < end; tile = nextWrittenTile(tile, end)) {
            const std::size_t runStart = tile;
            while (tile < end && tileWritten(tile))
                ++tile;
            visit(static_cast<std::int32_t>(runStart - top) << rowShift_,
                  std::min<std::int64_t>(height_, static_cast<std::int64_t>(tile - top) << rowShift_) - 1);
        }
    }

    // ---- a column a chunk of rows at a time ----
    // The searches that read a column cell by cell take it in chunks
    // instead: chunkRows() rows (64, or a tile's height when that is less),
    // each inside one tile, starting at a multiple of chunkRows().
    std::int32_t chunkRows() const { return std::min<std::int32_t>(64, rowMask_ + 1); }
    // Which rows of a chunk hold Band and which Visited: bit k for row
    // firstRow + k of column x. firstRow starts a chunk; rows outside the
    // raster and tiles never written give no bits, without being touched.
    struct CellBits {
        std::uint64_t band = 0, visited = 0;
    };
    CellBits cellBits(std::int32_t x, std::int32_t firstRow) const
    {
        if (!contains(x, firstRow))
            return {};
        return columnChunks(x).bits(firstRow);
    }
    // A column that a search reads chunk by chunk, top down, without
    // working out its tiles' place for every chunk: cellBits, nextWrittenRow
    // and read of one column x, which must lie inside the raster.
    class ColumnChunks {
    public:
        CellBits bits(std::int32_t firstRow) const
        {
            if (static_cast<std::uint32_t>(firstRow) >= static_cast<std::uint32_t>(raster_.height_))
                return {};
            const std::size_t tile = top_ + static_cast<std::size_t>(firstRow >> raster_.rowShift_);
            if (!raster_.tileWritten(tile))
                return {};
            return raster_.chunkBits(cell(tile, firstRow));
        }
        std::int32_t nextWrittenRow(std::int32_t fromRow) const
        {
            if (fromRow >= raster_.height_)
                return raster_.height_;
            const std::size_t end = top_ + static_cast<std::size_t>(raster_.tilesDown_);
            const std::size_t tile =
                raster_.nextWrittenTile(top_ + static_cast<std::size_t>(fromRow >> raster_.rowShift_), end);
            if (tile == end)
                return raster_.height_;
            return std::max(fromRow, static_cast<std::int32_t>(tile - top_) << raster_.rowShift_);
        }
        int read(std::int32_t y) const
        {
            if (static_cast<std::uint32_t>(y) >= static_cast<std::uint32_t>(raster_.height_))
                return Outside;
            const std::size_t tile = top_ + static_cast<std::size_t>(y >> raster_.rowShift_);
            return raster_.tileWritten(tile) ? *cell(tile, y) : Background;
        }

    private:
        friend class Raster;
        ColumnChunks(const Raster& raster, std::int32_t x)
            : raster_(raster), top_(raster.index(x, 0) / TileBytes), offset_(raster.index(x, 0) % TileBytes)
        {
        }
        const std::uint8_t* cell(std::size_t tile, std::int32_t y) const
        {
            return raster_.cells_ + (tile << TileBytesShift) + offset_ + static_cast<std::size_t>(y & raster_.rowMask_);
        }
        const Raster& raster_;
        std::size_t top_;    // the column's top tile
        std::size_t offset_; // its row 0 in a tile
    };
    ColumnChunks columnChunks(std::int32_t x) const { return ColumnChunks(*this, x); }
    // Which rows of a chunk hold ink (Band or Visited), as cellBits: the
    // ink bit is each byte's top bit, so the bytes' own sign bits give it
    // without a compare.
    std::uint64_t inkBits(std::int32_t x, std::int32_t firstRow) const
    {
        if (!contains(x, firstRow))
            return 0;
        const std::size_t i = index(x, firstRow);
        if (!tileWritten(i / TileBytes))
            return 0;
        const std::uint8_t* c = cells_ + i;
#if defined(__SSE2__)
        if (rowMask_ >= 63)
            return ink64(c);
#endif
        std::uint64_t bits = 0;
        const std::int32_t rows = chunkRows();
        for (std::int32_t k = 0; k < rows; ++k)
            bits |= std::uint64_t((c[k] & InkBit) != 0) << k;
        return bits;
    }
    // Calls visit(x, firstRow, west, own, east, above, below) for every
    // chunk of a written tile that holds ink: own is its inkBits, west and
    // east those of the same rows in columns x - 1 and x + 1, above and
    // below whether the cells right above and below the chunk hold ink.
    // Tiles are taken in order, each column by column; a tile first written
    // by visit itself may or may not be visited. With chunks of 64 rows the
    // cells are read in place, a tile's columns one after another, rather
    // than each looked up by its position.
    template <class Visit>
    void forInkChunks(Visit&& visit) const
    {
        const std::size_t tiles = static_cast<std::size_t>(tilesDown_) * static_cast<std::size_t>((width_ + colMask_) >> colShift_);
        const std::int32_t chunk = chunkRows();
        for (std::size_t tile = nextWrittenTile(0, tiles); tile < tiles; tile = nextWrittenTile(tile + 1, tiles)) {
            const auto tileX = static_cast<std::int32_t>(tile / static_cast<std::size_t>(tilesDown_)) << colShift_;
            const auto tileY = static_cast<std::int32_t>(tile % static_cast<std::size_t>(tilesDown_)) << rowShift_;
            const std::int32_t columns = std::min(colMask_ + 1, width_ - tileX);
            const std::int32_t rows = std::min(rowMask_ + 1, height_ - tileY);
#if defined(__SSE2__)
            if (chunk == 64) {
                const std::uint8_t* cells = cells_ + (tile << TileBytesShift);
                const std::size_t across = std::size_t(1) << rowShift_; // next column
                // The tiles beside: their columns next to this tile's, and
                // the rows right above and below it; none when not written.
                const std::uint8_t* west = tileX > 0 && tileWritten(tile - static_cast<std::size_t>(tilesDown_))
                                               ? cells - (static_cast<std::size_t>(tilesDown_) << TileBytesShift) +
                                                     (static_cast<std::size_t>(colMask_) << rowShift_)
                                               : nullptr;
                const std::uint8_t* east = columns == colMask_ + 1 && tileX + columns < width_ &&
                                                   tileWritten(tile + static_cast<std::size_t>(tilesDown_))
                                               ? cells + (static_cast<std::size_t>(tilesDown_) << TileBytesShift)
                                               : nullptr;
                const std::uint8_t* up = tileY > 0 && tileWritten(tile - 1) ? cells - TileBytes + rowMask_ : nullptr;
                const std::uint8_t* down =
                    tileY + rowMask_ + 1 < height_ && tileWritten(tile + 1) ? cells + TileBytes : nullptr;
                for (std::int32_t base = 0; base < rows; base += 64) {
                    const std::size_t at = static_cast<std::size_t>(base);
                    std::uint64_t left = west ? ink64(west + at) : 0, own = ink64(cells + at);
                    for (std::int32_t c = 0; c < columns; ++c) {
                        const std::uint8_t* column = cells + (static_cast<std::size_t>(c) << rowShift_);
                        const std::uint64_t right = c + 1 < columns ? ink64(column + across + at)
                                                    : east                 ? ink64(east + at)
                                                                           : 0;
                        if (own != 0) {
                            const bool above = base > 0 ? (column[at - 1] & InkBit) != 0
                                                        : up && (up[static_cast<std::size_t>(c) << rowShift_] & InkBit) != 0;
                            const bool below = base + 64 <= rowMask_ ? (column[at + 64] & InkBit) != 0
                                               : down && (down[static_cast<std::size_t>(c) << rowShift_] & InkBit) != 0;
                            visit(tileX + c, tileY + base, left, own, right, above, below);
                        }
                        left = own;
                        own = right;
                    }
                }
                continue;
            }
#endif
            for (std::int32_t c = 0; c < columns; ++c)
                for (std::int32_t base = tileY; base < tileY + rows; base += chunk)
                    if (const std::uint64_t own = inkBits(tileX + c, base); own != 0)
                        visit(tileX + c, base, inkBits(tileX + c - 1, base), own, inkBits(tileX + c + 1, base),
                              isSet(tileX + c, base - 1), isSet(tileX + c, base + chunk));
        }
    }

    // The first row from fromRow on that lies in a written tile of column
    // x, or height() when there is none.
    std::int32_t nextWrittenRow(std::int32_t x, std::int32_t fromRow) const
    {
        return columnChunks(x).nextWrittenRow(fromRow);
    }

private:
    // The ink bits of the first three bytes at p (rows y - 1, y, y + 1 of a
    // column) at bits 0, 8 and 16.
    static std::uint32_t rowsInk(const std::uint8_t* p)
    {
        static_assert(std::endian::native == std::endian::little, "a load's first byte is its lowest");
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return (w >> 7) & 0x010101u;
    }
    // The neighbour mask from the three columns' ink, west to east in bits
    // 0..2 of each row's byte: the row above as it is (NW N NE); W and E of
    // the cell's own row; the row below (SW S SE).
    static std::uint32_t maskOfInk(std::uint32_t ink)
    {
        return (ink & 7u) | (ink >> 5 & 8u) | (ink >> 6 & 16u) | (ink >> 11 & 0xE0u);
    }
    // cellBits of the chunk at c. A cell holds one of the three states, so
    // its top bit is its ink and, of the inked, only Band has the next bit
    // too: two bit masks without a compare.
    CellBits chunkBits(const std::uint8_t* c) const
    {
        static_assert(InkBit == 0x80 && Band == 0xFF && (Visited & 0x40) == 0);
        CellBits bits;
#if defined(__SSE2__)
        // A chunk of 64 rows is 64 bytes at a multiple of 64 in a page.
        if (rowMask_ >= 63) {
            const auto* v = reinterpret_cast<const __m128i*>(c);
            const __m128i v0 = _mm_load_si128(v), v1 = _mm_load_si128(v + 1), v2 = _mm_load_si128(v + 2),
                          v3 = _mm_load_si128(v + 3);
            auto top = [](__m128i m) { return std::uint64_t(static_cast<std::uint16_t>(_mm_movemask_epi8(m))); };
            const std::uint64_t ink = top(v0) | top(v1) << 16 | top(v2) << 32 | top(v3) << 48;
            bits.band = top(_mm_add_epi8(v0, v0)) | top(_mm_add_epi8(v1, v1)) << 16 |
                        top(_mm_add_epi8(v2, v2)) << 32 | top(_mm_add_epi8(v3, v3)) << 48;
            bits.visited = ink & ~bits.band;
            return bits;
        }
#endif
        const std::int32_t rows = chunkRows();
        for (std::int32_t k = 0; k < rows; ++k) {
            bits.band |= std::uint64_t(c[k] == Band) << k;
            bits.visited |= std::uint64_t(c[k] == Visited) << k;
        }
        return bits;
    }
    // The ink of rows y - 1, y and y + 1 of column cx at bits 0, 8 and 16.
    [[gnu::always_inline]] std::uint32_t rimColumnInk(std::int32_t cx, std::int32_t y) const
    {
        const std::int32_t inY = y & rowMask_;
        if (static_cast<std::uint32_t>(cx) >= static_cast<std::uint32_t>(width_))
            return 0;
        const std::size_t i = index(cx, y), tile = i / TileBytes;
        std::uint32_t ink = 0;
        if (tileWritten(tile)) {
            const std::uint8_t* c = cells_ + i;
            ink = std::uint32_t(c[0] >> 7) << 8;
            if (inY > 0)
                ink |= std::uint32_t(c[-1] >> 7);
            if (inY < rowMask_)
                ink |= std::uint32_t(c[1] >> 7) << 16;
        }
        // The tile above ends, and the tile below starts, in the same
        // column of tiles.
        if (inY == 0 && y > 0 && tileWritten(tile - 1))
            ink |= std::uint32_t(cells_[i - TileBytes + static_cast<std::size_t>(rowMask_)] >> 7);
        if (inY == rowMask_ && y + 1 < height_ && tileWritten(tile + 1))
            ink |= std::uint32_t(cells_[i + TileBytes - static_cast<std::size_t>(rowMask_)] >> 7) << 16;
        return ink;
    }
    std::size_t index(std::int32_t x, std::int32_t y) const
    {
        const std::size_t tile = static_cast<std::size_t>(x >> colShift_) * static_cast<std::size_t>(tilesDown_) +
                                 static_cast<std::size_t>(y >> rowShift_);
        return (tile << TileBytesShift) + static_cast<std::size_t>(((x & colMask_) << rowShift_) | (y & rowMask_));
    }
    bool tileWritten(std::size_t tile) const { return (written_[tile / 64] >> (tile % 64)) & 1u; }
    // The first written tile in from..end-1, or end. The bits of a column's
    // tiles lie side by side, so a column is skipped 64 tiles at a time.
    std::size_t nextWrittenTile(std::size_t from, std::size_t end) const
    {
        while (from < end) {
            const std::uint64_t word = written_[from / 64] >> (from % 64);
            if (word != 0)
                return std::min(end, from + static_cast<std::size_t>(std::countr_zero(word)));
            from = (from / 64 + 1) * 64;
        }
        return end;
    }
#if defined(__SSE2__)
    // The ink bits of 64 bytes at a multiple of 64.
    static std::uint64_t ink64(const std::uint8_t* c)
    {
        static_assert(InkBit == 0x80);
        std::uint64_t bits = 0;
        for (int k = 0; k < 4; ++k)
            bits |= std::uint64_t(static_cast<std::uint16_t>(
                        _mm_movemask_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(c) + k))))
                    << (16 * k);
        return bits;
    }
#endif
    // memset, with the few bytes of a pen's typical run written inline
    // by two overlapping stores instead of a call.
    static void fillBytes(std::uint8_t* c, std::size_t n, int value)
    {
        const std::uint64_t bytes = 0x0101010101010101u * static_cast<std::uint8_t>(value);
        if (n > 16) {
#if defined(__SSE2__)
            // Up to 64 (a band's run across a column) by two or four
            // overlapping stores of 16.
            if (n <= 64) {
                const __m128i v = _mm_set1_epi8(static_cast<char>(value));
                if (n > 32) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 16), v);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + n - 32), v);
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(c), v);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(c + n - 16), v);
                return;
            }
#endif
            std::memset(c, value, n);
        } else if (n >= 8) {
            std::memcpy(c, &bytes, 8);
            std::memcpy(c + n - 8, &bytes, 8);
        } else if (n >= 4) {
            const auto four = static_cast<std::uint32_t>(bytes);
            std::memcpy(c, &four, 4);
            std::memcpy(c + n - 4, &four, 4);
        } else if (n > 0) {
            const auto one = static_cast<std::uint8_t>(value);
            c[0] = one;
            c[n / 2] = one;
            c[n - 1] = one;
        }
    }
    void fillColumnAcrossTiles(std::int32_t x, std::int32_t firstRow, std::int32_t lastRow, int value);
    void markTile(std::size_t tile) { written_[tile / 64] |= std::uint64_t(1) << (tile % 64); }
    void release();

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t tilesDown_ = 0;    // tiles in a column of tiles
    int colShift_ = 6, rowShift_ = 6; // a tile: 2^colShift_ columns, 2^rowShift_ rows
    std::int32_t colMask_ = 63, rowMask_ = 63;
    std::uint8_t* cells_ = nullptr; // page-aligned, inside block_
    void* block_ = nullptr;         // from calloc
    std::vector<std::uint64_t> written_; // one bit per tile
};
