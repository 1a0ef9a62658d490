#pragma once
// The transition table of the hole trace, as data.
//
// A hole is traced on the band cells along its edge, with the band on the
// right and the hole on the left, which takes the trace round the hole
// counter-clockwise (north up). At each cell the neighbour mask (Walk.h)
// picks the move. Every move goes to a set neighbour whose predecessor in
// clockwise order (N, NE, E, SE, S, SW, W, NW, N) is clear. Where the rule
// names more than one neighbour, the table decides; a mask without a row is a
// transition-table error, even where the rule would name a neighbour.
//
// This table is not the outer walk's (BoundaryTracer.h): the two agree
// wherever both have a row, but each lists masks that the other treats as an
// error (109 and 238 have rows only here; 7, 14, 20 and sixteen more only
// there).
#include "builder/Walk.h"
#include "builder/ZoneWalk.h"

#include <cstdint>

namespace inner_zones {

// A zone that has not come back to its start cell after this many steps ends,
// and the search with it.
inline constexpr std::int32_t StepLimit = 250000;
// A zone of more steps than this may be more than the receiving program
// (OziExplorer) handles well: the build says so of the last zone walked, and
// keeps it.
inline constexpr std::int32_t OziWarningSteps = 200000;

// Indexed by the neighbour mask. 49 masks have a row.
inline constexpr outline_walk::Table Transitions = outline_walk::makeTable({
    // West, along the hole's top edge, the hole to the south (W set, SW
    // clear).
    {outline_walk::W, {11, 15, 31, 159}},
    // North-west, round a corner where the hole reaches west (NW set, W
    // clear).
    {outline_walk::NW, {23, 55, 151, 183, 211, 215, 241, 243, 245, 247}},
    // North, up the hole's east side, the hole to the west (N set, NW clear).
    {outline_walk::N, {22, 118, 150, 182, 214, 246}},
    // North-east, where the bottom edge turns up (NE set, N clear).
    {outline_walk::NE, {148, 212, 236, 237, 244, 252, 253}},
    // East, along the hole's bottom edge, the hole to the north (E set, NE
    // clear).
    {outline_walk::E, {208, 240, 248, 249}},
    // South-east, where the west side turns into the bottom edge (SE set, E
    // clear).
    {outline_walk::SE, {203, 207, 224, 232, 233, 235, 238, 239}},
    // South, down the hole's west side, the hole to the east (S set, SE
    // clear).
    {outline_walk::S, {104, 105, 107, 109, 110, 111}},
    // South-west, off the start cell above the hole's top left cell, or where
    // the top edge turns down (SW set, S clear).
    {outline_walk::SW, {43, 47, 63, 191}},
});

} // namespace inner_zones

// One zone of the hole search: the Band cell above the hole's top cell it
// started on, the moves it made and how it ended.
struct ZoneTrace {
    CellPos start;
    std::int64_t moves = 0;
    WalkEnd end = WalkEnd::NotWalked;
};

// What the hole search walked.
struct InnerZonesWalk {
    // The zones' vertices as written, one ring per zone that wrote a line.
    std::vector<WalkedRing> rings;
    // Every zone traced, in search order.
    std::vector<ZoneTrace> zones;
    // The zone that ended the search early; NotWalked when every zone closed.
    WalkReport cut;
    // As the last zone left its counter: 1 when it ended the search (a table
    // error or a cancel), past StepLimit at the limit, 0 without a zone.
    std::int32_t stepCount = 0;
    CellPos last;               // where the last zone stood when it ended
    std::uint32_t lastMask = 0; // that cell's neighbour mask
};

// Finds the band's holes column by column from the outer outline the outer
// walk marked Visited, and traces each counter-clockwise, handing each
// vertex to `sink` as it is written (a zone's first line with code 1 and
// last value 1).
InnerZonesWalk traceInnerZones(Raster& raster, const WalkSetup& setup, ZoneSink& sink, WalkStatus& status);
