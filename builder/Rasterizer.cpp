// Track rasterizer: the first point to draw, the bounds of the track, the
// raster's size, and the track drawn into it as a band of `bandWidth` cells.
//
// Geometry (north up): column 0 is the western edge, row 0 the northern one.
// A point's cell is
//   column = (x - minX)' / resolution + bandWidth / 2
//   row    = H - bandWidth / 2 - (y - minY) / resolution
// where (...)' is the longitude scale (cosine of the mean latitude, formed
// with 3.14, when the curvature correction is on). Coordinates are saturated
// 32-bit micro-degrees, so spans reach 2^32: spans, sizes and cell positions
// are carried in 64 bits, and a raster too large to hold is refused.
#include "builder/Potok.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Exact products of cell coordinates need more than 64 bits.
__extension__ typedef __int128 Wide;

struct Cell {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The factor by which longitude differences are scaled when the curvature
// correction is on: the cosine of the mean latitude, the angle formed with
// 3.14 (not pi) in extended precision and rounded to a double. The vertex
// output divides by the same value, so a cell maps back onto its point.
double longitudeFactor(std::int32_t meanLatitude)
{
    const long double angle = static_cast<long double>(meanLatitude) * 3.14 * (1.0L / 180.0L);
    return std::cos(static_cast<double>(angle));
}

// A longitude difference as the raster sees it: scaled in extended
// precision and truncated when the curvature correction is on.
std::int64_t scaledLongitude(std::int64_t d, std::int32_t earthCurvature, double factor)
{
    if (earthCurvature != 1)
        return d;
    return static_cast<std::int64_t>(static_cast<long double>(factor) * static_cast<long double>(d));
}

// The wide round pen.
//
// A line is the set of cells whose centre lies strictly closer than half the
// pen width to the segment between the two end cells' centres: a band with a
// round cap at each end, so that consecutive lines join round. Cells exactly
// at half the width stay Background: with even widths those rim cells stick
// out as one-cell tips at the ends of every disc, and the walk meets the
// east one as mask 41 (NW W SW), which has no row in the table. The test is exact: in doubled coordinates the
// condition "distance < width / 2" is "4 * distance^2 < width^2", and for the
// part of the band beside the segment "4 * cross^2 < width^2 * length^2", all
// in integers.
class RoundPen {
public:
    RoundPen(Raster& raster, std::int64_t width) : raster_(raster), width_(width), reach_(width / 2 + 1) {}

    // Draws the line from a to b; a line of zero length is a round dot.
    void line(Cell a, Cell b)
    {
        a_ = a;
        b_ = b;
        d_ = {b.x - a.x, b.y - a.y};
        length2_ = static_cast<Wide>(d_.x) * d_.x + static_cast<Wide>(d_.y) * d_.y;
        // Column by column, since the raster stores columns contiguously;
        // in each column the band's cells form one run of rows (the band is
        // convex), found analytically and settled at both ends by the exact
        // test. Every cell of the line is written once.
        const std::int64_t x0 = std::max<std::int64_t>(std::min(a.x, b.x) - reach_, 0);
        const std::int64_t x1 = std::min<std::int64_t>(std::max(a.x, b.x) + reach_, raster_.width() - 1);
        for (std::int64_t x = x0; x <= x1; ++x) {
            std::int64_t top = 0, bottom = 0;
            if (!rowsInColumn(x, top, bottom))
                continue;
            top = std::max<std::int64_t>(top, 0);
            bottom = std::min<std::int64_t>(bottom, raster_.height() - 1);
            if (top <= bottom) {
                const auto column = static_cast<std::int32_t>(x);
                std::memset(raster_.column(column) + top, Raster::Band, static_cast<std::size_t>(bottom - top + 1));
                raster_.markWritten(column, static_cast<std::int32_t>(top), static_cast<std::int32_t>(bottom));
            }
        }
    }

private:
    // Whether the centre of cell (x, y) lies strictly inside the band of the
    // current line.
    bool inside(std::int64_t x, std::int64_t y) const
    {
        const std::int64_t vx = x - a_.x, vy = y - a_.y;
        const Wide along = static_cast<Wide>(vx) * d_.x + static_cast<Wide>(vy) * d_.y;
        const Wide w2 = static_cast<Wide>(width_) * width_;
        if (length2_ == 0 || along <= 0)
            return 4 * (static_cast<Wide>(vx) * vx + static_cast<Wide>(vy) * vy) < w2;
        if (along >= length2_) {
            const std::int64_t ux = x - b_.x, uy = y - b_.y;
            return 4 * (static_cast<Wide>(ux) * ux + static_cast<Wide>(uy) * uy) < w2;
        }
        Wide cross = static_cast<Wide>(vx) * d_.y - static_cast<Wide>(vy) * d_.x;
        if (cross < 0)
            cross = -cross;
        // Far from the line (and beyond what squaring could hold): outside.
        if (cross >> 62)
            return false;
        return 4 * cross * cross < w2 * length2_;
    }

    // The run of rows [top, bottom] of column x inside the band; false when
    // the column holds none. Floating point finds the run to within a
    // fraction of a cell; the exact test then settles both ends.
    bool rowsInColumn(std::int64_t x, std::int64_t& top, std::int64_t& bottom) const
    {
        const double r = static_cast<double>(width_) / 2.0;
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        auto take = [&](double from, double to) {
            lo = std::min(lo, from);
            hi = std::max(hi, to);
        };
        // The two round caps.
        for (const Cell& e : {a_, b_}) {
            const double dx = static_cast<double>(x - e.x);
            const double h = r * r - dx * dx;
            if (h > 0)
                take(static_cast<double>(e.y) - std::sqrt(h), static_cast<double>(e.y) + std::sqrt(h));
        }
        // The strip beside the segment: columns strictly between the ends'
        // projections, rows within r of the line (measured across it).
        if (d_.x != 0) {
            const double fx = static_cast<double>(x - a_.x);
            const double ddx = static_cast<double>(d_.x), ddy = static_cast<double>(d_.y);
            const double t = fx / ddx; // position along the segment, by column
            const double len = std::sqrt(ddx * ddx + ddy * ddy);
            const double centre = static_cast<double>(a_.y) + t * ddy;
            const double half = r * len / std::fabs(ddx);
            // Rows whose projection onto the segment falls inside it.
            double pfrom = -HUGE_VAL, pto = HUGE_VAL;
            if (d_.y != 0) {
                // along = fx*ddx + fy*ddy in (0, len^2), fy = y - a.y
                const double p0 = (0.0 - fx * ddx) / ddy;
                const double p1 = (len * len - fx * ddx) / ddy;
                pfrom = static_cast<double>(a_.y) + std::min(p0, p1);
                pto = static_cast<double>(a_.y) + std::max(p0, p1);
            } else if (!(t > 0.0 && t < 1.0)) {
                pfrom = HUGE_VAL, pto = -HUGE_VAL;
            }
            const double from = std::max(centre - half, pfrom);
            const double to = std::min(centre + half, pto);
            if (from <= to)
                take(from, to);
        }
        // A vertical segment's strip: the rows strictly between its ends, in
        // the columns closer than r to it.
        if (d_.x == 0 && d_.y != 0) {
            const double dx = static_cast<double>(x - a_.x);
            if (dx * dx < r * r)
                take(static_cast<double>(std::min(a_.y, b_.y)), static_cast<double>(std::max(a_.y, b_.y)));
        }

        std::int64_t s, e;
        if (lo <= hi) {
            s = static_cast<std::int64_t>(std::ceil(lo));
            e = static_cast<std::int64_t>(std::floor(hi));
        } else {
            s = 1;
            e = 0;
        }
        if (s > e) {
            // A sliver, or nothing: try the cells nearest the estimate.
            if (!(lo <= hi + 1.0))
                return false;
            const std::int64_t m = static_cast<std::int64_t>(std::floor((lo + hi) / 2));
            if (inside(x, m))
                s = e = m;
            else if (inside(x, m + 1))
                s = e = m + 1;
            else
                return false;
        }
        while (inside(x, s - 1))
            --s;
        while (s <= e && !inside(x, s))
            ++s;
        while (inside(x, e + 1))
            ++e;
        while (e >= s && !inside(x, e))
            --e;
        if (s > e)
            return false;
        top = s;
        bottom = e;
        return true;
    }

    Raster& raster_;
    std::int64_t width_;
    std::int64_t reach_; // columns beyond the ends that may hold band
    Cell a_, b_, d_;
    Wide length2_ = 0;
};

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
// Three of four neighbours include N or S, so a cell that fills lies right
// above or below a run of Band in its own column: the scan finds the runs in
// the rows the pen wrote and looks only at the cell above and the cell below
// each, never at the rest of the raster.
void closeOneCellGaps(Raster& raster)
{
    auto isBand = [&](std::int32_t x, std::int32_t y) { return raster.read(x, y) == Raster::Band; };
    auto fills = [&](std::int32_t x, std::int32_t y) {
        return raster.read(x, y) == Raster::Background &&
               isBand(x, y - 1) + isBand(x, y + 1) + isBand(x - 1, y) + isBand(x + 1, y) >= 3;
    };
    std::vector<CellPos> pending;
    auto closeFrom = [&](std::int32_t x, std::int32_t y) {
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
    for (std::int32_t x = 0; x < raster.width(); ++x) {
        const std::uint8_t* column = raster.column(x);
        raster.forWrittenRows(x, [&](std::int32_t first, std::int32_t last) {
            for (std::int32_t y = first; y <= last;) {
                const std::int32_t top = raster.findInColumn(x, y, last, Raster::Band);
                if (top < 0)
                    break;
                std::int32_t bottom = top;
                while (bottom < last && column[bottom + 1] == Raster::Band)
                    ++bottom;
                closeFrom(x, top - 1);
                closeFrom(x, bottom + 1);
                y = bottom + 1;
            }
        });
    }
}

} // namespace

// computeBounds: the first point to draw, the bounds of the drawn points and
// their mean latitude.
//
// Drawing starts after the run of repeats of point 0 that directly follows
// it (A A A B C starts at the third A). Repeats of point 0 later in the
// track -- a route that comes back to its start and waits there -- do not
// move the start: counting them would drop the points between from the band.
void Potok::computeBounds()
{
    firstIndex = 0;
    if (pointCount <= 0)
        return;
    const TrackPoint first = points[0];
    for (pointIndex = 1; pointIndex < pointCount; ++pointIndex) {
        if (points[static_cast<std::size_t>(pointIndex)].x != first.x ||
            points[static_cast<std::size_t>(pointIndex)].y != first.y)
            break;
        ++firstIndex;
    }

    // Point 0 seeds the bounds; its value is among the drawn points.
    trackBounds.minX = trackBounds.maxX = first.x;
    trackBounds.minY = trackBounds.maxY = first.y;
    for (pointIndex = firstIndex; pointIndex < pointCount; ++pointIndex) {
        const TrackPoint& p = points[static_cast<std::size_t>(pointIndex)];
        trackBounds.minX = std::min(trackBounds.minX, p.x);
        trackBounds.maxX = std::max(trackBounds.maxX, p.x);
        trackBounds.minY = std::min(trackBounds.minY, p.y);
        trackBounds.maxY = std::max(trackBounds.maxY, p.y);
    }
    // Whole degrees, truncated toward zero (-33.9 gives -33).
    meanLatitude =
        static_cast<std::int32_t>((static_cast<std::int64_t>(trackBounds.maxY) + trackBounds.minY) / 2000000);
}

// drawTrack: sizes the raster and draws the track into it. False when the
// raster cannot be held (more than Raster::MaxCells cells, or no memory);
// nothing is drawn then.
void Potok::rasterSize(std::int64_t& width, std::int64_t& height) const
{
    width = height = 0;
    if (resolution <= 0 || bandWidth < 0)
        return;
    width = scaledLongitude(static_cast<std::int64_t>(trackBounds.maxX) - trackBounds.minX, earthCurvature,
                            longitudeFactor(meanLatitude)) /
                resolution +
            bandWidth;
    height = (static_cast<std::int64_t>(trackBounds.maxY) - trackBounds.minY) / resolution + bandWidth;
}

bool Potok::drawTrack(Raster& raster)
{
    if (resolution <= 0 || bandWidth < 0 || pointCount <= 0)
        return false;
    const double factor = longitudeFactor(meanLatitude);
    auto scaled = [&](std::int64_t d) { return scaledLongitude(d, earthCurvature, factor); };
    const std::int64_t half = bandWidth / 2;
    std::int64_t width = 0, height = 0;
    rasterSize(width, height);
    if (!raster.setSize(width, height))
        return false;

    auto cellOf = [&](const TrackPoint& p) {
        return Cell{scaled(static_cast<std::int64_t>(p.x) - trackBounds.minX) / resolution + half,
                    height - half - (static_cast<std::int64_t>(p.y) - trackBounds.minY) / resolution};
    };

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
    for (pointIndex = firstIndex + 1; pointIndex < pointCount; ++pointIndex)
        lineTo(cellOf(points[static_cast<std::size_t>(pointIndex)]));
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
