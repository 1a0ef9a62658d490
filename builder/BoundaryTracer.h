#pragma once
// The outer transition table: for each neighbour mask, the move that the
// outer walk makes from a cell with that neighbourhood.
//
// Mask bits (Raster::neighbourMask): 1 NW, 2 N, 4 NE, 8 W, 16 E, 32 SW,
// 64 S, 128 SE; a bit is set when that neighbour is Band or Visited. dx is
// the change of column, dy the change of row (+1 = one row south).
//
// The walk keeps the band on its right and the outside on its left, so it
// goes clockwise round the band as drawn with north up: eastward along the
// top edge, southward down the east edge. Every row moves to a set neighbour
// whose predecessor in clockwise order (N, NE, E, SE, S, SW, W, NW) is clear,
// and every listed mask has a clear neighbour among N, E, S and W. Where that
// rule allows more than one move (14: N or W; 143 and 203: SE or W) the row
// below decides, and a mask without a row ends the walk as a table error even
// where the rule would name a single move (41, 254). The rows are what binds.
#include <array>
#include <cstdint>

namespace outer_zone {

// A walk that has not come back to its start cell after this many steps
// stops there; the outline it wrote is cut.
inline constexpr std::int32_t StepLimit = 150000;

struct Move {
    std::int8_t dx = 0;
    std::int8_t dy = 0;
    bool listed = false; // false: no row, a table error
};

namespace detail {

struct Row {
    std::uint8_t mask;
    Move move;
};

inline constexpr Move N{0, -1, true}, NE{+1, -1, true}, E{+1, 0, true}, SE{+1, +1, true};
inline constexpr Move S{0, +1, true}, SW{-1, +1, true}, W{-1, 0, true}, NW{-1, -1, true};

// Grouped by move. In each group the neighbour before the move in clockwise
// order is clear: that is the outside, on the walk's left.
inline constexpr Row Rows[] = {
    // East along a top edge: N clear, E set.
    {144, E}, {208, E}, {216, E}, {217, E}, {240, E}, {248, E}, {249, E},
    // South-east, round a corner or down a slope facing north-east: E clear, SE set.
    {203, SE}, {206, SE}, {207, SE}, {224, SE}, {232, SE}, {233, SE}, {235, SE}, {239, SE},
    // South down an east edge: SE clear, S set.
    {104, S}, {105, S}, {107, S}, {110, S}, {111, S},
    // South-west, round a corner or down a slope facing south-east: S clear, SW set.
    {43, SW}, {47, SW}, {62, SW}, {63, SW}, {175, SW}, {187, SW}, {191, SW},
    // West along a bottom edge: SW clear, W set.
    {11, W}, {14, W}, {15, W}, {30, W}, {31, W}, {143, W}, {155, W}, {159, W},
    // North-west, round a corner or up a slope facing south-west: W clear, NW set.
    {7, NW}, {21, NW}, {23, NW}, {55, NW}, {119, NW}, {151, NW}, {183, NW},
    {211, NW}, {213, NW}, {215, NW}, {241, NW}, {243, NW}, {245, NW}, {247, NW},
    // North up a west edge: NW clear, N set.
    {22, N}, {118, N}, {150, N}, {182, N}, {214, N}, {246, N},
    // North-east, round a corner or up a slope facing north-west: N clear, NE
    // set. The walk's first step is always here or in the first group: the
    // start cell has band only to its NE, E, SE and S (masks 20, 148, 212;
    // 144, 208).
    {20, NE}, {124, NE}, {148, NE}, {212, NE}, {221, NE}, {228, NE},
    {236, NE}, {237, NE}, {244, NE}, {252, NE}, {253, NE},
};

constexpr std::array<Move, 256> indexByMask()
{
    std::array<Move, 256> table{};
    for (const Row& row : Rows)
        table[row.mask] = row.move;
    return table;
}

} // namespace detail

// Indexed by the mask; 66 entries are listed, the other 190 are table errors.
inline constexpr std::array<Move, 256> Transitions = detail::indexByMask();

} // namespace outer_zone
