// Track rasterizer: the first point to draw, the bounds of the track, the
// raster's size, and the track drawn into it as a band of `bandWidth` cells.
//
// Geometry: the raster's frame (builder/RasterFrame.h). Coordinates are
// saturated 32-bit micro-degrees, so spans reach 2^32: spans, sizes and cell
// positions are carried in 64 bits, and a raster too large to hold is refused.
#include "builder/Potok.h"
#include "builder/RasterFrame.h"
#include "builder/RoundPen.h"
#include "values/GroundScale.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace {

using pen::Cell;
using pen::RoundPen;

// Closes the one-cell gaps the pen leaves where two stretches of the route
// pass about one band width apart: specks, cracks and inlets of Background
// one cell wide, whose outlines the transition tables cannot walk. Repeatedly
// turns every Background cell with three or four Band neighbours among N, S,
// W and E into Band until nothing changes. Adding Band only adds neighbours,
// so the result does not depend on the order: one scan, and a stack for the
// cells whose count rose after the scan had passed them. Each cell changes at
// most once. The band grows by a fraction of a per mille and its edge moves
// by at most one cell; no hole wider than one cell is touched.
//
// Three of four neighbours include N or S, so a cell that fills lies in or
// right beside a chunk of its column that holds Band: the scan takes the
// chunks of the tiles the pen wrote, 64 rows at a time as bit masks, with
// the same rows of the columns either side, and finds the cells that may
// fill -- Background, with three of N, S, W and E -- by bit arithmetic,
// never reading the rest of the raster cell by cell. The band is freshly
// drawn: its only ink is Band, so the ink bits are the Band bits. The masks
// may go stale as cells fill; that is fine, since a filled cell puts its
// own neighbours on the stack, and closeFrom checks every cell afresh.
void closeOneCellGaps(Raster& raster)
{
    auto isBand = [&](std::int32_t x, std::int32_t y) { return raster.read(x, y) == Raster::Band; };
    auto fills = [&](std::int32_t x, std::int32_t y) {
        if (raster.read(x, y) != Raster::Background)
            return false;
        // Three of the four: stop at the second one missing.
        int missing = 0;
        for (const CellPos n : {CellPos{x, y - 1}, CellPos{x, y + 1}, CellPos{x - 1, y}, CellPos{x + 1, y}})
            if (!isBand(n.x, n.y) && ++missing > 1)
                return false;
        return true;
    };
    std::vector<CellPos> pending;
    auto closeFrom = [&](std::int32_t x, std::int32_t y) {
        if (!fills(x, y))
            return;
        pending.push_back({x, y});
        while (!pending.empty()) {
            const CellPos c = pending.back();
            pending.pop_back();
            if (fills(c.x, c.y)) {
                raster.write(c.x, c.y, Raster::Band);
                pending.push_back({c.x, c.y - 1});
                pending.push_back({c.x - 1, c.y});
                pending.push_back({c.x + 1, c.y});
                pending.push_back({c.x, c.y + 1});
            }
        }
    };
    const std::int32_t chunk = raster.chunkRows();
    const std::uint64_t chunkMask = chunk == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << chunk) - 1;
    const std::uint64_t lastBit = std::uint64_t(1) << (chunk - 1);
    raster.forInkChunks([&](std::int32_t x, std::int32_t base, std::uint64_t w, std::uint64_t band, std::uint64_t e,
                            bool bandAbove, bool bandBelow) {
        // Each row's N and S neighbours, the chunk's first and last rows
        // looking into the chunks above and below.
        const std::uint64_t n = (band << 1 | std::uint64_t(bandAbove)) & chunkMask;
        const std::uint64_t s = band >> 1 | (bandBelow ? lastBit : 0);
        // Rows beyond the raster's last have no ink, nor W or E: none of
        // them gets three.
        for (std::uint64_t may = ~band & ((n & s & (w | e)) | (w & e & (n | s))); may != 0; may &= may - 1)
            closeFrom(x, base + std::countr_zero(may));
        // The cells right above and below the chunk belong to the chunks
        // beside, which are looked at only when they hold Band themselves:
        // a run that ends at the chunk's edge looks across.
        if ((band & 1) != 0 && !bandAbove)
            closeFrom(x, base - 1);
        if ((band & lastBit) != 0 && !bandBelow)
            closeFrom(x, base + chunk);
    });
}

// A track that crosses the antimeridian jumps from about +180 to about -180
// degrees between two points, and its bounds would span the whole latitude
// circle. Each step is taken the short way round instead (a step of more than
// half a turn becomes one the other way), so the longitudes run on past
// +-180; this is kept only when it makes the track's span narrower, which a
// track that truly goes round the globe does not. Point 0 keeps its value, so
// with every longitude within -180..180 degrees the others stay within one
// turn of it (+-540 degrees, well inside 32 bits). A track with a longitude
// off the Earth is left as it is: the build refuses it before this.
void unwrapLongitudes(std::vector<TrackPoint>& points, std::int32_t count)
{
    const auto n = static_cast<std::size_t>(count);
    if (n < 2)
        return;
    for (std::size_t i = 0; i < n; ++i)
        if (points[i].x > ground::HalfTurn || points[i].x < -ground::HalfTurn)
            return;
    auto unwrapped = [&](auto visit) {
        std::int64_t at = points[0].x;
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0)
                at += ground::wrapLongitude(static_cast<std::int64_t>(points[i].x) - points[i - 1].x);
            visit(i, at);
        }
    };
    std::int64_t rawMin = points[0].x, rawMax = rawMin, minX = rawMin, maxX = rawMin;
    unwrapped([&](std::size_t i, std::int64_t x) {
        rawMin = std::min<std::int64_t>(rawMin, points[i].x);
        rawMax = std::max<std::int64_t>(rawMax, points[i].x);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    });
    if (maxX - minX >= rawMax - rawMin)
        return;
    unwrapped([&](std::size_t i, std::int64_t x) { points[i].x = static_cast<std::int32_t>(x); });
}

} // namespace

// computeBounds: the first point to draw, the bounds of the drawn points and
// their mean latitude.
//
// Drawing starts after the run of repeats of point 0 that directly follows
// it (A A A B C starts at the third A). Repeats of point 0 later in the
// track -- a route that comes back to its start and waits there -- do not
// move the start: counting them would drop the points between from the band.
TrackExtent trackExtent(std::vector<TrackPoint>& points, std::int32_t count)
{
    TrackExtent extent;
    unwrapLongitudes(points, count);
    const TrackPoint first = points[0];
    for (std::int32_t i = 1; i < count; ++i) {
        if (points[static_cast<std::size_t>(i)].x != first.x || points[static_cast<std::size_t>(i)].y != first.y)
            break;
        ++extent.firstIndex;
    }

    // Point 0 seeds the bounds; its value is among the drawn points.
    TrackBounds& b = extent.bounds;
    b.minX = b.maxX = first.x;
    b.minY = b.maxY = first.y;
    for (std::int32_t i = extent.firstIndex; i < count; ++i) {
        const TrackPoint& p = points[static_cast<std::size_t>(i)];
        b.minX = std::min(b.minX, p.x);
        b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxY = std::max(b.maxY, p.y);
    }
    extent.meanLatitude = static_cast<std::int32_t>((static_cast<std::int64_t>(b.maxY) + b.minY) / 2000000);
    return extent;
}

void Potok::computeBounds()
{
    firstIndex = 0;
    frame_.reset();
    if (pointCount <= 0)
        return;
    const TrackExtent extent = trackExtent(points, pointCount);
    firstIndex = extent.firstIndex;
    trackBounds = extent.bounds;
    meanLatitude = extent.meanLatitude;
    boundsFound_ = true;
}

RasterFrame::RasterFrame(const TrackExtent& extent, std::int32_t resolution, std::int32_t bandWidth,
                         bool earthCurvature, std::int64_t height)
    : minX(extent.bounds.minX),
      minY(extent.bounds.minY),
      resolution(resolution),
      half(bandWidth / 2),
      height(height),
      curvature(earthCurvature),
      factor(ground::longitudeFactor(extent.meanLatitude))
{
}

PlaneFrame planeFrame(const TrackExtent& extent, bool earthCurvature)
{
    const TrackBounds& b = extent.bounds;
    return {b.minX, b.minY, earthCurvature ? ground::longitudeFactor(extent.meanLatitude) : 1.0,
            (static_cast<std::int64_t>(b.minX) + b.maxX) / 2};
}

void rasterSizeFor(const TrackExtent& extent, std::int32_t resolution, std::int32_t bandWidth, bool earthCurvature,
                   std::int64_t& width, std::int64_t& height)
{
    width = height = 0;
    if (resolution <= 0 || bandWidth < 0)
        return;
    const TrackBounds& b = extent.bounds;
    const RasterFrame frame(extent, resolution, bandWidth, earthCurvature, 0);
    width = frame.scaled(static_cast<std::int64_t>(b.maxX) - b.minX) / resolution + bandWidth;
    height = (static_cast<std::int64_t>(b.maxY) - b.minY) / resolution + bandWidth;
}

// drawTrack: sizes the raster and draws the track into it. False when the
// raster cannot be held (more than Raster::MaxCells cells, or no memory);
// nothing is drawn then.
void Potok::rasterSize(std::int64_t& width, std::int64_t& height) const
{
    rasterSizeFor(extent(), resolution, bandWidth, earthCurvature == 1, width, height);
}

bool Potok::drawTrack(Raster& raster)
{
    if (resolution <= 0 || bandWidth < 0 || pointCount <= 0)
        return false;
    std::int64_t width = 0, height = 0;
    rasterSize(width, height);
    if (!raster.setSize(width, height))
        return false;

    frame_ = RasterFrame(extent(), resolution, bandWidth, earthCurvature == 1, height);
    const RasterFrame& frame = *frame_;
    auto cellOf = [&](const TrackPoint& p) { return Cell{frame.column(p.x), frame.row(p.y)}; };

    RoundPen pen(raster, bandWidth);
    const Cell start = cellOf(points[static_cast<std::size_t>(firstIndex)]);
    Cell at = start;
    bool drewAny = false;
    // A line of zero length is a dot, which the end of the previous line
    // already covers; only a first line of zero length draws anything.
    auto lineTo = [&](Cell to) {
        if (!(drewAny && to == at))
            pen.line(at, to);
        drewAny = true;
        at = to;
    };
    for (std::int32_t i = firstIndex + 1; i < pointCount; ++i)
        lineTo(cellOf(points[static_cast<std::size_t>(i)]));
    if (closeTrack == 1)
        lineTo(start);
    // A track that never leaves its first point (one point, or all repeats of
    // it) is a parked vehicle: its zone is the disc around that point, not a
    // failed build.
    if (!drewAny)
        pen.line(start, start);

    closeOneCellGaps(raster);
    return true;
}
