#pragma once
// The wide round pen the rasterizer draws a track's lines with.
#include "builder/Raster.h"
#include "builder/Types.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace pen {

struct Cell {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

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
// Consecutive lines of a track overlap almost entirely: the end disc of one
// is the start disc of the next, and a dense track moves a cell or two per
// point while its pen is 20 wide. So the pen keeps each column's run of the
// line it drew last and writes, in the same column, only the rows of the new
// run outside it (none, or one piece above and one below). Those rows are
// Band already, so the band is cell for cell the one every line painted in
// full would give, with each band cell written about once instead of once
// per line that covers it. A short line's runs are worked out once per step
// and shifted into place (lineByShape); inside the raster, where nothing is
// cut, it compares them with the last line's in place, without a copy, and
// only in the columns where they reach past the start's disc, which the last
// line drew as its end.
class RoundPen {
public:
    RoundPen(Raster& raster, std::int64_t width) : raster_(raster), width_(width), reach_(width / 2 + 1)
    {
        // discHalf[v]: the largest t with 4 * (v^2 + t^2) < width^2, or -1.
        std::vector<std::int64_t> discHalf;
        for (std::int64_t v = 0; v <= reach_; ++v) {
            std::int64_t t = -1;
            while (4 * (v * v + (t + 1) * (t + 1)) < width_ * width_)
                ++t;
            discHalf.push_back(t);
            if (t >= 0)
                discReach_ = v;
        }
        for (std::int64_t v = -discReach_; v <= discReach_; ++v)
            discRows_.push_back(discHalf[static_cast<std::size_t>(v < 0 ? -v : v)]);
    }

    // Draws the line from a to b; a line of zero length is a round dot.
    void line(Cell a, Cell b)
    {
        // Track lines are short next to the raster; their products fit in
        // 64 bits, and 128-bit division is several times slower.
        constexpr std::int64_t Short = std::int64_t(1) << 24;
        const std::int64_t span = std::max(std::max(a.x, b.x) - std::min(a.x, b.x), std::max(a.y, b.y) - std::min(a.y, b.y));
        // A line that starts where the last one ended finds its start disc
        // drawn already.
        const bool joined = drewAny_ && a == lastEnd_;
        if (span <= ShapeReach && width_ < 1024)
            lineByShape(a, b, joined);
        else if (span < Short && width_ < 1024)
            lineIn<std::int64_t>(a, b, joined);
        else
            lineIn<Wide>(a, b, joined);
        drewAny_ = true;
        lastEnd_ = b;
    }

private:
    struct Run {
        std::int64_t top, bottom; // empty when top > bottom
    };

    // A line joined to the last one leaves out its start disc: the last
    // line drew that disc as its end, so its cells are Band already, and the
    // strip with the end disc alone is still one run in each column (half a
    // stadium is convex). The runs kept for the next line are then the
    // smaller ones; the next line only writes again some cells that hold
    // Band, which changes no cell.
    template <class Int>
    void lineIn(Cell a, Cell b, bool joined)
    {
        takePendingRuns();
        const std::int64_t x0 = std::max<std::int64_t>(std::min(a.x, b.x) - reach_, 0);
        const std::int64_t x1 = std::min<std::int64_t>(std::max(a.x, b.x) + reach_, raster_.width() - 1);
        current_.resize(static_cast<std::size_t>(std::max<std::int64_t>(x1 - x0 + 1, 0)));
        if (x0 <= x1)
            runsOf<Int>(a, b, x0, x1, current_.data(), !joined);
        paintRuns(x0, x1);
    }

    // A short line's runs depend only on its step (b - a) and the width,
    // and a dense track takes the same few steps over and over: the runs of
    // each step are worked out once, relative to a, over all the columns the
    // line can reach, and a line of that step shifts them to its place.
    // Rows and columns follow from integers that do not change with the
    // shift, so a shifted run is the run worked out in place.
    static constexpr std::int64_t ShapeReach = 8;
    struct Shape {
        std::vector<Run> runs; // from column firstColumn on, relative to the line's start
        std::int64_t firstColumn = 0;
        std::int64_t top = 0, bottom = -1; // the rows its runs reach
        // The runs from index beyondDisc to lastBeyondDisc reach past the
        // start's disc in some column; the others lie inside it.
        std::size_t beyondDisc = 0, lastBeyondDisc = 0;
    };

    void lineByShape(Cell a, Cell b, bool joined)
    {
        const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
        Shape& shape = shapes_[static_cast<std::size_t>((dx + ShapeReach) * (2 * ShapeReach + 1) + dy + ShapeReach)];
        if (shape.runs.empty()) {
            shape.firstColumn = std::min<std::int64_t>(dx, 0) - reach_;
            const std::int64_t lastColumn = std::max<std::int64_t>(dx, 0) + reach_;
            shape.runs.resize(static_cast<std::size_t>(lastColumn - shape.firstColumn + 1));
            runsOf<std::int64_t>({0, 0}, {dx, dy}, shape.firstColumn, lastColumn, shape.runs.data());
            // An empty run as {1, 0}: still empty once shifted by any row.
            shape.beyondDisc = shape.runs.size();
            for (std::size_t k = 0; k < shape.runs.size(); ++k) {
                Run& run = shape.runs[k];
                if (run.top > run.bottom) {
                    run = {1, 0};
                    continue;
                }
                shape.top = std::min(shape.top, run.top);
                shape.bottom = std::max(shape.bottom, run.bottom);
                const std::int64_t v = shape.firstColumn + static_cast<std::int64_t>(k);
                const std::int64_t half =
                    v < -discReach_ || v > discReach_ ? -1 : discRows_[static_cast<std::size_t>(v + discReach_)];
                if (run.top < -half || run.bottom > half) {
                    shape.beyondDisc = std::min(shape.beyondDisc, k);
                    shape.lastBeyondDisc = k;
                }
            }
        }
        const std::int64_t first = a.x + shape.firstColumn;
        const std::int64_t last = first + static_cast<std::int64_t>(shape.runs.size()) - 1;
        if (first >= 0 && last < raster_.width() && a.y + shape.top >= 0 && a.y + shape.bottom < raster_.height()) {
            // Wholly inside: no run is cut, so the shape's runs are the
            // line's, and they stand for the last line's runs until a line
            // that cuts or works out its own needs them (takePendingRuns).
            const Run* lastRuns = previous_.data();
            std::int64_t lastX0 = previousX0_, lastCount = static_cast<std::int64_t>(previous_.size()), lastRow = 0;
            if (pendingShape_) {
                lastRuns = pendingShape_->runs.data();
                lastX0 = pendingStart_.x + pendingShape_->firstColumn;
                lastCount = static_cast<std::int64_t>(pendingShape_->runs.size());
                lastRow = pendingStart_.y;
            }
            const Raster::BandWriter writer(raster_);
            // Joined to the last line, whose runs hold its end disc (this
            // line's start), only the columns reaching past that disc can
            // have rows to write: a dense track's short step leaves most of
            // its columns inside the disc.
            std::size_t from = 0, to = shape.runs.size() - 1;
            if (joined) {
                if (shape.beyondDisc >= shape.runs.size()) {
                    pendingShape_ = &shape;
                    pendingStart_ = a;
                    return;
                }
                from = shape.beyondDisc;
                to = shape.lastBeyondDisc;
            }
            // A column's place is worked out only when it has rows to
            // write: most columns here have none, and the loop is short.
            const Run* run = shape.runs.data() + from;
            for (std::int64_t x = first + static_cast<std::int64_t>(from); x <= first + static_cast<std::int64_t>(to); ++x, ++run)
                paintNew(writer, x, run->top + a.y, run->bottom + a.y, lastRuns, lastX0, lastCount, lastRow);
            pendingShape_ = &shape;
            pendingStart_ = a;
            return;
        }
        takePendingRuns();
        const std::int64_t x0 = std::max<std::int64_t>(first, 0);
        const std::int64_t x1 = std::min<std::int64_t>(last, raster_.width() - 1);
        current_.resize(static_cast<std::size_t>(std::max<std::int64_t>(x1 - x0 + 1, 0)));
        if (x0 <= x1) {
            const Run* from = shape.runs.data() + (x0 - first);
            for (Run& run : current_) {
                run = {from->top + a.y, from->bottom + a.y};
                ++from;
            }
        }
        paintRuns(x0, x1);
    }

    // Puts the runs of the last line, drawn wholly inside from its shape,
    // into previous_ as paintRuns would have left them.
    void takePendingRuns()
    {
        if (!pendingShape_)
            return;
        const std::vector<Run>& runs = pendingShape_->runs;
        previous_.resize(runs.size());
        for (std::size_t k = 0; k < runs.size(); ++k)
            previous_[k] = {runs[k].top + pendingStart_.y, runs[k].bottom + pendingStart_.y};
        previousX0_ = pendingStart_.x + pendingShape_->firstColumn;
        pendingShape_ = nullptr;
    }

    // The runs of the line from a to b in columns x0..x1 (x0 <= x1), not
    // cut to the raster's rows, into runs[0..x1 - x0]; without the disc
    // round a unless withStart.
    template <class Int>
    void runsOf(Cell a, Cell b, std::int64_t x0, std::int64_t x1, Run* runs, bool withStart = true) const
    {
        const Int dx = b.x - a.x, dy = b.y - a.y;
        const Int length2 = dx * dx + dy * dy;
        const Int crossLimit =
            length2 == 0 ? -1 : static_cast<Int>(largestBelow(static_cast<Wide>(width_) * width_ * length2));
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

        // Each column's run is the hull of the strip's rows and the two
        // discs' rows. The strip comes first, column by column; each disc
        // then widens only the columns within its reach, a table look-up
        // apiece, rather than every column asking whether it is near.
        // A slanted line, nearly every line of a track: all four bounds,
        // without asking which apply in every column.
        if (dx != 0 && dy != 0) {
            // Each pair of bounds steps by the same slope over the same
            // divisor, its numerators a constant apart: one quotient and
            // remainder stepped for both.
            FloorPair<Int> along(alongLo, alongHi), cross(crossLo, crossHi);
            for (Run* run = runs; run <= runs + (x1 - x0); ++run) {
                const Int lo = std::max(along.lower() + 1, cross.lower());
                const Int hi = std::min(along.upper() - 1, cross.upper());
                along.step();
                cross.step();
                *run = lo <= hi ? Run{static_cast<std::int64_t>(a.y + lo), static_cast<std::int64_t>(a.y + hi)}
                                : Run{INT64_MAX, INT64_MIN};
            }
            if (withStart)
                disc(a, x0, x1, runs);
            disc(b, x0, x1, runs);
            return;
        }
        Int vx = vx0;
        for (std::int64_t x = x0; x <= x1; ++x, ++vx) {
            Run& run = runs[x - x0];
            run = {INT64_MAX, INT64_MIN};
            if (length2 == 0)
                continue;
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
            if (lo <= hi)
                run = {static_cast<std::int64_t>(a.y + lo), static_cast<std::int64_t>(a.y + hi)};
        }
        if (withStart)
            disc(a, x0, x1, runs);
        disc(b, x0, x1, runs);
    }

    // Cuts the runs of columns x0..x1 (in current_) to the raster's rows,
    // writes what the last line did not, and keeps them for the next line.
    void paintRuns(std::int64_t x0, std::int64_t x1)
    {
        // Everything the loop reads is in locals: the cells it writes may
        // alias any field.
        const std::int64_t lastRow = raster_.height() - 1;
        const Raster::BandWriter writer(raster_);
        const Run* lastRuns = previous_.data();
        const std::int64_t lastX0 = previousX0_, lastCount = static_cast<std::int64_t>(previous_.size());
        Run* run = current_.data();
        Raster::BandWriter::Column column = writer.column(static_cast<std::int32_t>(x0));
        for (std::int64_t x = x0; x <= x1; ++x, ++run, writer.next(column)) {
            const std::int64_t top = std::max<std::int64_t>(run->top, 0);
            const std::int64_t bottom = std::min<std::int64_t>(run->bottom, lastRow);
            *run = {top, bottom};
            paintNew(writer, column, x, top, bottom, lastRuns, lastX0, lastCount, 0);
        }
        std::swap(previous_, current_);
        previousX0_ = x0;
    }

    // Writes the rows of column x's run (place: x itself, or its Column)
    // that the last line's run in that column did not cover: the last line's runs are lastRuns[0..lastCount)
    // from column lastX0 on, each lastRow rows further down.
    // The rows are the raster's here: runs are cut to it, or lie inside.
    template <class Place>
    __attribute__((always_inline)) static void paintNew(const Raster::BandWriter& writer, Place place, std::int64_t x,
                                                        std::int64_t top, std::int64_t bottom, const Run* lastRuns,
                                                        std::int64_t lastX0, std::int64_t lastCount,
                                                        std::int64_t lastRow)
    {
        if (top > bottom)
            return;
        // Rows of the last line's run, none when it has none here; they
        // hold Band already.
        std::int64_t heldTop = 1, heldBottom = 0;
        const std::int64_t i = x - lastX0;
        if (i >= 0 && i < lastCount) {
            const Run last = lastRuns[i];
            if (last.top <= last.bottom) {
                heldTop = last.top + lastRow;
                heldBottom = last.bottom + lastRow;
            }
        }
        writer.fill(place, static_cast<std::int32_t>(top), static_cast<std::int32_t>(bottom),
                    static_cast<std::int32_t>(heldTop), static_cast<std::int32_t>(heldBottom));
    }

    __attribute__((always_inline)) static void paintNew(const Raster::BandWriter& writer, std::int64_t x,
                                                        std::int64_t top, std::int64_t bottom, const Run* lastRuns,
                                                        std::int64_t lastX0, std::int64_t lastCount,
                                                        std::int64_t lastRow)
    {
        paintNew(writer, static_cast<std::int32_t>(x), x, top, bottom, lastRuns, lastX0, lastCount, lastRow);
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

    // Two FloorSteps of one slope and divisor, as each pair of a line's
    // bounds is: their numerators stay a constant C = k * d + c apart
    // (0 <= c < d), so the upper quotient is the lower one plus k, plus one
    // when the lower remainder r has r + c >= d. One quotient and remainder
    // are stepped for both.
    template <class Int>
    struct FloorPair {
        FloorSteps<Int> lowerSteps; // the lower bound's quotient and remainder
        Int k, carryFrom;           // carryFrom = d - c
        FloorPair(const FloorSteps<Int>& lower, const FloorSteps<Int>& upper)
            : lowerSteps(lower), k(upper.q - lower.q)
        {
            Int c = upper.r - lower.r;
            if (c < 0) {
                --k;
                c += lower.d;
            }
            carryFrom = lower.d - c;
        }
        Int lower() const { return lowerSteps.q; }
        Int upper() const { return lowerSteps.q + k + (lowerSteps.r >= carryFrom ? 1 : 0); }
        void step() { lowerSteps.step(); }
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

    // Widens the runs of columns x0..x1 by the disc round the end e.
    void disc(Cell e, std::int64_t x0, std::int64_t x1, Run* runs) const
    {
        const std::int64_t from = std::max(x0, e.x - discReach_), to = std::min(x1, e.x + discReach_);
        if (from > to)
            return;
        const std::int64_t* half = discRows_.data() + (from - (e.x - discReach_));
        Run* run = runs + (from - x0);
        for (std::int64_t x = from; x <= to; ++x, ++half, ++run) {
            run->top = std::min(run->top, e.y - *half);
            run->bottom = std::max(run->bottom, e.y + *half);
        }
    }

    Raster& raster_;
    std::int64_t width_;
    std::int64_t reach_; // columns beyond the ends that may hold band
    // The disc's half-heights from column -discReach_ to +discReach_, the
    // columns where it has rows at all.
    std::int64_t discReach_ = -1;
    std::vector<std::int64_t> discRows_;
    // The runs of the last line drawn, from column previousX0_ on, and those
    // of the line being drawn.
    std::vector<Run> previous_, current_;
    std::int64_t previousX0_ = 0;
    // The runs of each short step, made when the step is first drawn.
    std::vector<Shape> shapes_ = std::vector<Shape>((2 * ShapeReach + 1) * (2 * ShapeReach + 1));
    // The last line's runs when it was drawn wholly inside from a shape:
    // the shape's, from pendingStart_; previous_ does not hold them yet.
    const Shape* pendingShape_ = nullptr;
    Cell pendingStart_;
    // Where the last line ended, once there is one.
    bool drewAny_ = false;
    Cell lastEnd_;
};

} // namespace pen
