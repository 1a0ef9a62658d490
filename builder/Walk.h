#pragma once
// What the outer walk (BoundaryTracer.h) and the hole trace (InnerZones.h)
// share: a move, the eight moves by name, and a transition table built from
// rows, each row a move and the neighbour masks that take it.
//
// Mask bits (Raster::neighbourMask): 1 NW, 2 N, 4 NE, 8 W, 16 E, 32 SW,
// 64 S, 128 SE; a bit is set when that neighbour is Band or Visited. dx is
// the change of column, dy the change of row (+1 = one row south).
#include <array>
#include <cstdint>
#include <initializer_list>

namespace outline_walk {

struct Move {
    std::int8_t dx = 0;
    std::int8_t dy = 0;
    bool listed = false; // false: no row, a transition-table error
};

inline constexpr Move N{0, -1, true}, NE{+1, -1, true}, E{+1, 0, true}, SE{+1, +1, true};
inline constexpr Move S{0, +1, true}, SW{-1, +1, true}, W{-1, 0, true}, NW{-1, -1, true};

// Indexed by the neighbour mask.
using Table = std::array<Move, 256>;

struct Row {
    Move move;
    std::initializer_list<std::uint8_t> masks;
};

constexpr Table makeTable(std::initializer_list<Row> rows)
{
    Table table{};
    for (const Row& row : rows)
        for (const std::uint8_t mask : row.masks)
            table[mask] = row.move;
    return table;
}

} // namespace outline_walk
