#include "results/Antimeridian.h"

#include "values/GroundScale.h"

#include <algorithm>
#include <cstdint>

Wide doubleSignedArea(const Ring& ring)
{
    Wide sum = 0;
    const GeoPoint o = ring.front();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const GeoPoint& a = ring[i];
        const GeoPoint& b = ring[(i + 1) % ring.size()];
        const Wide ax = static_cast<Wide>(a.lon) - o.lon, ay = static_cast<Wide>(a.lat) - o.lat;
        const Wide bx = static_cast<Wide>(b.lon) - o.lon, by = static_cast<Wide>(b.lat) - o.lat;
        sum += ax * by - bx * ay;
    }
    return sum;
}

std::size_t distinctPoints(const Ring& ring)
{
    std::vector<GeoPoint> sorted = ring;
    const auto less = [](const GeoPoint& a, const GeoPoint& b) {
        return a.lon != b.lon ? a.lon < b.lon : a.lat < b.lat;
    };
    std::sort(sorted.begin(), sorted.end(), less);
    return static_cast<std::size_t>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
}

void shiftRing(Ring& ring, std::int64_t by)
{
    for (GeoPoint& p : ring)
        p.lon = static_cast<std::int32_t>(p.lon + by);
}

namespace {

// Where an edge meets the meridian x = line: P west of it or on it, Q east.
// Ordered along the meridian by the exact latitude there, then by the
// edge's slope: the side a point on the meridian belongs to is west, so the
// cut is taken a hair east of the meridian, where steeper edges lie further
// north.
struct Crossing {
    Wide num = 0, den = 1;     // latitude = num / den
    Wide rise = 0;             // slope = rise / den
    GeoPoint at;               // rounded to the micro-degree
    bool entry = false;        // the kept side begins here
    std::size_t chain = 0;
};

Crossing crossing(GeoPoint p, GeoPoint q, std::int64_t line)
{
    if (p.lon > q.lon)
        std::swap(p, q);
    Crossing c;
    c.den = static_cast<Wide>(q.lon) - p.lon;
    c.rise = static_cast<Wide>(q.lat) - p.lat;
    c.num = static_cast<Wide>(p.lat) * c.den + (static_cast<Wide>(line) - p.lon) * c.rise;
    // Nearest micro-degree, halves away from zero.
    const Wide twice = 2 * c.num + (c.num < 0 ? -c.den : c.den);
    c.at = {static_cast<std::int32_t>(line), static_cast<std::int32_t>(twice / (2 * c.den))};
    return c;
}

bool southOf(const Crossing& a, const Crossing& b)
{
    const Wide l = a.num * b.den, r = b.num * a.den;
    if (l != r)
        return l < r;
    return a.rise * b.den < b.rise * a.den;
}

// Even-odd test, exact; a point on the edge counts as either.
bool inside(GeoPoint p, const Ring& ring)
{
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const GeoPoint a = ring[i], b = ring[j];
        if ((a.lat > p.lat) != (b.lat > p.lat)) {
            // p.lon < a.lon + (p.lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat)
            const Wide dy = static_cast<Wide>(b.lat) - a.lat;
            const Wide lhs = (static_cast<Wide>(p.lon) - a.lon) * dy;
            const Wide rhs = (static_cast<Wide>(p.lat) - a.lat) * (static_cast<Wide>(b.lon) - a.lon);
            if (dy > 0 ? lhs < rhs : lhs > rhs)
                in = !in;
        }
    }
    return in;
}

// One side of the meridian x = line: west (points on it included) or east.
// The rings are closed and oriented (exteriors counter-clockwise, holes
// clockwise: the polygon lies to the left of every edge). Each ring that
// crosses falls into chains on the kept side, each from an entry on the
// meridian to an exit; along the meridian the polygon's inside continues
// from an exit to the next entry north (west side) or south (east side).
std::vector<std::vector<Ring>> sideOf(const std::vector<Ring>& rings, std::int64_t line, bool west)
{
    const auto kept = [&](GeoPoint p) { return (p.lon <= line) == west; };
    std::vector<Ring> chains, whole;
    std::vector<Crossing> crossings;
    for (const Ring& closed : rings) {
        const Ring ring(closed.begin(), closed.end() - 1);
        const std::size_t n = ring.size();
        std::size_t start = n;
        for (std::size_t i = 0; i < n && start == n; ++i)
            if (!kept(ring[i]) && kept(ring[(i + 1) % n]))
                start = i;
        if (start == n) {
            if (kept(ring.front()))
                whole.push_back(closed);
            continue;
        }
        for (std::size_t k = 0; k < n; ++k) {
            const GeoPoint a = ring[(start + k) % n], b = ring[(start + k + 1) % n];
            if (kept(a) == kept(b)) {
                if (kept(b))
                    chains.back().push_back(b);
                continue;
            }
            Crossing c = crossing(a, b, line);
            c.entry = kept(b);
            if (c.entry)
                chains.emplace_back();
            c.chain = chains.size() - 1;
            chains.back().push_back(c.at);
            if (c.entry)
                chains.back().push_back(b);
            crossings.push_back(c);
        }
    }
    std::sort(crossings.begin(), crossings.end(), southOf);
    std::vector<std::size_t> next(chains.size());
    for (std::size_t i = 0; i < crossings.size(); ++i) {
        if (crossings[i].entry)
            continue;
        std::size_t to = crossings[i].chain; // a broken ring closes on itself
        for (std::size_t k = 1; k < crossings.size(); ++k) {
            const Crossing& c = crossings[(west ? i + k : i + crossings.size() - k) % crossings.size()];
            if (c.entry) {
                to = c.chain;
                break;
            }
        }
        next[crossings[i].chain] = to;
    }
    std::vector<bool> used(chains.size(), false);
    for (std::size_t first = 0; first < chains.size(); ++first) {
        if (used[first])
            continue;
        Ring ring;
        for (std::size_t c = first; !used[c]; c = next[c]) {
            used[c] = true;
            for (const GeoPoint& p : chains[c])
                if (ring.empty() || !(ring.back() == p))
                    ring.push_back(p);
        }
        if (ring.size() > 1 && ring.back() == ring.front())
            ring.pop_back();
        if (distinctPoints(ring) < 3)
            continue;
        ring.push_back(ring.front());
        whole.push_back(std::move(ring));
    }

    std::vector<std::vector<Ring>> polygons;
    std::vector<Ring> holes;
    for (Ring& ring : whole) {
        const Wide area = doubleSignedArea(ring);
        if (area > 0)
            polygons.push_back({std::move(ring)});
        else if (area < 0)
            holes.push_back(std::move(ring));
    }
    for (Ring& hole : holes) {
        std::vector<Ring>* owner = nullptr;
        Wide ownerArea = 0;
        for (auto& polygon : polygons) {
            const Wide area = doubleSignedArea(polygon.front());
            if (inside(hole.front(), polygon.front()) && (!owner || area < ownerArea)) {
                owner = &polygon;
                ownerArea = area;
            }
        }
        if (owner)
            owner->push_back(std::move(hole));
    }
    return polygons;
}

} // namespace

Ring unwrapRing(const Ring& ring)
{
    Ring out = ring;
    std::int64_t at = ring.empty() ? 0 : ring.front().lon;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        at += ground::wrapLongitude(static_cast<std::int64_t>(ring[i].lon) - ring[i - 1].lon);
        if (at > INT32_MAX || at < INT32_MIN)
            return ring;
        out[i].lon = static_cast<std::int32_t>(at);
    }
    return out;
}

std::vector<std::vector<Ring>> cutAtAntimeridian(std::vector<Ring> polygon)
{
    std::int64_t west = 0, east = 0;
    for (const Ring& ring : polygon)
        for (const GeoPoint& p : ring) {
            west = std::min<std::int64_t>(west, p.lon);
            east = std::max<std::int64_t>(east, p.lon);
        }
    if (east <= ground::HalfTurn && west >= -ground::HalfTurn)
        return {std::move(polygon)};
    const std::int64_t line = east > ground::HalfTurn ? ground::HalfTurn : -ground::HalfTurn;
    std::vector<std::vector<Ring>> pieces = sideOf(polygon, line, true);
    const std::size_t westPieces = pieces.size();
    for (auto& piece : sideOf(polygon, line, false))
        pieces.push_back(std::move(piece));
    // The side past the meridian comes back by a whole turn.
    for (std::size_t i = line > 0 ? westPieces : 0; i < (line > 0 ? pieces.size() : westPieces); ++i)
        for (Ring& ring : pieces[i])
            shiftRing(ring, line > 0 ? -ground::Turn : ground::Turn);
    return pieces;
}
