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
    const Raster::ColumnChunks column = raster.columnChunks(x);
    const std::uint64_t all = chunk == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << chunk) - 1;
    // The chunk read last: nothing changes during the scan, so a chunk is
    // read once however many runs of the band it holds.
    std::int32_t base = -1;
    Raster::CellBits bits;
    auto load = [&](std::int32_t row) {
        const std::int32_t first = row & ~(chunk - 1);
        if (first != base) {
            base = first;
            bits = column.bits(base);
        }
    };
    for (std::int32_t y = from; y < height - 1;) {
        if ((y & ~(chunk - 1)) != base) {
            y = column.nextWrittenRow(y);
            if (y >= height - 1)
                break;
            load(y);
        }
        // Band below each row; the chunk's last row looks into the next one.
        std::uint64_t bandBelow = bits.band >> 1;
        if ((bits.visited >> (chunk - 1) & 1) != 0 && column.read(base + chunk) == Raster::Band)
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

InnerZonesWalk traceInnerZones(Raster& raster, const WalkSetup& setup, ZoneSink& sink, WalkStatus& status)
{
    InnerZonesWalk result;
    ZoneWalk walk(setup, sink, status);
    const std::atomic<bool>& stop = *setup.stop;
    const std::int32_t width = raster.width();
    // Written as the last value of every point line: 1 on a zone's first line,
    // which with its code 1 opens a new segment of the polygon.
    std::int32_t firstPointFlag = 0;
    // The traces mark the cells they stand on in the raster (WalkStep.h);
    // the set is for walks that do not visit, and stays empty here.
    CellSet stoodOn;
    Raster::Walker cells(raster);
    int zonesTraced = 0;

    // Traces the zone whose start cell is (curX, curY), the Band cell above a
    // hole's top cell. The band stays on the right, so the first move goes
    // round the hole's top left corner and down its west side. False when
    // the zone ends the whole search: cancel, a table error, or the step
    // limit.
    auto traceZone = [&]() -> bool {
        walk.startX = walk.curX;
        walk.startY = walk.curY;
        walk.runLength = 0;
        walk.outBreakCode = 1;
        firstPointFlag = 1;
        walk.stepCount = 1;
        result.rings.emplace_back();
        walk.ring = &result.rings.back();
        ++zonesTraced;
        std::int64_t moves = 0;
        bool cancelled = false;
        bool tableError = false;
        for (;;) {
            ++walk.stepCount;
            // A cancelled step still runs to its end, point line included.
            if (stop.load(std::memory_order_relaxed)) {
                walk.stepCount = 1;
                cancelled = true;
            }
            if (walk.walkStep<true>(cells, inner_zones::Transitions, stoodOn))
                ++moves;
            else
                tableError = true;

            const CellPos cell{walk.curX, walk.curY};
            if (setup.filterInner)
                walk.filterRunCell(cell, setup.innerStrength, setup.innerStrength + 1, setup.innerStrength + 2,
                                   firstPointFlag);
            else
                walk.writeCellPoint(cell, firstPointFlag);
            walk.outBreakCode = 0;
            firstPointFlag = 0;

            if (walk.stepCount == 1 || walk.stepCount > inner_zones::StepLimit)
                break;
            if (walk.curX == walk.startX && walk.curY == walk.startY)
                break;
        }
        // The zone's cells back to plain Visited: the next zone starts with
        // none stood on, and the search reads the raster's three states.
        cells.endWalk();
        const bool closed = walk.stepCount != 1 && walk.stepCount <= inner_zones::StepLimit;
        if (closed && setup.filterInner)
            walk.closeFilteredRing(firstPointFlag);
        if (result.rings.back().points.empty())
            result.rings.pop_back();
        const WalkEnd end = closed       ? WalkEnd::Closed
                            : tableError ? WalkEnd::TableError
                            : cancelled  ? WalkEnd::Cancelled
                                         : WalkEnd::StepLimit;
        result.zones.push_back({{walk.startX, walk.startY}, moves, end});
        if (!closed)
            result.cut = {end, moves, zonesTraced};
        return closed;
    };
    auto finish = [&] {
        result.stepCount = walk.stepCount;
        result.last = {walk.curX, walk.curY};
        result.lastMask = walk.NeighbourMask;
        return std::move(result);
    };

    int percentShown = -1;
    // The search begins half a band width in from the western edge, the
    // column of the westernmost track point; columns further west are not
    // searched.
    for (walk.curX = setup.bandWidth / 2 > 0 ? setup.bandWidth / 2 : 0; walk.curX < width; ++walk.curX) {
        walk.curY = 0;
        for (;;) {
            const std::int32_t top = nextHoleTop(raster, walk.curX, walk.curY);
            if (top < 0)
                break;
            // The zone starts on the Band cell above the hole's top cell.
            walk.curY = top - 1;
            if (!traceZone())
                return finish();
            // Back on the start cell: the scan goes on at the hole's top cell,
            // crosses the hole and descends again from its lower edge.
            walk.curY = top;
        }

        if (stop.load(std::memory_order_relaxed)) {
            walk.stepCount = 1;
            result.cut = {WalkEnd::Cancelled, 0, zonesTraced};
        }
        if (walk.stepCount == 1 || walk.stepCount > inner_zones::StepLimit)
            return finish();
        // The percent changes a hundred times at most over the columns, and
        // nothing else writes the inner zones' line during the search: a
        // column that leaves it as it was has nothing to show.
        const auto percent = static_cast<std::int32_t>(static_cast<std::int64_t>(walk.curX) * 100 / width);
        if (percent != percentShown) {
            percentShown = percent;
            status.columnsDone(percent);
        }
    }
    return finish();
}
