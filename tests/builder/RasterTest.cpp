// The raster's cells and its record of written tiles: reads, column
// searches and runs must agree with what was written wherever a column
// crosses the edges of the 64 x 64 tiles, the last ones partly outside.
#include "builder/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

// 3 x 3 tiles; the last tile column and row hold 2 cells of 64.
constexpr std::int32_t Side = 130;

using Runs = std::vector<std::pair<std::int32_t, std::int32_t>>;

Runs writtenRows(const Raster& r, std::int32_t x)
{
    Runs runs;
    r.forWrittenRows(x, [&](std::int32_t first, std::int32_t last) { runs.emplace_back(first, last); });
    return runs;
}

} // namespace

TEST(Raster, NewCellsAreBackgroundAndNoTileIsWritten)
{
    Raster r;
    ASSERT_TRUE(r.setSize(Side, Side));
    for (std::int32_t x : {0, 63, 64, 129}) {
        EXPECT_EQ(r.read(x, 0), Raster::Background);
        EXPECT_EQ(r.read(x, Side - 1), Raster::Background);
        EXPECT_TRUE(writtenRows(r, x).empty());
        EXPECT_EQ(r.findInColumn(x, 0, Side - 1, Raster::Band), -1);
    }
    EXPECT_EQ(r.read(-1, 0), Raster::Outside);
    EXPECT_EQ(r.read(0, Side), Raster::Outside);
    EXPECT_EQ(r.read(Side, 0), Raster::Outside);
}

TEST(Raster, WrittenCellsAreFoundAcrossTileEdges)
{
    Raster r;
    ASSERT_TRUE(r.setSize(Side, Side));
    // A run across the edge between tile rows 0 and 1, in the first column
    // of tile column 1.
    r.fillColumn(64, 60, 70, Raster::Band);
    EXPECT_EQ(r.read(64, 59), Raster::Background);
    EXPECT_EQ(r.read(64, 60), Raster::Band);
    EXPECT_EQ(r.read(64, 70), Raster::Band);
    EXPECT_EQ(r.read(64, 71), Raster::Background);
    EXPECT_EQ(r.column(64)[63], Raster::Band);
    EXPECT_EQ(r.column(64)[64], Raster::Band);
    EXPECT_EQ(r.findInColumn(64, 0, Side - 1, Raster::Band), 60);
    EXPECT_EQ(r.findInColumn(64, 64, Side - 1, Raster::Band), 64);
    EXPECT_EQ(r.findInColumn(64, 71, Side - 1, Raster::Band), -1);
    EXPECT_EQ(writtenRows(r, 64), (Runs{{0, 127}}));
    // The other columns of those tiles are written tiles but hold no band;
    // the columns of the tile column before are untouched.
    EXPECT_EQ(writtenRows(r, 127), (Runs{{0, 127}}));
    EXPECT_EQ(r.findInColumn(127, 0, Side - 1, Raster::Band), -1);
    EXPECT_TRUE(writtenRows(r, 63).empty());

    // The partial last tile row, and a gap of an unwritten tile between.
    r.write(64, 129, Raster::Visited);
    EXPECT_EQ(writtenRows(r, 64), (Runs{{0, 129}}));
    r.write(0, 0, Raster::Band);
    r.write(0, 128, Raster::Band);
    EXPECT_EQ(writtenRows(r, 0), (Runs{{0, 63}, {128, 129}}));
    EXPECT_EQ(r.findInColumn(0, 1, Side - 1, Raster::Band), 128);
    EXPECT_EQ(r.findInColumn(64, 0, Side - 1, Raster::Visited), 129);

    // Ink written through at() counts once it is marked.
    r.at(129, 129) = Raster::Band;
    r.markWritten(129, 129, 129);
    EXPECT_EQ(r.read(129, 129), Raster::Band);
    EXPECT_EQ(r.findInColumn(129, 0, Side - 1, Raster::Band), 129);
    // Writing Background marks nothing.
    r.write(1, 64, Raster::Background);
    EXPECT_EQ(writtenRows(r, 1), (Runs{{0, 63}, {128, 129}}));
}

TEST(Raster, MovingKeepsTheCellsAndNewSizeClearsThem)
{
    Raster r;
    ASSERT_TRUE(r.setSize(Side, Side));
    r.write(129, 129, Raster::Band);
    Raster moved = std::move(r);
    EXPECT_EQ(moved.read(129, 129), Raster::Band);
    EXPECT_EQ(moved.findInColumn(129, 0, Side - 1, Raster::Band), 129);
    ASSERT_TRUE(moved.setSize(Side, Side));
    EXPECT_EQ(moved.read(129, 129), Raster::Background);
    EXPECT_TRUE(writtenRows(moved, 129).empty());
}

TEST(Raster, NarrowAndLowRastersTakeTilesOfTheirShape)
{
    // A band that fills a raster a few cells wide must not pay for square
    // tiles' rim: at most an eighth more than the cells, plus a MiB.
    const std::pair<std::int64_t, std::int64_t> shapes[] = {
        {21, 70'000'000}, {70'000'000, 21}, {1, 2'000'000'000}, {2'000'000'000, 1},
        {100, 20'000'000}, {5, 400'000},    {46'340, 46'340},   {130, 130},
    };
    for (const auto& [w, h] : shapes) {
        const std::int64_t cells = w * h;
        EXPECT_LE(Raster::bytesFor(w, h), cells + cells / 8 + (std::int64_t(1) << 20) + 4096) << w << " x " << h;
    }
    EXPECT_EQ(Raster::tileColumnShift(130, 130), 6);
    EXPECT_EQ(Raster::tileColumnShift(46'340, 46'340), 6);
}

TEST(Raster, EveryTileShapeReadsWhatWasWritten)
{
    // Narrow, low and square rasters against a plain array of the same
    // cells: reads, neighbour masks, column reads, searches and chunks of
    // bits, and the written runs covering every written cell.
    const std::pair<std::int32_t, std::int32_t> shapes[] = {{5, 400'000}, {400'000, 5}, {40, 60'000}, {200, 150}};
    for (const auto& shape : shapes) {
        // Plain copies: lambdas below capture them (clang 14 takes no
        // structured binding in a capture).
        const std::int32_t w = shape.first;
        const std::int32_t h = shape.second;
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        Raster r;
        ASSERT_TRUE(r.setSize(w, h));
        std::vector<std::uint8_t> plain(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        auto cell = [&](std::int32_t x, std::int32_t y) -> std::uint8_t& {
            return plain[static_cast<std::size_t>(x) * static_cast<std::size_t>(h) + static_cast<std::size_t>(y)];
        };
        std::uint32_t seed = 12345;
        auto next = [&](std::uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<std::int32_t>((seed >> 8) % n);
        };
        for (int i = 0; i < 400; ++i) {
            const std::int32_t x = next(static_cast<std::uint32_t>(w)), y = next(static_cast<std::uint32_t>(h));
            const std::int32_t last = std::min(h - 1, y + next(300));
            const int value = i % 5 == 0 ? Raster::Visited : Raster::Band;
            if (i % 3 == 0) {
                r.write(x, y, value);
                cell(x, y) = static_cast<std::uint8_t>(value);
            } else if (i % 3 == 1 && value == Raster::Band) {
                // The pen's writer: rows held already (above, inside, below
                // or across the run, or none) are left as they are.
                const std::int32_t heldTop = y + next(400) - 50, heldBottom = heldTop + next(300) - 20;
                Raster::BandWriter(r).fill(x, y, last, heldTop, heldBottom);
                for (std::int32_t row = y; row <= last; ++row)
                    if (row < heldTop || row > heldBottom)
                        cell(x, row) = static_cast<std::uint8_t>(value);
            } else {
                r.fillColumn(x, y, last, value);
                for (std::int32_t row = y; row <= last; ++row)
                    cell(x, row) = static_cast<std::uint8_t>(value);
            }
        }
        auto plainMask = [&](std::int32_t x, std::int32_t y) {
            static constexpr int dx[] = {-1, 0, 1, -1, 1, -1, 0, 1}, dy[] = {-1, -1, -1, 0, 0, 1, 1, 1};
            std::uint32_t mask = 0;
            for (int k = 0; k < 8; ++k) {
                const std::int32_t nx = x + dx[k], ny = y + dy[k];
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && cell(nx, ny) != 0)
                    mask |= 1u << k;
            }
            return mask;
        };
        int mismatches = 0;
        for (std::int32_t x = 0; x < w; ++x) {
            std::vector<bool> covered(static_cast<std::size_t>(h), false);
            r.forWrittenRows(x, [&](std::int32_t first, std::int32_t last) {
                for (std::int32_t y = first; y <= last; ++y)
                    covered[static_cast<std::size_t>(y)] = true;
            });
            std::int32_t firstBand = -1;
            for (std::int32_t y = 0; y < h; ++y) {
                const std::uint8_t v = cell(x, y);
                if (firstBand < 0 && v == Raster::Band)
                    firstBand = y;
                if (r.read(x, y) != v || (v != 0 && (!covered[static_cast<std::size_t>(y)] || r.column(x)[y] != v)) ||
                    r.neighbourMask(x, y) != plainMask(x, y))
                    ++mismatches;
            }
            if (r.findInColumn(x, 0, h - 1, Raster::Band) != firstBand)
                ++mismatches;
            // The same column as chunks of bits, and the skip to written rows.
            const std::int32_t chunk = r.chunkRows();
            std::int32_t written = h;
            for (std::int32_t base = (h - 1) / chunk * chunk; base >= 0; base -= chunk) {
                std::uint64_t band = 0, visited = 0;
                for (std::int32_t k = 0; k < chunk && base + k < h; ++k) {
                    band |= std::uint64_t(cell(x, base + k) == Raster::Band) << k;
                    visited |= std::uint64_t(cell(x, base + k) == Raster::Visited) << k;
                    if (covered[static_cast<std::size_t>(base + k)])
                        written = std::min(written, base + k);
                }
                const Raster::CellBits bits = r.cellBits(x, base);
                const Raster::ColumnChunks column = r.columnChunks(x);
                const Raster::CellBits chunkBits = column.bits(base);
                if (bits.band != band || bits.visited != visited || r.inkBits(x, base) != (band | visited) ||
                    r.nextWrittenRow(x, base) != written || chunkBits.band != band ||
                    chunkBits.visited != visited || column.nextWrittenRow(base) != written ||
                    column.read(base) != cell(x, base))
                    ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0);

        // Every chunk holding ink visited once, with its neighbours' ink.
        const std::int32_t chunk = r.chunkRows();
        auto plainInk = [&](std::int32_t x, std::int32_t base) {
            std::uint64_t bits = 0;
            for (std::int32_t k = 0; k < chunk && x >= 0 && x < w && base + k < h; ++k)
                bits |= std::uint64_t(cell(x, base + k) != 0) << k;
            return bits;
        };
        auto plainSet = [&](std::int32_t x, std::int32_t y) { return y >= 0 && y < h && cell(x, y) != 0; };
        std::map<std::pair<std::int32_t, std::int32_t>, int> visits;
        int wrong = 0;
        r.forInkChunks([&](std::int32_t x, std::int32_t base, std::uint64_t west, std::uint64_t own,
                           std::uint64_t east, bool above, bool below) {
            ++visits[{x, base}];
            if (base % chunk != 0 || own != plainInk(x, base) || west != plainInk(x - 1, base) ||
                east != plainInk(x + 1, base) || above != plainSet(x, base - 1) || below != plainSet(x, base + chunk))
                ++wrong;
        });
        int missed = 0;
        for (std::int32_t x = 0; x < w; ++x)
            for (std::int32_t base = 0; base < h; base += chunk)
                if ((plainInk(x, base) != 0) != (visits.count({x, base}) == 1))
                    ++missed;
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(missed, 0);
        for (const auto& [at, times] : visits)
            EXPECT_EQ(times, 1) << at.first << ", " << at.second;
    }
}

TEST(Raster, WalkerAgreesWithTheRasterStepByStep)
{
    // A wandering walk of single steps, now and then a jump, over band that
    // crosses tile edges, through rims, outside the raster and into tiles
    // never written: the walker's masks and marks are those of the raster's
    // own visitAndMask on a twin raster, for every tile shape; its stoodOn
    // names the cells visited since its last endWalk, which leaves the
    // cells as the twin's.
    const std::pair<std::int32_t, std::int32_t> shapes[] = {{5, 9'000}, {9'000, 5}, {40, 6'000}, {200, 150}};
    for (const auto& shape : shapes) {
        const std::int32_t w = shape.first;
        const std::int32_t h = shape.second;
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        Raster walked, twin;
        ASSERT_TRUE(walked.setSize(w, h));
        ASSERT_TRUE(twin.setSize(w, h));
        std::uint32_t seed = 777;
        auto next = [&](std::uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<std::int32_t>((seed >> 8) % n);
        };
        // Band in about half the columns: runs of up to 150 rows.
        for (int i = 0; i < 200; ++i) {
            const std::int32_t x = next(static_cast<std::uint32_t>(w)), y = next(static_cast<std::uint32_t>(h));
            const std::int32_t last = std::min(h - 1, y + next(150));
            walked.fillColumn(x, y, last, Raster::Band);
            twin.fillColumn(x, y, last, Raster::Band);
        }
        // The cells visited since the walker's last endWalk, which its
        // stoodOn must name, every neighbour asked about in turn.
        std::vector<bool> stood(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), false);
        auto plainStood = [&](std::int32_t x, std::int32_t y) {
            return x >= 0 && y >= 0 && x < w && y < h &&
                   stood[static_cast<std::size_t>(x) * static_cast<std::size_t>(h) + static_cast<std::size_t>(y)];
        };
        for (const bool visit : {false, true}) {
            Raster::Walker walker(walked);
            std::int32_t x = w / 2, y = h / 2;
            int mismatches = 0, wrongStood = 0;
            for (int step = 0; step < 200'000; ++step) {
                if (next(500) == 0) { // a jump, as from one hole to the next
                    x = next(static_cast<std::uint32_t>(w));
                    y = next(static_cast<std::uint32_t>(h));
                    if (visit && next(2) == 0) { // the walk ends: its marks back to Visited
                        walker.endWalk();
                        std::fill(stood.begin(), stood.end(), false);
                    }
                } else {
                    x = std::clamp(x + next(3) - 1, -1, w);
                    y = std::clamp(y + next(3) - 1, -1, h);
                }
                const std::uint32_t mask =
                    visit ? walker.visitAndMask<true>(x, y) : walker.visitAndMask<false>(x, y);
                const std::uint32_t expected = visit ? twin.visitAndMask<true>(x, y) : twin.visitAndMask<false>(x, y);
                if (mask != expected)
                    ++mismatches;
                if (visit) {
                    if (x >= 0 && y >= 0 && x < w && y < h)
                        stood[static_cast<std::size_t>(x) * static_cast<std::size_t>(h) + static_cast<std::size_t>(y)] =
                            true;
                    for (std::int32_t dx = -1; dx <= 1; ++dx)
                        for (std::int32_t dy = -1; dy <= 1; ++dy)
                            if (walker.stoodOn(x + dx, y + dy, dx, dy) != plainStood(x + dx, y + dy))
                                ++wrongStood;
                }
            }
            EXPECT_EQ(mismatches, 0) << (visit ? "visiting" : "not visiting");
            EXPECT_EQ(wrongStood, 0);
            walker.endWalk();
        }
        int differing = 0;
        for (std::int32_t x = 0; x < w; ++x) {
            std::vector<std::pair<std::int32_t, std::int32_t>> a, b;
            walked.forWrittenRows(x, [&](std::int32_t first, std::int32_t last) { a.emplace_back(first, last); });
            twin.forWrittenRows(x, [&](std::int32_t first, std::int32_t last) { b.emplace_back(first, last); });
            if (a != b)
                ++differing;
            for (std::int32_t y = 0; y < h; ++y)
                if (walked.read(x, y) != twin.read(x, y))
                    ++differing;
        }
        EXPECT_EQ(differing, 0);
    }
}
