// The raster's cells and its record of written tiles: reads, column
// searches and runs must agree with what was written wherever a column
// crosses the edges of the 64 x 64 tiles, the last ones partly outside.
#include "builder/Raster.h"

#include <gtest/gtest.h>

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
