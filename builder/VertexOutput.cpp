// Vertex filter and point output: what becomes of each cell the outer walk
// reaches, and how a cell turns back into latitude and longitude.
#include "builder/Texts.h"
#include "builder/ZoneWalk.h"
#include "values/GroundScale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

std::int32_t clampToInt32(std::int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
}

} // namespace

// A cell back to latitude and longitude by the raster's frame
// (builder/RasterFrame.h): the south-western corner of the micro-degrees it
// stands for.
//
// A band that reaches past a pole has rows beyond +-90 degrees; they are
// written on the pole itself, where a reader takes them, and the ring runs
// along it. A track point keeps its side of such a ring: a ray from it
// towards the other pole meets the ring where it met it before.
WrittenVertex ZoneWalk::cellVertex(CellPos cell) const
{
    const RasterFrame& f = setup.frame;
    return {f.longitude(cell.x), std::clamp(f.latitude(cell.y), -ground::QuarterTurn, ground::QuarterTurn)};
}

void ZoneWalk::writeCellPoint(CellPos cell, std::int32_t lastValue)
{
    const WrittenVertex vertex = cellVertex(cell);
    // A track across the antimeridian is drawn with longitudes past +-180;
    // every written point is back on -180..180, so a ring may jump across.
    written = {clampToInt32(ground::wrapLongitude(vertex.lon)), static_cast<std::int32_t>(vertex.lat)};
    ring->points.push_back(written);
    ring->cells.push_back(cell);
    sink.vertex({cell, written, outBreakCode, lastValue});
}

bool ZoneWalk::tableError()
{
    status.show(StatusKind::Outer, texts::TableError);
    stepCount = 1;
    return false;
}

const TrackPointGrid& TrackNearOutline::grid()
{
    if (!grid_) {
        // Buckets of 16 cells a side.
        const double cellLon = resolution_ / longitudeScale_;
        grid_ = std::make_unique<TrackPointGrid>(drawn_, static_cast<std::int64_t>(std::ceil(16 * cellLon)),
                                                 static_cast<std::int64_t>(16) * resolution_);
    }
    return *grid_;
}

// The straight-run filter's rare parts (WalkStep.h has the test each step
// makes): the first cell of a ring, a run's end, a run cut at index 999.
void ZoneWalk::startRing(CellPos c, std::int32_t lastValue)
{
    writeCellPoint(c, lastValue);
    ringFirst = c;
}

void ZoneWalk::endRunAtPrevious(CellPos c, std::int32_t lastValue)
{
    --runLength;
    const CellPos p = runBuffer[static_cast<std::size_t>(runLength)];
    keepTrackAcross(std::span(runBuffer.data(), static_cast<std::size_t>(runLength) + 1), lastValue);
    writeCellPoint(p, lastValue);
    runBuffer[0] = p;
    runLength = 1;
    runBuffer[1] = c;
}

void ZoneWalk::cutRun(CellPos c, std::int32_t lastValue)
{
    keepTrackAcross(std::span(runBuffer.data(), static_cast<std::size_t>(runLength) + 1), lastValue);
    runLength = 0;
    writeCellPoint(c, lastValue);
    runBuffer[0] = c;
}

void ZoneWalk::closeFilteredRing(std::int32_t lastValue)
{
    // The cells after the last one written, the start among them, and the
    // ring's first cell, which the closing line goes back to. The run is
    // over, so the first cell takes the place after its last.
    if (runLength < 1 || runLength >= static_cast<std::int32_t>(runBuffer.size()))
        return;
    runBuffer[static_cast<std::size_t>(runLength)] = ringFirst;
    keepTrackAcross(std::span(runBuffer.data(), static_cast<std::size_t>(runLength) + 1), lastValue);
}

// The stretch from path.front() to path.back() is to be written as one line.
// A cheap bound settles most stretches: the band reaches bandWidth / 2 cells
// beyond each track cell's centre, an outline cell lies within a diagonal of
// a cell outside the band, and a vertex, like a track point, within half a
// diagonal of a cell's centre; so every point of the outline's lines keeps
// bandWidth / 2 - 2.5 diagonals from the track. The line takes from the band
// only where the stretch bulges out beyond it, away from the band, and what
// it takes lies within that bulge's depth of the stretch: a line from which
// no cell bulges out as far as that distance leaves the track where it was.
// Where the stretch bends towards the band, the line adds to it, which
// loses nothing. A quarter cell more covers the written longitudes'
// truncation. Otherwise the track's points near the stretch are tested
// exactly, and where one would change sides the stretch is split at the cell
// farthest from its line, which is written, and both halves are tested again.
double ZoneWalk::trackMargin(std::int32_t bandWidth)
{
    return bandWidth / 2 - 2.5 * std::sqrt(2.0) - 0.25;
}

void ZoneWalk::keepTrackAcross(std::span<const CellPos> path, std::int32_t lastValue)
{
    if (path.size() < 3)
        return;
    // How far the cell k strays from the line from path[i] to path[j], times
    // the line's length: positive away from the band (to the left of the
    // walk, which keeps the band on its right), negative towards it. A line
    // of no length (a ring that closes on its one written cell) has every
    // cell away from it, by the square of its distance. Whole numbers: the
    // cells are at most a run's length apart.
    auto stray = [&](std::size_t i, std::size_t j, std::size_t k) -> std::int64_t {
        const std::int64_t lx = path[j].x - path[i].x, ly = path[j].y - path[i].y;
        const std::int64_t cx = path[k].x - path[i].x, cy = path[k].y - path[i].y;
        return lx == 0 && ly == 0 ? cx * cx + cy * cy : ly * cx - lx * cy;
    };
    const std::size_t last = path.size() - 1;
    const CellPos from = path[0];
    const std::int64_t lx = path[last].x - from.x, ly = path[last].y - from.y;
    const double margin = trackMargin_;
    // The bound runs on every run's end: the stray of each cell is taken as
    // ly * x - lx * y, the same for every cell of the line less the start's.
    std::int64_t farthest = 0;
    double allowed = 0;
    if (lx == 0 && ly == 0) {
        for (std::size_t k = 1; k < last; ++k)
            farthest = std::max(farthest, stray(0, last, k));
        allowed = margin * std::abs(margin);
    } else {
        const std::int64_t base = ly * from.x - lx * from.y;
        std::int64_t most = base;
        for (std::size_t k = 1; k < last; ++k)
            most = std::max(most, ly * path[k].x - lx * path[k].y);
        farthest = most - base;
        allowed = margin * std::sqrt(static_cast<double>(lx * lx + ly * ly));
    }
    // Rows past a pole are written on it, and the bound does not hold there.
    // The path's rows lie within `last` of its first (a step moves one row at
    // most), so only a path that may reach past a pole has its rows read.
    const RasterFrame& f = setup.frame;
    auto pastPole = [&](std::int64_t rowLo, std::int64_t rowHi) {
        return f.latitude(rowLo) > ground::QuarterTurn || f.latitude(rowHi) < -ground::QuarterTurn;
    };
    const auto reach = static_cast<std::int64_t>(last);
    bool nearPole = pastPole(from.y - reach, from.y + reach);
    if (nearPole) {
        std::int32_t rowLo = from.y, rowHi = rowLo;
        for (const CellPos c : path) {
            rowLo = std::min(rowLo, c.y);
            rowHi = std::max(rowHi, c.y);
        }
        nearPole = pastPole(rowLo, rowHi);
    }
    // Without the track (a walk on its own) there is no point to keep.
    if ((static_cast<double>(farthest) < allowed && !nearPole) || !setup.track)
        return;

    const TrackPointGrid& grid = setup.track->grid();
    std::vector<WrittenVertex> vertices;
    vertices.reserve(path.size());
    for (const CellPos c : path)
        vertices.push_back(cellVertex(c));

    std::vector<std::size_t> kept;
    std::vector<std::pair<std::size_t, std::size_t>> pending{{0, last}};
    while (!pending.empty()) {
        const auto [i, j] = pending.back();
        pending.pop_back();
        if (j - i < 2 || !grid.cutMovesPoint(std::span(vertices).subspan(i, j - i + 1)))
            continue;
        std::size_t split = i + 1;
        for (std::size_t k = i + 2; k < j; ++k)
            if (std::abs(stray(i, j, k)) > std::abs(stray(i, j, split)))
                split = k;
        kept.push_back(split);
        pending.push_back({i, split});
        pending.push_back({split, j});
    }
    std::sort(kept.begin(), kept.end());
    for (const std::size_t k : kept)
        writeCellPoint(path[k], lastValue);
}
