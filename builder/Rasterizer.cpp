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
#include "builder/GroundScale.h"
#include "builder/Potok.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Cell {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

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
// east one as mask 41 (NW W SW), which has no row in the table.
//
// The band is convex, so in each column it is one run of rows, which is the
// union of three runs: the disc round each end and the strip beside the
// segment. All three follow exactly from integers, in doubled units where
// "distance < width / 2" is "4 * distance^2 < width^2":
//   disc:  4 * (dx^2 + dy^2) < width^2, read from a table of half-heights
//          made once for the pen, since the ends are cell centres;
//   strip: 0 < along < length^2 and |cross| <= M, with M the largest integer
//          for which 4 * M^2 < width^2 * length^2, found once per line;
//          along and cross are linear in the row, so each bound is one
//          division rounded the right way.
// Every cell of a line is written once, with one fill per column.
class RoundPen {
public:
    RoundPen(Raster& raster, std::int64_t width) : raster_(raster), width_(width), reach_(width / 2 + 1)
    {
        // discHalf_[v]: the largest t with 4 * (v^2 + t^2) < width^2, or -1.
        for (std::int64_t v = 0; v <= reach_; ++v) {
            std::int64_t t = -1;
            while (4 * (v * v + (t + 1) * (t + 1)) < width_ * width_)
                ++t;
            discHalf_.push_back(t);
        }
    }

    // Draws the line from a to b; a line of zero length is a round dot.
    void line(Cell a, Cell b)
    {
        // Track lines are short next to the raster; their products fit in
        // 64 bits, and 128-bit division is several times slower.
        constexpr std::int64_t Short = std::int64_t(1) << 24;
        const std::int64_t span = std::max(std::max(a.x, b.x) - std::min(a.x, b.x), std::max(a.y, b.y) - std::min(a.y, b.y));
        if (span < Short && width_ < 1024)
            lineIn<std::int64_t>(a, b);
        else
            lineIn<Wide>(a, b);
    }

private:
    template <class Int>
    void lineIn(Cell a, Cell b)
    {
        const Int dx = b.x - a.x, dy = b.y - a.y;
        const Int length2 = dx * dx + dy * dy;
        const Int crossLimit =
            length2 == 0 ? -1 : static_cast<Int>(largestBelow(static_cast<Wide>(width_) * width_ * length2));

        const std::int64_t x0 = std::max<std::int64_t>(std::min(a.x, b.x) - reach_, 0);
        const std::int64_t x1 = std::min<std::int64_t>(std::max(a.x, b.x) + reach_, raster_.width() - 1);
        const Int vx0 = x0 - a.x;

        // The strip's rows y = a.y + v: along = vx*dx + v*dy in (0, length2)
        // and |vx*dy - v*dx| <= crossLimit. Each bound on v is a floor of a
        // numerator linear in vx over a fixed positive divisor, stepped from
        // column to column without dividing (FloorSteps).
        //   along, dy > 0: v > -vx*dx / dy and v < (length2 - vx*dx) / dy
        //   along, dy < 0: v > (vx*dx - length2) / -dy and v < vx*dx / -dy
        //   cross, dx > 0: v >= (vx*dy - M) / dx and v <= (vx*dy + M) / dx
        //   cross, dx < 0: v >= (-vx*dy - M) / -dx and v <= (-vx*dy + M) / -dx
        // (v > n / d is v >= floor(n / d) + 1; v < n / d is
        // v <= floor((n + d - 1) / d) - 1; v >= n / d is v >= floor((n + d - 1) / d).)
        const Int ady = dy < 0 ? -dy : dy, adx = dx < 0 ? -dx : dx;
        const Int alongSign = dy < 0 ? -1 : 1, crossSign = dx < 0 ? -1 : 1;
        FloorSteps<Int> alongLo, alongHi, crossLo, crossHi;
        if (dy != 0) {
            alongLo = FloorSteps<Int>(alongSign * (-vx0 * dx) + (dy < 0 ? -length2 : 0), -alongSign * dx, ady);
            alongHi = FloorSteps<Int>(alongSign * (-vx0 * dx) + (dy < 0 ? 0 : length2) + ady - 1, -alongSign * dx, ady);
        }
        if (dx != 0) {
            crossLo = FloorSteps<Int>(crossSign * vx0 * dy - crossLimit + adx - 1, crossSign * dy, adx);
            crossHi = FloorSteps<Int>(crossSign * vx0 * dy + crossLimit, crossSign * dy, adx);
        }

        Int vx = vx0;
        for (std::int64_t x = x0; x <= x1; ++x, ++vx) {
            std::int64_t top = INT64_MAX, bottom = INT64_MIN;
            auto take = [&](Int from, Int to) {
                if (from > to)
                    return;
                top = std::min<std::int64_t>(top, static_cast<std::int64_t>(from));
                bottom = std::max<std::int64_t>(bottom, static_cast<std::int64_t>(to));
            };
            disc<Int>(x, a, take);
            disc<Int>(x, b, take);
            if (length2 != 0) {
                Int lo = -huge<Int>(), hi = huge<Int>();
                if (dy != 0) {
                    lo = alongLo.q + 1;
                    hi = alongHi.q - 1;
                    alongLo.step();
                    alongHi.step();
                } else if (!(vx * dx > 0 && vx * dx < length2)) {
                    lo = 1, hi = 0;
                }
                if (dx != 0) {
                    lo = std::max(lo, crossLo.q);
                    hi = std::min(hi, crossHi.q);
                    crossLo.step();
                    crossHi.step();
                } else if (!((vx * dy < 0 ? -vx * dy : vx * dy) <= crossLimit)) {
                    lo = 1, hi = 0;
                }
                take(a.y + lo, a.y + hi);
            }
            top = std::max<std::int64_t>(top, 0);
            bottom = std::min<std::int64_t>(bottom, raster_.height() - 1);
            if (top <= bottom) {
                raster_.fillColumn(static_cast<std::int32_t>(x), static_cast<std::int32_t>(top),
                                   static_cast<std::int32_t>(bottom), Raster::Band);
            }
        }
    }

    // floor((start + k * slope) / divisor) for k = 0, 1, 2, ..., divisor > 0:
    // the quotient q and remainder r of the current numerator, moved on by
    // the slope's own quotient and remainder at each step.
    template <class Int>
    struct FloorSteps {
        Int q = 0, r = 0, dq = 0, dr = 0, d = 1;
        FloorSteps() = default;
        FloorSteps(Int start, Int slope, Int divisor) : d(divisor)
        {
            q = floorDiv(start, d);
            r = start - q * d;
            dq = floorDiv(slope, d);
            dr = slope - dq * d;
        }
        void step()
        {
            q += dq;
            r += dr;
            if (r >= d) {
                r -= d;
                ++q;
            }
        }
    };

    // Beyond any row a bound can name: 2^62 in 64 bits, 2^100 in 128.
    template <class Int>
    static constexpr Int huge()
    {
        return Int(1) << (sizeof(Int) == 8 ? 62 : 100);
    }

    template <class Int>
    static Int floorDiv(Int n, Int d) // d > 0
    {
        const Int q = n / d;
        return q * d > n ? q - 1 : q;
    }

    // The largest m >= 0 with 4 * m^2 < k, for k > 0.
    static Wide largestBelow(Wide k)
    {
        Wide m = static_cast<Wide>(std::sqrt(static_cast<long double>(k)) / 2);
        while (m > 0 && 4 * m * m >= k)
            --m;
        while (4 * (m + 1) * (m + 1) < k)
            ++m;
        return m;
    }

    // The disc round the end e, in column x.
    template <class Int, class Take>
    void disc(std::int64_t x, Cell e, Take& take) const
    {
        const std::int64_t v = x > e.x ? x - e.x : e.x - x;
        if (v > reach_ || discHalf_[static_cast<std::size_t>(v)] < 0)
            return;
        const std::int64_t t = discHalf_[static_cast<std::size_t>(v)];
        take(static_cast<Int>(e.y - t), static_cast<Int>(e.y + t));
    }

    Raster& raster_;
    std::int64_t width_;
    std::int64_t reach_; // columns beyond the ends that may hold band
    std::vector<std::int64_t> discHalf_;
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
        const Raster::Column column = raster.column(x);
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
void Potok::computeBounds()
{
    firstIndex = 0;
    if (pointCount <= 0)
        return;
    unwrapLongitudes(points, pointCount);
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
                            ground::longitudeFactor(meanLatitude)) /
                resolution +
            bandWidth;
    height = (static_cast<std::int64_t>(trackBounds.maxY) - trackBounds.minY) / resolution + bandWidth;
}

bool Potok::drawTrack(Raster& raster)
{
    if (resolution <= 0 || bandWidth < 0 || pointCount <= 0)
        return false;
    const double factor = ground::longitudeFactor(meanLatitude);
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
