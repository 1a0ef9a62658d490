// Inner zones: the holes of the band, found column by column and traced
// counter-clockwise, each appended to the output as a further segment.
//
// The search starts from the outer outline, which the outer walk has marked
// Visited: a Visited cell with Band directly below it opens a descent through
// the band, and the first Background cell under a Band cell on the way down
// is the top of a hole. Its trace marks the hole's edge Visited in turn, so
// the row scan that crosses the hole afterwards descends again from the
// hole's lower edge (a further hole below), and a later column meets the
// same hole's Visited edge instead of its top and does not trace it twice.
//
// The search itself changes no cell; only the zone traces write Visited.
#include "builder/InnerZones.h"

#include "builder/Potok.h"
#include "builder/WalkStep.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

void Potok::traceInnerZones(Raster& raster)
{
    const std::int32_t width = raster.width();
    const std::int32_t height = raster.height();
    // Written as the last value of every point line: 1 on a zone's first line,
    // which with its code 1 opens a new segment of the polygon.
    std::int32_t firstPointFlag = 0;
    CellSet stoodOn;
    innerWalk = {};
    int zonesTraced = 0;

    // Traces the zone whose start cell is (curX, curY), the Band cell above a
    // hole's top cell. The band stays on the right, so the first move goes
    // round the hole's top left corner and down its west side. False when
    // the zone ends the whole search: cancel, a table error, or the step
    // limit.
    auto traceZone = [&]() -> bool {
        startX = curX;
        startY = curY;
        runLength = 0;
        outBreakCode = 1;
        firstPointFlag = 1;
        stepCount = 1;
        stoodOn.clear();
        // The start and every cell moved onto (WalkStep.h).
        stoodOn.insert({startX, startY});
        const std::int64_t linesBefore = pointLinesWritten;
        ++zonesTraced;
        std::int64_t moves = 0;
        bool cancelled = false;
        bool tableError = false;
        for (;;) {
            ++stepCount;
            // A cancelled step still runs to its end, point line included.
            if (Terminated()) {
                stepCount = 1;
                cancelled = true;
            }
            raster.write(curX, curY, Raster::Visited);
            if (walkStep(raster, inner_zones::Transitions, stoodOn))
                ++moves;
            else
                tableError = true;

            const CellPos cell{curX, curY};
            if (filterInner == 1)
                filterRunCell(raster, cell, innerFilterStrength, innerFilterStrength + 1, innerFilterStrength + 2,
                              firstPointFlag);
            else
                writeCellPoint(raster, cell, firstPointFlag);
            outBreakCode = 0;
            firstPointFlag = 0;

            if (stepCount == 1 || stepCount > inner_zones::StepLimit)
                break;
            if (curX == startX && curY == startY)
                break;
        }
        if (pointLinesWritten > linesBefore)
            ++innerZonesWritten;
        const bool closed = stepCount != 1 && stepCount <= inner_zones::StepLimit;
        if (!closed)
            innerWalk = {tableError ? WalkEnd::TableError : cancelled ? WalkEnd::Cancelled : WalkEnd::StepLimit,
                         moves, zonesTraced};
        return closed;
    };

    // The search begins half a band width in from the western edge, the
    // column of the westernmost track point; columns further west are not
    // searched.
    for (curX = bandWidth / 2 > 0 ? bandWidth / 2 : 0; curX < width; ++curX) {
        // The raster is read column by column, top down.
        const Raster::Column column = raster.column(curX);
        curY = 0;
        while (curY < height) {
            // Row scan: the next Visited cell with Band directly below opens a
            // descent. The last row cannot: below it lies the outside.
            // Parts of the column the band never reached are skipped unread.
            const std::int32_t hit = raster.findInColumn(curX, curY, height - 2, Raster::Visited);
            if (hit < 0)
                break;
            curY = hit;
            if (column[curY + 1] != Raster::Band) {
                ++curY;
                continue;
            }
            // Descent through the band. Its first cell is Band, so the first
            // cell that is not Band either ends the descent (Visited: the scan
            // goes on below it) or is a hole's top cell under a Band cell.
            ++curY;
            while (curY < height && column[curY] == Raster::Band)
                ++curY;
            if (curY >= height)
                break;
            if (column[curY] == Raster::Visited) {
                ++curY;
                continue;
            }
            --curY;
            if (!traceZone())
                return;
            // Back on the start cell: the scan goes on at the hole's top cell,
            // crosses the hole and descends again from its lower edge.
            ++curY;
        }

        if (Terminated()) {
            stepCount = 1;
            innerWalk = {WalkEnd::Cancelled, 0, zonesTraced};
        }
        if (stepCount == 1 || stepCount > inner_zones::StepLimit)
            return;
        const auto percent = static_cast<std::int32_t>(static_cast<std::int64_t>(curX) * 100 / width);
        showColumnsDone(percent);
        progress = percent;
        showProgress();
    }
}
