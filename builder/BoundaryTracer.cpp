// Boundary tracer: the outer outline of the band, walked clockwise, and what
// becomes of each cell the walk reaches (the outer zone's point lines).
//
// The walk starts on the topmost Band cell of the leftmost column that holds
// band, and moves one cell per step as the outer transition table
// (BoundaryTracer.h) says for the cell's neighbour mask. It ends
//   - back on its starting cell: the outline is closed;
//   - on a mask without a row, or on a cell it has already stood on
//     (WalkStep.h): a table error, stepCount 1;
//   - after 150000 steps;
//   - when the build is cancelled (polled before each step).
// With buildInner set, every cell stood on is marked Visited: the hole search
// of the inner zones starts from those marks. Visited counts like Band in a
// mask, so the marks never change the walk.
#include "builder/BoundaryTracer.h"

#include "builder/CellSet.h"
#include "builder/WalkStep.h"

OuterZoneWalk traceOuterZone(Raster& raster, const WalkSetup& setup, ZoneSink& sink, WalkStatus& status)
{
    OuterZoneWalk result;
    ZoneWalk walk(setup, sink, status);
    walk.ring = &result.ring;

    // Start search: column by column, top down; only Band counts. Without
    // any Band the walk starts just outside the lower right corner, where its
    // first step meets mask 0 and ends as a table error.
    walk.stepCount = 0;
    walk.curX = raster.width();
    walk.curY = raster.height();
    for (std::int32_t x = 0; x < raster.width(); ++x) {
        const std::int32_t y = raster.findInColumn(x, 0, raster.height() - 1, Raster::Band);
        if (y >= 0) {
            walk.curX = x;
            walk.curY = y;
            walk.stepCount = 1;
            break;
        }
    }
    walk.startX = walk.curX;
    walk.startY = walk.curY;
    walk.runLength = 0;

    // Each cell the walk reaches becomes a point line of the outer zone:
    // every cell, or only the ends of straight runs.
    auto output = [&](CellPos c) {
        walk.outBreakCode = 0;
        if (!setup.buildOuter)
            return;
        if (!setup.filterOuter)
            walk.writeCellPoint(c, 0);
        else
            walk.filterRunCell(c, setup.outerStrength, setup.outerStrength, setup.outerStrength, 0);
    };
    // The cells stood on: the start and every cell moved onto (WalkStep.h),
    // marked in the raster by a walk that marks Visited, else in the set.
    CellSet stoodOn;
    if (!setup.buildInner)
        stoodOn.insert({walk.startX, walk.startY});
    Raster::Walker cells(raster);
    std::int64_t moves = 0;
    bool walked = false;
    const std::atomic<bool>& stop = *setup.stop;
    while (!stop.load(std::memory_order_relaxed)) {
        walked = true;
        ++walk.stepCount;
        if (setup.buildInner ? walk.walkStep<true>(cells, outer_zone::Transitions, stoodOn)
                             : walk.walkStep<false>(cells, outer_zone::Transitions, stoodOn))
            ++moves;
        output({walk.curX, walk.curY});

        if (walk.stepCount == 1)
            break;
        if (walk.stepCount > outer_zone::StepLimit)
            break;
        if (walk.curX == walk.startX && walk.curY == walk.startY) {
            if (setup.buildInner)
                raster.write(walk.curX, walk.curY, Raster::Visited);
            break;
        }
    }

    cells.endWalk();

    // End of the walk. A walk stopped at the limit has written a cut outline,
    // which the polygon closes straight back to the start.
    result.report.steps = moves;
    // A cancel before the first step leaves stepCount as the start search
    // left it; it is no table error.
    if (!walked)
        result.report.end = WalkEnd::Cancelled;
    else if (walk.stepCount == 1)
        result.report.end = WalkEnd::TableError;
    else if (walk.curX == walk.startX && walk.curY == walk.startY)
        result.report.end = WalkEnd::Closed;
    else if (walk.stepCount > outer_zone::StepLimit)
        result.report.end = WalkEnd::StepLimit;
    else
        result.report.end = WalkEnd::Cancelled;
    if (result.report.end == WalkEnd::Closed && setup.buildOuter && setup.filterOuter)
        walk.closeFilteredRing(0);
    result.stepCount = walk.stepCount;
    result.start = {walk.startX, walk.startY};
    result.last = {walk.curX, walk.curY};
    result.lastMask = walk.NeighbourMask;
    return result;
}
