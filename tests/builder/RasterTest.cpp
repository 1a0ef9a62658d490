// The raster's cells and its record of written blocks: reads, searches and
// runs must agree with what was written wherever columns cross the edges of
// the page-sized blocks.
#include "builder/Raster.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Columns of 5000 rows: column 0 ends inside block 1, column 1 lies in
// blocks 1 and 2 (cells 5000..9999), so every column crosses a block edge.
constexpr std::int32_t Height = 5000;

std::vector<std::pair<std::int32_t, std::int32_t>> writtenRows(const Raster& r, std::int32_t x)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    r.forWrittenRows(x, [&](std::int32_t first, std::int32_t last) { runs.emplace_back(first, last); });
    return runs;
}

} // namespace

TEST(Raster, NewCellsAreBackgroundAndNoBlockIsWritten)
{
    Raster r;
    ASSERT_TRUE(r.setSize(3, Height));
    for (std::int32_t x = 0; x < 3; ++x) {
        EXPECT_EQ(r.read(x, 0), Raster::Background);
        EXPECT_EQ(r.read(x, Height - 1), Raster::Background);
        EXPECT_TRUE(writtenRows(r, x).empty());
        EXPECT_EQ(r.findInColumn(x, 0, Height - 1, Raster::Band), -1);
    }
    EXPECT_EQ(r.read(-1, 0), Raster::Outside);
    EXPECT_EQ(r.read(0, Height), Raster::Outside);
}

TEST(Raster, WrittenCellsAreFoundAcrossBlockEdges)
{
    Raster r;
    ASSERT_TRUE(r.setSize(3, Height));
    // Cell (1, 3000) is byte 8000, in block 1, which holds the rows of
    // column 1 from its top down to row 3191 and the rows of column 0 from
    // row 4096 on.
    r.write(1, 3000, Raster::Band);
    r.write(1, 3191, Raster::Visited);
    EXPECT_EQ(r.read(1, 3000), Raster::Band);
    EXPECT_EQ(r.findInColumn(1, 0, Height - 1, Raster::Band), 3000);
    EXPECT_EQ(r.findInColumn(1, 3001, Height - 1, Raster::Band), -1);
    EXPECT_EQ(r.findInColumn(1, 0, Height - 1, Raster::Visited), 3191);
    EXPECT_EQ(writtenRows(r, 1), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 3191}}));
    EXPECT_EQ(writtenRows(r, 0), (std::vector<std::pair<std::int32_t, std::int32_t>>{{4096, 4999}}));
    EXPECT_EQ(r.findInColumn(0, 0, Height - 1, Raster::Band), -1);

    // The next row of column 1 is the first of block 2: marked on its own.
    r.write(1, 3192, Raster::Band);
    EXPECT_EQ(writtenRows(r, 1), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 4999}}));

    // Ink written through at() counts once it is marked.
    r.at(2, 10) = Raster::Band;
    r.markWritten(2, 10, 10);
    EXPECT_EQ(r.read(2, 10), Raster::Band);
    EXPECT_EQ(r.findInColumn(2, 0, Height - 1, Raster::Band), 10);
    // Writing Background marks nothing.
    Raster blank;
    ASSERT_TRUE(blank.setSize(2, 2));
    blank.write(0, 0, Raster::Background);
    EXPECT_TRUE(writtenRows(blank, 0).empty());
}

TEST(Raster, MovingKeepsTheCellsAndNewSizeClearsThem)
{
    Raster r;
    ASSERT_TRUE(r.setSize(3, Height));
    r.write(2, 4999, Raster::Band);
    Raster moved = std::move(r);
    EXPECT_EQ(moved.read(2, 4999), Raster::Band);
    EXPECT_EQ(moved.findInColumn(2, 0, Height - 1, Raster::Band), 4999);
    ASSERT_TRUE(moved.setSize(3, Height));
    EXPECT_EQ(moved.read(2, 4999), Raster::Background);
    EXPECT_TRUE(writtenRows(moved, 2).empty());
}
