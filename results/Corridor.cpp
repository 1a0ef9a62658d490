// The measured corridor: nearest track distance of each outer zone vertex,
// through a grid over the track's segments.
#include "results/Corridor.h"

#include <algorithm>
#include <cmath>
#include <limits>

double squaredDistanceToSegment(PlanePoint p, PlanePoint a, PlanePoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = 0;
    if (length2 > 0)
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

namespace {

// About this many cells per segment at most: a long thin track in a large
// box would otherwise pay for a grid of empty cells.
constexpr double CellsPerSegment = 4;
constexpr double MinCells = 4096;
// A segment longer than a cell is walked in pieces of a cell's length; a
// track that jumps across its whole box again and again would need far more
// pieces than segments, so the cells grow until the pieces stay in proportion.
constexpr double PiecesPerSegment = 4;
// Segments in a run at most: a run's box is what keeps a vertex from
// measuring its segments, and a long stop piles thousands of fixes into one
// cell.
constexpr std::size_t MaxRun = 16;

double length(PlanePoint p, PlanePoint q)
{
    return std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y));
}

} // namespace

std::int64_t TrackDistance::columnOf(double x) const
{
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor((x - originX_) * inverseCell_)), 0,
                                    columns_ - 1);
}

std::int64_t TrackDistance::rowOf(double y) const
{
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor((y - originY_) * inverseCell_)), 0,
                                    rows_ - 1);
}

// The cells a run covers. A run of several segments fits in a cell, so its
// box covers at most 2 x 2 cells (3 x 3 with rounding), taken as they are. A
// longer box belongs to one long segment: it is cut into pieces no longer
// than a cell and the cells under each piece's box are taken, so it costs in
// proportion to its length, not to its box.
template <class Visit>
void TrackDistance::forEachCell(const Run& run, std::vector<std::uint32_t>& scratch, Visit visit) const
{
    const std::int64_t c0 = columnOf(run.minX), c1 = columnOf(run.maxX);
    const std::int64_t r0 = rowOf(run.minY), r1 = rowOf(run.maxY);
    if (c1 - c0 <= 2 && r1 - r0 <= 2) {
        for (std::int64_t r = r0; r <= r1; ++r)
            for (std::int64_t c = c0; c <= c1; ++c)
                visit(static_cast<std::uint32_t>(r * columns_ + c));
        return;
    }
    const PlanePoint p = a(run.first), q = b(run.first);
    const auto pieces = static_cast<std::int64_t>(std::max(1.0, std::ceil(length(p, q) * inverseCell_)));
    scratch.clear();
    for (std::int64_t k = 0; k < pieces; ++k) {
        const double t0 = static_cast<double>(k) / static_cast<double>(pieces);
        const double t1 = static_cast<double>(k + 1) / static_cast<double>(pieces);
        const double x0 = p.x + (q.x - p.x) * t0, x1 = p.x + (q.x - p.x) * t1;
        const double y0 = p.y + (q.y - p.y) * t0, y1 = p.y + (q.y - p.y) * t1;
        for (std::int64_t c = columnOf(std::min(x0, x1)); c <= columnOf(std::max(x0, x1)); ++c)
            for (std::int64_t r = rowOf(std::min(y0, y1)); r <= rowOf(std::max(y0, y1)); ++r)
                scratch.push_back(static_cast<std::uint32_t>(r * columns_ + c));
    }
    std::sort(scratch.begin(), scratch.end());
    scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
    for (std::uint32_t c : scratch)
        visit(c);
}

TrackDistance::TrackDistance(std::span<const TrackPoint> track, PlaneFrame frame, bool closed, double cellSize)
    : track_(track), frame_(frame)
{
    // One point is a segment of zero length; an open track of n points has n - 1.
    segments_ = track_.size() < 2 ? track_.size() : closed ? track_.size() : track_.size() - 1;
    if (track_.empty()) {
        start_.assign(2, 0);
        return;
    }
    double maxX = point(0).x, maxY = point(0).y;
    originX_ = maxX;
    originY_ = maxY;
    double totalLength = 0;
    for (std::size_t i = 0; i < track_.size(); ++i) {
        const PlanePoint p = point(i);
        originX_ = std::min(originX_, p.x);
        originY_ = std::min(originY_, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    for (std::size_t s = 0; s < segments_; ++s)
        totalLength += length(a(s), b(s));
    const double width = maxX - originX_, height = maxY - originY_;
    const double maxCells = std::max(MinCells, CellsPerSegment * static_cast<double>(segments_));
    cell_ = std::max({cellSize, std::sqrt(width * height / maxCells), (width + height) / maxCells,
                      totalLength / (PiecesPerSegment * static_cast<double>(segments_)), 1e-3});
    inverseCell_ = 1 / cell_;
    columns_ = static_cast<std::int64_t>(width / cell_) + 1;
    rows_ = static_cast<std::int64_t>(height / cell_) + 1;

    // Runs: consecutive segments while their common box fits in a cell.
    for (std::size_t s = 0; s < segments_; ++s) {
        const PlanePoint p = a(s), q = b(s);
        const double x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x);
        const double y0 = std::min(p.y, q.y), y1 = std::max(p.y, q.y);
        if (!runs_.empty()) {
            Run& run = runs_.back();
            const double minX = std::min(run.minX, x0), maxX2 = std::max(run.maxX, x1);
            const double minY = std::min(run.minY, y0), maxY2 = std::max(run.maxY, y1);
            if (maxX2 - minX <= cell_ && maxY2 - minY <= cell_ && s - run.first < MaxRun) {
                run = {run.first, static_cast<std::uint32_t>(s + 1), minX, minY, maxX2, maxY2};
                continue;
            }
        }
        runs_.push_back({static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(s + 1), x0, y0, x1, y1});
    }
    seen_.assign(runs_.size(), 0);

    // Counting sort of (cell, run) pairs into one array.
    std::vector<std::uint32_t> scratch;
    start_.assign(static_cast<std::size_t>(columns_ * rows_) + 1, 0);
    for (const Run& run : runs_)
        forEachCell(run, scratch, [&](std::uint32_t c) { ++start_[c + 1]; });
    for (std::size_t c = 1; c < start_.size(); ++c)
        start_[c] += start_[c - 1];
    items_.resize(start_.back());
    std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t k = 0; k < runs_.size(); ++k)
        forEachCell(runs_[k], scratch, [&](std::uint32_t c) { items_[fill[c]++] = static_cast<std::uint32_t>(k); });
}

double TrackDistance::operator()(PlanePoint p)
{
    if (segments_ == 0)
        return std::numeric_limits<double>::infinity();
    if (++query_ == 0) { // the stamp wrapped: old marks would look current
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    const std::int64_t cx = columnOf(p.x), cy = rowOf(p.y);
    // Rounding of the cell index is far below this.
    const double slack = 1e-9 * (static_cast<double>(columns_ + rows_) * cell_ + std::abs(p.x) + std::abs(p.y));
    double best = std::numeric_limits<double>::infinity();
    // Squared distance from p to a box widened by the slack; nothing inside
    // the box is nearer, also after rounding.
    const auto boxDistance = [&](double x0, double y0, double x1, double y1) {
        const double dx = std::max({x0 - slack - p.x, p.x - x1 - slack, 0.0});
        const double dy = std::max({y0 - slack - p.y, p.y - y1 - slack, 0.0});
        return dx * dx + dy * dy;
    };
    const auto visitCell = [&](std::int64_t c, std::int64_t r) {
        const double left = originX_ + static_cast<double>(c) * cell_;
        const double bottom = originY_ + static_cast<double>(r) * cell_;
        if (boxDistance(left, bottom, left + cell_, bottom + cell_) > best)
            return;
        const std::size_t cell = static_cast<std::size_t>(r * columns_ + c);
        for (std::uint32_t i = start_[cell]; i < start_[cell + 1]; ++i) {
            const std::uint32_t k = items_[i];
            if (seen_[k] == query_)
                continue;
            seen_[k] = query_;
            const Run& run = runs_[k];
            if (boxDistance(run.minX, run.minY, run.maxX, run.maxY) > best)
                continue; // best only shrinks: the run stays out of reach
            for (std::uint32_t s = run.first; s < run.end; ++s)
                best = std::min(best, squaredDistanceToSegment(p, a(s), b(s)));
        }
    };
    for (std::int64_t ring = 0;; ++ring) {
        const std::int64_t c0 = cx - ring, c1 = cx + ring, r0 = cy - ring, r1 = cy + ring;
        for (std::int64_t c = std::max<std::int64_t>(c0, 0); c <= std::min(c1, columns_ - 1); ++c) {
            if (r0 >= 0)
                visitCell(c, r0);
            if (r1 < rows_ && r1 != r0)
                visitCell(c, r1);
        }
        for (std::int64_t r = std::max<std::int64_t>(r0 + 1, 0); r <= std::min(r1 - 1, rows_ - 1); ++r) {
            if (c0 >= 0)
                visitCell(c0, r);
            if (c1 < columns_ && c1 != c0)
                visitCell(c1, r);
        }
        // Every cell not searched yet lies beyond one of the sides of the
        // searched square that the grid extends past; nothing there is
        // nearer than that side.
        double bound = std::numeric_limits<double>::infinity();
        if (c0 > 0)
            bound = std::min(bound, p.x - (originX_ + static_cast<double>(c0) * cell_));
        if (c1 < columns_ - 1)
            bound = std::min(bound, originX_ + static_cast<double>(c1 + 1) * cell_ - p.x);
        if (r0 > 0)
            bound = std::min(bound, p.y - (originY_ + static_cast<double>(r0) * cell_));
        if (r1 < rows_ - 1)
            bound = std::min(bound, originY_ + static_cast<double>(r1 + 1) * cell_ - p.y);
        if (bound == std::numeric_limits<double>::infinity())
            break; // the whole grid is searched
        bound = std::max(0.0, bound - slack);
        if (best <= bound * bound)
            break;
    }
    return std::sqrt(best);
}

std::optional<CorridorWidth> measureCorridor(std::span<const TrackPoint> track, const PlaneFrame& frame, bool closed,
                                             const std::vector<PlanePoint>& vertices, double cellSize,
                                             double metresPerUnit)
{
    if (track.empty() || vertices.empty())
        return std::nullopt;
    TrackDistance distance(track, frame, closed, cellSize);
    CorridorWidth w{std::numeric_limits<double>::infinity(), 0};
    for (const PlanePoint& v : vertices) {
        const double d = distance(v);
        w.nearestMetres = std::min(w.nearestMetres, d);
        w.farthestMetres = std::max(w.farthestMetres, d);
    }
    w.nearestMetres *= metresPerUnit;
    w.farthestMetres *= metresPerUnit;
    return w;
}
