#include "builder/TrackCut.h"

#include <algorithm>

namespace {

// The sign of the cross product (b - a) x (p - a): positive when p lies to
// the left of a -> b with x east and y north.
int side(const WrittenVertex& a, const WrittenVertex& b, std::int64_t px, std::int64_t py)
{
    const Wide cross =
        static_cast<Wide>(b.lon - a.lon) * (py - a.lat) - static_cast<Wide>(px - a.lon) * (b.lat - a.lat);
    return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

bool onSegment(const WrittenVertex& a, const WrittenVertex& b, std::int64_t px, std::int64_t py)
{
    return side(a, b, px, py) == 0 && px >= std::min(a.lon, b.lon) && px <= std::max(a.lon, b.lon) &&
           py >= std::min(a.lat, b.lat) && py <= std::max(a.lat, b.lat);
}

// Whether the edge a -> b crosses the ray from p eastward; each edge counts
// its lower end and not its upper one, so a vertex on the ray is crossed once.
bool crossesRay(const WrittenVertex& a, const WrittenVertex& b, std::int64_t px, std::int64_t py)
{
    if (a.lat <= py && py < b.lat)
        return side(a, b, px, py) > 0;
    if (b.lat <= py && py < a.lat)
        return side(a, b, px, py) < 0;
    return false;
}

} // namespace

TrackPointGrid::TrackPointGrid(std::span<const TrackPoint> points, std::int64_t bucketLon, std::int64_t bucketLat)
    : bucketLon_(std::max<std::int64_t>(bucketLon, 1)), bucketLat_(std::max<std::int64_t>(bucketLat, 1))
{
    entries_.reserve(points.size());
    for (const TrackPoint& p : points)
        entries_.push_back({keyOf(bucketOf(p.x, bucketLon_), bucketOf(p.y, bucketLat_)), p});
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.bucket < b.bucket; });
}

std::int64_t TrackPointGrid::bucketOf(std::int64_t v, std::int64_t side)
{
    return v >= 0 ? v / side : -((-v + side - 1) / side);
}

bool TrackPointGrid::cutMovesPoint(std::span<const WrittenVertex> path) const
{
    if (path.size() < 3)
        return false;
    std::int64_t lonLo = path[0].lon, lonHi = lonLo, latLo = path[0].lat, latHi = latLo;
    for (const WrittenVertex& v : path) {
        lonLo = std::min(lonLo, v.lon);
        lonHi = std::max(lonHi, v.lon);
        latLo = std::min(latLo, v.lat);
        latHi = std::max(latHi, v.lat);
    }
    const WrittenVertex& first = path.front();
    const WrittenVertex& last = path.back();
    // A point moves across the ring when the loop of the stretch and the line
    // back crosses a ray from it an odd number of times: the ring's crossings
    // change by exactly those.
    auto moves = [&](std::int64_t px, std::int64_t py) {
        if (px < lonLo || px > lonHi || py < latLo || py > latHi || onSegment(last, first, px, py))
            return false;
        bool odd = crossesRay(last, first, px, py);
        for (std::size_t k = 0; k + 1 < path.size(); ++k) {
            if (onSegment(path[k], path[k + 1], px, py))
                return true;
            odd ^= crossesRay(path[k], path[k + 1], px, py);
        }
        return odd;
    };
    const std::int64_t bx0 = bucketOf(lonLo, bucketLon_), bx1 = bucketOf(lonHi, bucketLon_);
    for (std::int64_t by = bucketOf(latLo, bucketLat_); by <= bucketOf(latHi, bucketLat_); ++by) {
        const std::int64_t end = keyOf(bx1, by);
        auto it = std::lower_bound(entries_.begin(), entries_.end(), keyOf(bx0, by),
                                   [](const Entry& e, std::int64_t key) { return e.bucket < key; });
        for (; it != entries_.end() && it->bucket <= end; ++it)
            if (moves(it->p.x, it->p.y))
                return true;
    }
    return false;
}
