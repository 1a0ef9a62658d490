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

#include "builder/BuildParameters.h"
#include "builder/CellSet.h"
#include "builder/Potok.h"
#include "builder/Texts.h"
#include "builder/WalkStep.h"
#include "platform/Beep.h"

void Potok::traceOuterZone(Raster& raster)
{
    const std::int64_t linesBefore = pointLinesWritten;
    trackGrid_.reset();
    tracingInner_ = false;

    // Start search: column by column, top down; only Band counts. Without
    // any Band the walk starts just outside the lower right corner, where its
    // first step meets mask 0 and ends as a table error.
    stepCount = 0;
    curX = raster.width();
    curY = raster.height();
    for (std::int32_t x = 0; x < raster.width(); ++x) {
        const std::int32_t y = raster.findInColumn(x, 0, raster.height() - 1, Raster::Band);
        if (y >= 0) {
            curX = x;
            curY = y;
            stepCount = 1;
            break;
        }
    }
    startX = curX;
    startY = curY;

    StatusText = texts::Blank;
    showAlert();
    StatusText = texts::Blank;
    showInnerStatus();
    runLength = 0;

    // Each cell the walk reaches becomes a point line of the outer zone:
    // every cell, or only the ends of straight runs.
    auto output = [&](CellPos c) {
        outBreakCode = 0;
        if (buildOuter != 1)
            return;
        if (filterOuter == 0)
            writeCellPoint(raster, c, 0);
        else if (filterOuter == 1)
            filterRunCell(raster, c, outerFilterStrength, outerFilterStrength, outerFilterStrength, 0);
    };
    // The set holds the start and every cell moved onto (WalkStep.h).
    CellSet stoodOn;
    stoodOn.insert({startX, startY});
    std::int64_t moves = 0;
    bool walked = false;
    while (!stopRequested()) {
        walked = true;
        ++stepCount;
        if (buildInner == 1)
            raster.write(curX, curY, Raster::Visited);
        if (walkStep(raster, outer_zone::Transitions, stoodOn))
            ++moves;
        output({curX, curY});

        if (stepCount == 1)
            break;
        if (stepCount > outer_zone::StepLimit)
            break;
        if (curX == startX && curY == startY) {
            if (buildInner == 1)
                raster.write(curX, curY, Raster::Visited);
            break;
        }
    }

    // End of the walk. A walk stopped at the limit has written a cut outline,
    // which the polygon closes straight back to the start.
    outerWalk = {};
    outerWalk.steps = moves;
    // A cancel before the first step leaves stepCount as the start search
    // left it; it is no table error.
    if (!walked)
        outerWalk.end = WalkEnd::Cancelled;
    else if (stepCount == 1)
        outerWalk.end = WalkEnd::TableError;
    else if (curX == startX && curY == startY)
        outerWalk.end = WalkEnd::Closed;
    else if (stepCount > outer_zone::StepLimit)
        outerWalk.end = WalkEnd::StepLimit;
    else
        outerWalk.end = WalkEnd::Cancelled;
    if (outerWalk.end == WalkEnd::Closed && buildOuter == 1 && filterOuter == 1)
        closeFilteredRing(raster, 0);
    if (stepCount != 1 && buildOuter == 1) {
        StatusText = texts::OuterDone;
        showOuterStatus();
        platform::Beep(500, 50);
    }
    if (stepCount > outer_zone::OziWarningSteps) {
        StatusText = texts::OuterOziErrors;
        showOuterStatus();
    }
    outerPointLines = pointLinesWritten - linesBefore;
    if (verbose != 0 || resolutionHints != 1)
        return;

    // Advice for large tracks, whose raster and outline grow large at a
    // fine resolution.
    for (const ResolutionHint& hint : ResolutionHints) {
        if (hint.appliesTo(trackBounds) && resolution < hint.resolution) {
            StatusText = texts::useResolution(hint.resolution);
            showAlert();
        }
    }
}
