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

#include <bit>
#include <cstdint>

namespace {

// The row scan of column x from row `from` down: the next Visited cell with
// Band directly below opens a descent through the band (the last row
// cannot: below it lies the outside); the first cell of the descent that is
// not Band either ends it (Visited: the scan goes on below that cell) or is
// the top cell of a hole, whose row is returned. -1 when the column has no
// further hole. The column is read a chunk of rows at a time as bit masks,
// so the band's runs cost a few word operations each rather than a read
// per cell, and tiles never written are skipped unread.
std::int32_t nextHoleTop(const Raster& raster, std::int32_t x, std::int32_t from)
{
    const std::int32_t height = raster.height();
    const std::int32_t chunk = raster.chunkRows();
    const std::uint64_t all = chunk == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << chunk) - 1;
    // The chunk read last: nothing changes during the scan, so a chunk is
    // read once however many runs of the band it holds.
    std::int32_t base = -1;
    Raster::CellBits bits;
    auto load = [&](std::int32_t row) {
        const std::int32_t first = row & ~(chunk - 1);
        if (first != base) {
            base = first;
            bits = raster.cellBits(x, base);
        }
    };
    for (std::int32_t y = from; y < height - 1;) {
        if ((y & ~(chunk - 1)) != base) {
            y = raster.nextWrittenRow(x, y);
            if (y >= height - 1)
                break;
            load(y);
        }
        // Band below each row; the chunk's last row looks into the next one.
        std::uint64_t bandBelow = bits.band >> 1;
        if ((bits.visited >> (chunk - 1) & 1) != 0 && raster.read(x, base + chunk) == Raster::Band)
            bandBelow |= std::uint64_t(1) << (chunk - 1);
        const std::uint64_t openers = bits.visited & bandBelow & (all << (y - base));
        if (openers == 0) {
            y = base + chunk;
            continue;
        }
        // The descent: the first row after the opener that is not Band.
        std::int32_t end = base + std::countr_zero(openers) + 1;
        for (;;) {
            load(end);
            const std::uint64_t notBand = ~bits.band & all & (all << (end - base));
            if (notBand != 0) {
                end = base + std::countr_zero(notBand);
                break;
            }
            end = base + chunk;
        }
        if (end >= height)
            break;
        if ((bits.visited >> (end - base) & 1) == 0)
            return end;
        y = end + 1;
    }
    return -1;
}

} // namespace

void Potok::traceInnerZones(Raster& raster)
{
    const std::int32_t width = raster.width();
    // Written as the last value of every point line: 1 on a zone's first line,
    // which with its code 1 opens a new segment of the polygon.
    std::int32_t firstPointFlag = 0;
    CellSet stoodOn;
    innerWalk = {};
    int zonesTraced = 0;
    tracingInner_ = true;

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
            if (stopRequested()) {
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
        const bool closed = stepCount != 1 && stepCount <= inner_zones::StepLimit;
        if (closed && filterInner == 1)
            closeFilteredRing(raster, firstPointFlag);
        if (pointLinesWritten > linesBefore)
            ++innerZonesWritten;
        if (!closed)
            innerWalk = {tableError ? WalkEnd::TableError : cancelled ? WalkEnd::Cancelled : WalkEnd::StepLimit,
                         moves, zonesTraced};
        return closed;
    };

    // The search begins half a band width in from the western edge, the
    // column of the westernmost track point; columns further west are not
    // searched.
    for (curX = bandWidth / 2 > 0 ? bandWidth / 2 : 0; curX < width; ++curX) {
        curY = 0;
        for (;;) {
            const std::int32_t top = nextHoleTop(raster, curX, curY);
            if (top < 0)
                break;
            // The zone starts on the Band cell above the hole's top cell.
            curY = top - 1;
            if (!traceZone())
                return;
            // Back on the start cell: the scan goes on at the hole's top cell,
            // crosses the hole and descends again from its lower edge.
            curY = top;
        }

        if (stopRequested()) {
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
