#pragma once
// The outer transition table: for each neighbour mask, the move that the
// outer walk makes from a cell with that neighbourhood.
//
// Masks and moves are those of Walk.h.
//
// The walk keeps the band on its right and the outside on its left, so it
// goes clockwise round the band as drawn with north up: eastward along the
// top edge, southward down the east edge. Every row moves to a set neighbour
// whose predecessor in clockwise order (N, NE, E, SE, S, SW, W, NW) is clear,
// and every listed mask has a clear neighbour among N, E, S and W. Where that
// rule allows more than one move (14: N or W; 143 and 203: SE or W) the row
// below decides, and a mask without a row ends the walk as a table error even
// where the rule would name a single move (41, 254). The rows are what binds.
#include "builder/Walk.h"
#include "builder/ZoneWalk.h"

#include <cstdint>

namespace outer_zone {

// A walk that has not come back to its start cell after this many steps
// stops there; the outline it wrote is cut.
inline constexpr std::int32_t StepLimit = 150000;
// An outline of more steps than this may be more than the receiving program
// (OziExplorer) handles well: the build says so, and the outline is kept.
inline constexpr std::int32_t OziWarningSteps = 100000;

// Grouped by move. In each group the neighbour before the move in clockwise
// order is clear: that is the outside, on the walk's left.
// Indexed by the mask; 66 entries are listed, the other 190 are table errors.
inline constexpr outline_walk::Table Transitions = outline_walk::makeTable({
    // East along a top edge: N clear, E set.
    {outline_walk::E, {144, 208, 216, 217, 240, 248, 249}},
    // South-east, round a corner or down a slope facing north-east: E clear, SE set.
    {outline_walk::SE, {203, 206, 207, 224, 232, 233, 235, 239}},
    // South down an east edge: SE clear, S set.
    {outline_walk::S, {104, 105, 107, 110, 111}},
    // South-west, round a corner or down a slope facing south-east: S clear, SW set.
    {outline_walk::SW, {43, 47, 62, 63, 175, 187, 191}},
    // West along a bottom edge: SW clear, W set.
    {outline_walk::W, {11, 14, 15, 30, 31, 143, 155, 159}},
    // North-west, round a corner or up a slope facing south-west: W clear, NW set.
    {outline_walk::NW, {7, 21, 23, 55, 119, 151, 183, 211, 213, 215, 241, 243, 245, 247}},
    // North up a west edge: NW clear, N set.
    {outline_walk::N, {22, 118, 150, 182, 214, 246}},
    // North-east, round a corner or up a slope facing north-west: N clear, NE
    // set. The walk's first step is always here or in the first group: the
    // start cell has band only to its NE, E, SE and S (masks 20, 148, 212;
    // 144, 208).
    {outline_walk::NE, {20, 124, 148, 212, 221, 228, 236, 237, 244, 252, 253}},
});

} // namespace outer_zone

// What the outer walk walked.
struct OuterZoneWalk {
    WalkReport report;
    // The outer zone's vertices as written; none without buildOuter.
    WalkedRing ring;
    // As the walk left its counter: 1 after a walk that failed (a table
    // error, or a raster without band), else the steps made plus one.
    std::int32_t stepCount = 0;
    CellPos start; // where the walk began
    CellPos last;  // where it stood when it ended
    std::uint32_t lastMask = 0; // that cell's neighbour mask
    bool closed() const { return report.end == WalkEnd::Closed; }
};

// Walks the band's outline clockwise from the topmost Band cell of its
// leftmost column, handing each vertex of the outer zone to `sink` as it is
// written, and marks the cells stood on Visited where buildInner is set.
OuterZoneWalk traceOuterZone(Raster& raster, const WalkSetup& setup, ZoneSink& sink, WalkStatus& status);
