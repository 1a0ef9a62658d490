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
    outLatMicro = static_cast<std::int32_t>(vertex.lat);
    // A track across the antimeridian is drawn with longitudes past +-180;
    // every written point is back on -180..180, so a ring may jump across.
    outLonMicro = clampToInt32(ground::wrapLongitude(vertex.lon));
    const GeoPoint point{outLonMicro, outLatMicro};
    ring->points.push_back(point);
    ring->cells.push_back(cell);
    sink.vertex({cell, point, outBreakCode, lastValue});
    // Kept for the fields' documented meaning: whole degrees and the fraction.
    outLatDeg = outLatMicro / 1000000;
    outLonDeg = outLonMicro / 1000000;
    outLatMicro = std::abs(outLatMicro % 1000000);
    outLonMicro = std::abs(outLonMicro % 1000000);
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

// The straight-run filter shared by the outer and the inner zones.
//
// runBuffer[0] is the base cell of the current run and runBuffer[4], four
// steps on, fixes its direction; runLength is the index at which this step's
// cell is stored. A run is tested from its sixth cell (index 5) on:
//   slanted  (r4 differs from r0 in both x and y): progress along y and along
//            x, each in units of the r0-to-r4 displacement, must agree within
//            strength * 0.1 + 0.6;
//   vertical (same column): the cell must stay within `strength` columns of r0;
//   horizontal (same row): within `rowsBelow` rows below and `rowsAbove` rows
//            above r0 (the outer zone uses the strength both ways, the inner
//            zones one and two more).
// A test that fires writes the previous cell, the last one that still belonged
// to the run, and starts a new run from it. A run that fills index 999 is cut
// there: that cell is written and becomes the next base.
//
// The tests bound how far a run strays from its direction, not how deep the
// line between its ends cuts into the band: at a narrow band or a strong
// filter that line can pass beyond the track. Before a run's end is written,
// keepTrackAcross writes the run's cells that the track needs.
void ZoneWalk::filterRunCell(CellPos c, int strength, int rowsBelow, int rowsAbove,
                          std::int32_t lastValue)
{
    if (runLength == 0) {
        writeCellPoint(c, lastValue);
        ringFirst = c;
    }
    runBuffer[static_cast<std::size_t>(runLength)] = c;

    if (runLength > 4 && runLength < 1000) {
        auto endRunAtPrevious = [&] {
            --runLength;
            const CellPos p = runBuffer[static_cast<std::size_t>(runLength)];
            keepTrackAcross(std::span(runBuffer.data(), static_cast<std::size_t>(runLength) + 1), lastValue);
            writeCellPoint(p, lastValue);
            runBuffer[0] = p;
            runLength = 1;
            runBuffer[1] = c;
        };
        CellPos r0 = runBuffer[0];
        CellPos r4 = runBuffer[4];
        if (r4.x != r0.x && r4.y != r0.y) {
            ratioY = static_cast<float>(static_cast<double>(c.y - r0.y) / (r4.y - r0.y));
            ratioX = static_cast<float>(static_cast<double>(c.x - r0.x) / (r4.x - r0.x));
            const double difference = static_cast<double>(ratioY) - static_cast<double>(ratioX);
            const double tolerance = strength * 0.1 + 0.6;
            if (difference > tolerance || difference < -tolerance)
                endRunAtPrevious();
        }
        r0 = runBuffer[0];
        r4 = runBuffer[4];
        if (r4.x == r0.x) {
            const std::int32_t dx = c.x - r0.x;
            if (dx > strength || dx < -strength)
                endRunAtPrevious();
        }
        r0 = runBuffer[0];
        r4 = runBuffer[4];
        if (r4.y == r0.y) {
            const std::int32_t dy = c.y - r0.y;
            if (dy > rowsBelow || dy < -rowsAbove)
                endRunAtPrevious();
        }
    }

    if (runLength > 998) {
        keepTrackAcross(std::span(runBuffer.data(), static_cast<std::size_t>(runLength) + 1), lastValue);
        runLength = 0;
        writeCellPoint(c, lastValue);
        runBuffer[0] = c;
    }
    ++runLength;
}

void ZoneWalk::closeFilteredRing(std::int32_t lastValue)
{
    // The cells after the last one written, the start among them, and the
    // ring's first cell, which the closing line goes back to.
    if (runLength < 1 || runLength >= static_cast<std::int32_t>(runBuffer.size()))
        return;
    std::vector<CellPos> stretch(runBuffer.begin(), runBuffer.begin() + runLength);
    stretch.push_back(ringFirst);
    keepTrackAcross(stretch, lastValue);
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
void ZoneWalk::keepTrackAcross(std::span<const CellPos> path, std::int32_t lastValue)
{
    if (path.size() < 3)
        return;
    // How far the cell k strays from the line from path[i] to path[j], times
    // the line's length: positive away from the band (to the left of the
    // walk, which keeps the band on its right), negative towards it. A line
    // of no length (a ring that closes on its one written cell) has every
    // cell away from it, by the square of its distance.
    auto stray = [&](std::size_t i, std::size_t j, std::size_t k) -> double {
        const double lx = path[j].x - path[i].x, ly = path[j].y - path[i].y;
        const double cx = path[k].x - path[i].x, cy = path[k].y - path[i].y;
        return lx == 0 && ly == 0 ? cx * cx + cy * cy : ly * cx - lx * cy;
    };
    const std::size_t last = path.size() - 1;
    const double margin = setup.bandWidth / 2 - 2.5 * std::sqrt(2.0) - 0.25;
    const double lx = path[last].x - path[0].x, ly = path[last].y - path[0].y;
    const double allowed = lx == 0 && ly == 0 ? margin * std::abs(margin) : margin * std::hypot(lx, ly);
    double farthest = 0;
    std::int32_t rowLo = path[0].y, rowHi = rowLo;
    for (std::size_t k = 1; k <= last; ++k) {
        if (k < last)
            farthest = std::max(farthest, stray(0, last, k));
        rowLo = std::min(rowLo, path[k].y);
        rowHi = std::max(rowHi, path[k].y);
    }
    // Rows past a pole are written on it, and the bound does not hold there.
    const RasterFrame& f = setup.frame;
    auto latitudeOf = [&](std::int32_t row) { return f.latitude(row); };
    const bool pastPole = latitudeOf(rowLo) > ground::QuarterTurn || latitudeOf(rowHi) < -ground::QuarterTurn;
    // Without the track (a walk on its own) there is no point to keep.
    if ((farthest < allowed && !pastPole) || !setup.track)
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
