// The walked-cell set: a cell is found once added, in this walk only, on
// both sides of block edges and of zero, and after the table has grown.
#include "builder/CellSet.h"

#include <gtest/gtest.h>

TEST(CellSet, FindsWhatWasAddedInThisWalkOnly)
{
    CellSet set;
    EXPECT_FALSE(set.contains({0, 0}));
    // Neighbours across a block edge (8 x 8 blocks) and across zero.
    const CellPos cells[] = {{7, 7}, {8, 7}, {7, 8}, {8, 8}, {0, 0}, {-1, 0}, {0, -1}, {-8, -9}, {-2147483647, 5}};
    for (const CellPos c : cells) {
        EXPECT_TRUE(set.insert(c)) << c.x << ", " << c.y;
        EXPECT_FALSE(set.insert(c)) << c.x << ", " << c.y;
    }
    for (const CellPos c : cells)
        EXPECT_TRUE(set.contains(c)) << c.x << ", " << c.y;
    EXPECT_FALSE(set.contains({6, 7}));
    EXPECT_FALSE(set.contains({9, 8}));
    EXPECT_FALSE(set.contains({-1, -1}));

    set.clear();
    for (const CellPos c : cells)
        EXPECT_FALSE(set.contains(c)) << c.x << ", " << c.y;
    EXPECT_TRUE(set.insert({8, 8}));
    EXPECT_TRUE(set.contains({8, 8}));
    EXPECT_FALSE(set.contains({7, 7}));
}

TEST(CellSet, KeepsEveryCellAsTheTableGrows)
{
    // A long diagonal walk and a scattered one: thousands of blocks.
    CellSet set;
    for (int round = 0; round < 3; ++round) {
        for (std::int32_t i = 0; i < 20000; ++i) {
            ASSERT_TRUE(set.insert({i, i / 3}));
            ASSERT_TRUE(set.insert({i * 37 % 100003, -i - 1}));
        }
        for (std::int32_t i = 0; i < 20000; ++i) {
            ASSERT_TRUE(set.contains({i, i / 3}));
            ASSERT_TRUE(set.contains({i * 37 % 100003, -i - 1}));
            ASSERT_FALSE(set.insert({i, i / 3}));
        }
        EXPECT_FALSE(set.contains({1, 1}));
        set.clear();
    }
}
