// A grid over a zone file's polygons for judging fixes (see ZoneIndex.h).
#include "results/ZoneIndex.h"

#include "results/ExactOrientation.h"
#include "values/GroundScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Cells half as wide as the zones' typical edge: most fixes of a trip lie
// well inside a corridor, in cells that no edge touches, and a row of cells
// holds few edges. At least a few cells an edge, at most a few million cells
// (a byte each).
constexpr double CellsPerEdgeAtLeast = 256.0;
constexpr int MaxSide = 4096;
constexpr double MaxCells = 4.0 * 1024 * 1024;

constexpr double MetresPerDegree = ground::MetresPerMicroDegree * 1e6;

double segmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

} // namespace

ZonePolygons zonePolygons(const WrittenZones& zones)
{
    // A micro-degree count over 10^6 is the double nearest the written
    // six-decimal text, as a reader's parse gives it.
    auto ring = [](const Ring& written) {
        DegreeRing out;
        out.reserve(written.size());
        for (const GeoPoint& p : written)
            out.push_back({static_cast<double>(p.lon) / 1e6, static_cast<double>(p.lat) / 1e6});
        return out;
    };
    ZonePolygons polygons;
    polygons.hasPermitted = zones.outerBuilt && !zones.outer.empty();
    if (polygons.hasPermitted)
        polygons.permitted = ring(zones.outer);
    for (const Ring& inner : zones.inner)
        polygons.forbidden.push_back(ring(inner));
    return polygons;
}

ZoneIndex::ZoneIndex(const ZonePolygons& zones) : hasPermitted_(zones.hasPermitted)
{
    auto addRing = [&](const DegreeRing& ring) {
        const std::int32_t id = rings_++;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const DegreePoint a = ring[i], b = ring[(i + 1) % ring.size()];
            edges_.push_back({a.lon, a.lat, b.lon, b.lat, id});
        }
    };
    if (zones.hasPermitted)
        addRing(zones.permitted);
    forbiddenFrom_ = rings_;
    for (const DegreeRing& ring : zones.forbidden)
        addRing(ring);
    parity_.assign(static_cast<std::size_t>(rings_), 0);
    if (edges_.empty()) {
        rowStart_.assign(2, 0);
        cells_.assign(1, Touched);
        return;
    }

    minX_ = maxX_ = edges_[0].ax;
    minY_ = maxY_ = edges_[0].ay;
    for (const Edge& e : edges_) {
        minX_ = std::min(minX_, e.ax);
        maxX_ = std::max(maxX_, e.ax);
        minY_ = std::min(minY_, e.ay);
        maxY_ = std::max(maxY_, e.ay);
    }
    const double width = maxX_ - minX_, height = maxY_ - minY_;
    std::vector<double> lengths;
    lengths.reserve(edges_.size());
    for (const Edge& e : edges_)
        lengths.push_back(std::max(std::fabs(e.bx - e.ax), std::fabs(e.by - e.ay)));
    std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2), lengths.end());
    const double side = lengths[lengths.size() / 2] / 2;
    const double byLength = side > 0 ? std::max(width, side) * std::max(height, side) / (side * side) : 0.0;
    const double cells =
        std::min(MaxCells, std::max(byLength, CellsPerEdgeAtLeast * static_cast<double>(edges_.size())));
    if (width > 0 && height > 0) {
        columns_ = static_cast<int>(std::clamp(std::sqrt(cells * width / height), 1.0, double(MaxSide)));
        rows_ = static_cast<int>(std::clamp(cells / columns_, 1.0, double(MaxSide)));
    } else {
        columns_ = width > 0 ? static_cast<int>(std::min(cells, double(MaxSide))) : 1;
        rows_ = height > 0 ? static_cast<int>(std::min(cells, double(MaxSide))) : 1;
    }
    cellW_ = width > 0 ? width / columns_ : 1.0;
    cellH_ = height > 0 ? height / rows_ : 1.0;

    // Rows: the edges whose latitudes reach into each. rowOf is monotone, so
    // the row of any latitude on an edge lies between the rows of its ends.
    rowStart_.assign(static_cast<std::size_t>(rows_) + 1, 0);
    for (const Edge& e : edges_)
        for (int r = rowOf(std::min(e.ay, e.by)), last = rowOf(std::max(e.ay, e.by)); r <= last; ++r)
            ++rowStart_[static_cast<std::size_t>(r) + 1];
    for (int r = 0; r < rows_; ++r)
        rowStart_[static_cast<std::size_t>(r) + 1] += rowStart_[static_cast<std::size_t>(r)];
    rowEdges_.resize(rowStart_.back());
    std::vector<std::uint32_t> fill(rowStart_.begin(), rowStart_.end() - 1);
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        const Edge& e = edges_[i];
        for (int r = rowOf(std::min(e.ay, e.by)), last = rowOf(std::max(e.ay, e.by)); r <= last; ++r)
            rowEdges_[fill[static_cast<std::size_t>(r)]++] = static_cast<std::uint32_t>(i);
    }
    const auto middle = [&](std::uint32_t i) { return (edges_[i].ax + edges_[i].bx) / 2; };
    rowMiddle_.resize(rowEdges_.size());
    rowHalfWidth_.assign(static_cast<std::size_t>(rows_), 0.0);
    for (int r = 0; r < rows_; ++r) {
        const auto begin = rowEdges_.begin() + rowStart_[static_cast<std::size_t>(r)];
        const auto end = rowEdges_.begin() + rowStart_[static_cast<std::size_t>(r) + 1];
        std::sort(begin, end, [&](std::uint32_t a, std::uint32_t b) { return middle(a) < middle(b); });
        for (auto it = begin; it != end; ++it) {
            rowMiddle_[static_cast<std::size_t>(it - rowEdges_.begin())] = middle(*it);
            rowHalfWidth_[static_cast<std::size_t>(r)] =
                std::max(rowHalfWidth_[static_cast<std::size_t>(r)], std::fabs(edges_[*it].bx - edges_[*it].ax) / 2);
        }
    }

    cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), Unknown);
    for (std::size_t i = 0; i < edges_.size(); ++i)
        markEdge(i);
}

std::uint32_t ZoneIndex::firstFrom(int row, double x) const
{
    const auto begin = rowMiddle_.begin() + rowStart_[static_cast<std::size_t>(row)];
    const auto end = rowMiddle_.begin() + rowStart_[static_cast<std::size_t>(row) + 1];
    return static_cast<std::uint32_t>(std::lower_bound(begin, end, x) - rowMiddle_.begin());
}

int ZoneIndex::rowOf(double y) const
{
    const double r = std::floor((y - minY_) / cellH_);
    return r <= 0 ? 0 : r >= rows_ - 1 ? rows_ - 1 : static_cast<int>(r);
}

int ZoneIndex::columnOf(double x) const
{
    const double c = std::floor((x - minX_) / cellW_);
    return c <= 0 ? 0 : c >= columns_ - 1 ? columns_ - 1 : static_cast<int>(c);
}

// Marks every cell the edge may pass through, with a cell to spare on each
// side: a cell left unmarked is taken to lie wholly on one side of every
// edge, so a mark too many costs an exact test and a mark too few a wrong
// answer.
void ZoneIndex::markEdge(std::size_t index)
{
    const Edge& e = edges_[index];
    const int c0 = std::max(0, columnOf(std::min(e.ax, e.bx)) - 1);
    const int c1 = std::min(columns_ - 1, columnOf(std::max(e.ax, e.bx)) + 1);
    const double lowY = std::min(e.ay, e.by), highY = std::max(e.ay, e.by);
    for (int c = c0; c <= c1; ++c) {
        double y0 = lowY, y1 = highY;
        if (e.ax != e.bx) {
            // The edge's latitudes over this column's longitudes.
            const double x0 = minX_ + (c - 0.5) * cellW_, x1 = minX_ + (c + 1.5) * cellW_;
            const double t0 = (x0 - e.ax) / (e.bx - e.ax), t1 = (x1 - e.ax) / (e.bx - e.ax);
            const double ya = e.ay + std::clamp(t0, 0.0, 1.0) * (e.by - e.ay);
            const double yb = e.ay + std::clamp(t1, 0.0, 1.0) * (e.by - e.ay);
            y0 = std::max(lowY, std::min(ya, yb));
            y1 = std::min(highY, std::max(ya, yb));
        }
        const int r0 = std::max(0, rowOf(y0) - 1), r1 = std::min(rows_ - 1, rowOf(y1) + 1);
        for (int r = r0; r <= r1; ++r)
            cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c)] =
                Touched;
    }
}

FixPlace ZoneIndex::exactPlace(double x, double y) const
{
    // Bit 0: crossings of the ray eastward from the fix, odd; bit 1: the fix
    // lies on the ring; bit 2: the ring is in flipped_ already.
    constexpr std::uint8_t Odd = 1, OnRing = 2, Listed = 4;
    const int row = rowOf(y);
    // Edges wholly west of the fix neither cross its eastward ray nor hold it.
    // The margin covers the rounding of the middles.
    const double west = x - rowHalfWidth_[static_cast<std::size_t>(row)] * (1 + 0x1p-40) - 0x1p-40 * std::fabs(x);
    for (std::uint32_t k = firstFrom(row, west); k < rowStart_[static_cast<std::size_t>(row) + 1]; ++k) {
        const Edge& e = edges_[rowEdges_[k]];
        if (y < std::min(e.ay, e.by) || y > std::max(e.ay, e.by) || x > std::max(e.ax, e.bx))
            continue;
        std::uint8_t change = 0;
        if (e.ay == e.by) {
            // Level: the fix lies on it or passes it; a level edge crosses no ray.
            if (x >= std::min(e.ax, e.bx))
                change = OnRing;
        } else {
            const int side = exact::orientation(e.ax, e.ay, e.bx, e.by, x, y);
            if (side == 0)
                change = OnRing; // on the line, within the edge's latitudes
            else if ((e.ay > y) != (e.by > y) && (e.by > e.ay ? side : -side) > 0)
                change = Odd; // crosses the ray east of the fix; an end counts on its upper edge only
        }
        if (!change)
            continue;
        std::uint8_t& p = parity_[static_cast<std::size_t>(e.ring)];
        if (!(p & Listed))
            flipped_.push_back(e.ring);
        p |= Listed;
        p = change == Odd ? static_cast<std::uint8_t>(p ^ Odd) : static_cast<std::uint8_t>(p | OnRing);
    }
    bool inPermitted = !hasPermitted_, inForbidden = false;
    for (std::int32_t ring : flipped_) {
        std::uint8_t& p = parity_[static_cast<std::size_t>(ring)];
        if (ring < forbiddenFrom_)
            inPermitted = (p & (Odd | OnRing)) != 0; // inside, or on its edge
        else if ((p & (Odd | OnRing)) == Odd)
            inForbidden = true; // inside, not on its edge
        p = 0;
    }
    flipped_.clear();
    if (!inPermitted)
        return FixPlace::Outside;
    return inForbidden ? FixPlace::Forbidden : FixPlace::Allowed;
}

FixPlace ZoneIndex::place(double lat, double lon) const
{
    const double x = lon, y = lat;
    if (edges_.empty() || x < minX_ || x > maxX_ || y < minY_ || y > maxY_)
        return hasPermitted_ ? FixPlace::Outside : FixPlace::Allowed;
    const int c = columnOf(x), r = rowOf(y);
    CellState& state = cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c)];
    switch (state) {
    case InAllowed:
        return FixPlace::Allowed;
    case InOutside:
        return FixPlace::Outside;
    case InForbidden:
        return FixPlace::Forbidden;
    case Touched:
        return exactPlace(x, y);
    case Unknown:
        break;
    }
    // No edge passes through the cell: its centre's place is every fix's in
    // it, provided the centre falls in the cell by the same arithmetic.
    const double cx = minX_ + (c + 0.5) * cellW_, cy = minY_ + (r + 0.5) * cellH_;
    if (columnOf(cx) != c || rowOf(cy) != r)
        return exactPlace(x, y);
    const FixPlace centre = exactPlace(cx, cy);
    state = centre == FixPlace::Allowed ? InAllowed : centre == FixPlace::Outside ? InOutside : InForbidden;
    return centre;
}

double ZoneIndex::metresToEdge(double lat, double lon, FixPlace place) const
{
    // Metres on the ground near the fix: longitudes shrink with its latitude.
    const double sx = std::cos(lat * 3.14 / 180.0) * MetresPerDegree, sy = MetresPerDegree;
    const bool permittedOnly = place == FixPlace::Outside && hasPermitted_;
    const bool forbiddenOnly = place == FixPlace::Forbidden;
    double best = std::numeric_limits<double>::infinity();
    // Rows outward from the fix's own, nearest first, until no row left can
    // hold an edge nearer than the best found.
    const int home = rowOf(lat);
    auto rowGap = [&](int r) {
        const double low = minY_ + r * cellH_, high = low + cellH_;
        return std::max({0.0, low - lat, lat - high}) * sy;
    };
    for (int d = 0; d < rows_ + 1; ++d) {
        bool any = false;
        for (int r : {home - d, home + d}) {
            if (r < 0 || r >= rows_ || (d == 0 && r != home) || (d > 0 && r == home))
                continue;
            // One cell of slack: the rows' own arithmetic rounds.
            if (std::max(0.0, rowGap(r) - cellH_ * sy) >= best)
                continue;
            any = true;
            // Only edges whose middles lie within the best distance found
            // (and the row's widest half-edge) east or west of the fix.
            const double reach = std::isfinite(best) ? best / sx + rowHalfWidth_[static_cast<std::size_t>(r)] * 1.001
                                                     : std::numeric_limits<double>::infinity();
            const std::uint32_t end = rowStart_[static_cast<std::size_t>(r) + 1];
            for (std::uint32_t k = std::isfinite(reach) ? firstFrom(r, lon - reach) : rowStart_[static_cast<std::size_t>(r)];
                 k < end && rowMiddle_[k] <= lon + reach; ++k) {
                const Edge& e = edges_[rowEdges_[k]];
                if ((permittedOnly && e.ring >= forbiddenFrom_) || (forbiddenOnly && e.ring < forbiddenFrom_))
                    continue;
                best = std::min(best, segmentDistance(lon * sx, lat * sy, e.ax * sx, e.ay * sy, e.bx * sx, e.by * sy));
            }
        }
        if (!any && d > 0 && (home - d < 0 || rowGap(home - d) - cellH_ * sy >= best) &&
            (home + d >= rows_ || rowGap(home + d) - cellH_ * sy >= best))
            break;
    }
    return std::isfinite(best) ? best : 0.0;
}
