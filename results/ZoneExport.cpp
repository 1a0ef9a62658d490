// The zones of a build as GeoJSON, KML or WKT.
#include "results/ZoneExport.h"

#include "builder/TrackInput.h"
#include "builder/Types.h"
#include "values/GroundScale.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

namespace {

// Twice the signed area, positive when the ring turns counter-clockwise
// (x east, y north). Exact: the sum of a long ring's cross products needs
// more than 64 bits.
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

// Orients and closes a ring, keeping its first point first. A walk without
// the point filter ends on its starting cell, so the ring may come closed.
Ring orientedClosed(Ring ring, bool counterClockwise)
{
    if (ring.size() > 1 && ring.back() == ring.front())
        ring.pop_back();
    const Wide area = doubleSignedArea(ring);
    if ((counterClockwise && area < 0) || (!counterClockwise && area > 0))
        std::reverse(ring.begin() + 1, ring.end());
    ring.push_back(ring.front());
    return ring;
}

// ---- rings across the antimeridian ----
//
// The zones are written with every longitude on -180..180, so a zone round a
// track that crosses the antimeridian jumps from about +180 to about -180
// between two points. For the exports a ring is first taken back into one
// plane, each step the short way (ring steps are cell-sized), and a polygon
// that then reaches past +-180 is cut along that meridian into polygons that
// each lie on one side, the way RFC 7946 asks (and a planar reader of WKT or
// KML needs): the part past the meridian moves a whole turn back.

// The ring with each step taken the short way from its first point. A ring
// that would leave 32 bits that way (it does not cross, it goes round the
// Earth) stays as written.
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

void shiftRing(Ring& ring, std::int64_t by)
{
    for (GeoPoint& p : ring)
        p.lon = static_cast<std::int32_t>(p.lon + by);
}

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

// The polygon as it is when it lies within -180..180, else cut along the
// meridian it reaches past, the far part moved a whole turn back.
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

std::string pointsText(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " distinct point" : " distinct points");
}

std::string jsonString(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string xmlText(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control characters other than tab and line ends are not XML.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                out += c;
        }
    }
    return out;
}

std::string position(const GeoPoint& p, const char* separator)
{
    return plt::formatCoordinate(p.lon) + separator + plt::formatCoordinate(p.lat);
}

} // namespace

std::vector<ExportProperty> exportProperties(const ExportInfo& info, const WrittenZones& zones)
{
    using Kind = ExportProperty::Kind;
    std::vector<ExportProperty> list;
    const auto add = [&](const char* key, Kind kind, std::string json, std::string text,
                         std::optional<std::int64_t> number = std::nullopt) {
        list.push_back({key, kind, std::move(json), std::move(text), number});
    };
    const auto number = [&](const char* key, std::int64_t v) {
        add(key, Kind::Integer, std::to_string(v), std::to_string(v), v);
    };
    const auto filter = [&](const char* key, const std::optional<int>& f) {
        add(key, Kind::Integer, f ? std::to_string(*f) : "null", f ? std::to_string(*f) : "off", f);
    };
    const auto flag = [&](const char* key, bool v) {
        add(key, Kind::Flag, v ? "true" : "false", v ? "true" : "false", v ? 1 : 0);
    };

    std::string innerJson = "[", innerText;
    std::int64_t lines = static_cast<std::int64_t>(zones.outer.size());
    for (std::size_t i = 0; i < zones.inner.size(); ++i) {
        innerJson += (i ? "," : "") + std::to_string(zones.inner[i].size());
        innerText += (i ? " " : "") + std::to_string(zones.inner[i].size());
        lines += static_cast<std::int64_t>(zones.inner[i].size());
    }
    if (!info.complete)
        flag("complete", false);
    add("name", Kind::Text, jsonString(info.name), info.name);
    add("source", Kind::Text, jsonString(info.source), info.source);
    number("resolution", info.resolution);
    number("bandWidth", info.bandWidth);
    number("permittedDeviationMetres", info.permittedDeviationMetres);
    filter("outerFilter", info.outerFilter);
    filter("innerFilter", info.innerFilter);
    flag("earthCurvature", info.earthCurvature);
    flag("closeTrack", info.closeTrack);
    number("outerZonePoints", static_cast<std::int64_t>(zones.outer.size()));
    number("innerZones", static_cast<std::int64_t>(zones.inner.size()));
    add("innerZonePoints", Kind::IntegerList, innerJson + "]", innerText);
    number("pointLines", lines);
    return list;
}

namespace {

std::string geoJson(const ExportGeometry& g, const ExportInfo& info, const WrittenZones& zones)
{
    std::string out = "{\"type\": \"FeatureCollection\", \"features\": [\n{\"type\": \"Feature\",\n\"properties\": {";
    bool first = true;
    for (const ExportProperty& p : exportProperties(info, zones)) {
        out += (first ? "" : ", ") + jsonString(p.key) + ": " + p.json;
        first = false;
    }
    out += "},\n\"geometry\": {\"type\": ";
    out += g.multi ? "\"MultiPolygon\"" : "\"Polygon\"";
    out += ", \"coordinates\": [";
    const auto ringText = [](const Ring& ring) {
        std::string r = "[";
        for (std::size_t i = 0; i < ring.size(); ++i)
            r += (i ? ",[" : "[") + position(ring[i], ",") + "]";
        return r + "]";
    };
    const auto polygonText = [&](const std::vector<Ring>& rings, const char* indent) {
        std::string p;
        for (std::size_t i = 0; i < rings.size(); ++i)
            p += std::string(i ? ",\n" : "\n") + indent + ringText(rings[i]);
        return p;
    };
    if (g.multi) {
        for (std::size_t i = 0; i < g.polygons.size(); ++i)
            out += std::string(i ? ",\n" : "\n") + "[" + polygonText(g.polygons[i], " ") + "]";
    } else if (!g.polygons.empty()) {
        out += polygonText(g.polygons.front(), "");
    }
    out += "]}}\n]}\n";
    return out;
}

std::string kml(const ExportGeometry& g, const ExportInfo& info, const WrittenZones& zones)
{
    const std::string name = xmlText(info.name.empty() ? info.source : info.name);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n<name>" +
                      name + "</name>\n<Placemark>\n<name>" + name + "</name>\n<ExtendedData>\n";
    for (const ExportProperty& p : exportProperties(info, zones))
        out += "<Data name=\"" + std::string(p.key) + "\"><value>" + xmlText(p.text) + "</value></Data>\n";
    out += "</ExtendedData>\n";
    const auto ringText = [](const Ring& ring) {
        std::string r = "<LinearRing><coordinates>";
        for (std::size_t i = 0; i < ring.size(); ++i)
            r += (i ? " " : "") + position(ring[i], ",");
        return r + "</coordinates></LinearRing>";
    };
    const auto polygonText = [&](const std::vector<Ring>& rings) {
        std::string p = "<Polygon>\n<outerBoundaryIs>" + ringText(rings.front()) + "</outerBoundaryIs>\n";
        for (std::size_t i = 1; i < rings.size(); ++i)
            p += "<innerBoundaryIs>" + ringText(rings[i]) + "</innerBoundaryIs>\n";
        return p + "</Polygon>\n";
    };
    if (g.multi) {
        out += "<MultiGeometry>\n";
        for (const auto& polygon : g.polygons)
            out += polygonText(polygon);
        out += "</MultiGeometry>\n";
    } else if (!g.polygons.empty()) {
        out += polygonText(g.polygons.front());
    }
    out += "</Placemark>\n</Document>\n</kml>\n";
    return out;
}

std::string wkt(const ExportGeometry& g)
{
    const auto polygonText = [](const std::vector<Ring>& rings) {
        std::string p = "(";
        for (std::size_t r = 0; r < rings.size(); ++r) {
            p += r ? ",(" : "(";
            for (std::size_t i = 0; i < rings[r].size(); ++i)
                p += (i ? ", " : "") + position(rings[r][i], " ");
            p += ")";
        }
        return p + ")";
    };
    std::string out = g.multi ? "MULTIPOLYGON" : "POLYGON";
    if (g.polygons.empty())
        return out + " EMPTY\n";
    if (!g.multi)
        return out + polygonText(g.polygons.front()) + "\n";
    out += "(";
    for (std::size_t i = 0; i < g.polygons.size(); ++i)
        out += (i ? "," : "") + polygonText(g.polygons[i]);
    return out + ")\n";
}

} // namespace

std::optional<ExportFormat> exportFormatFor(const std::string& path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return std::nullopt;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const ExportFormatName& known : ExportFormatNames)
        if (ext == known.extension)
            return known.format;
    return std::nullopt;
}

ExportGeometry exportGeometry(const WrittenZones& zones)
{
    ExportGeometry g;
    g.multi = !zones.outerBuilt;
    std::vector<Ring> holes;
    for (std::size_t i = 0; i < zones.inner.size(); ++i) {
        const std::size_t distinct = distinctPoints(zones.inner[i]);
        if (distinct < 3)
            g.leftOut.push_back("inner zone " + std::to_string(i + 1) + " has " + pointsText(distinct) +
                                ", left out");
        else
            holes.push_back(orientedClosed(unwrapRing(zones.inner[i]), g.multi));
    }
    const auto add = [&](std::vector<Ring> polygon) {
        for (auto& piece : cutAtAntimeridian(std::move(polygon)))
            g.polygons.push_back(std::move(piece));
    };
    if (g.multi) {
        for (Ring& ring : holes)
            add({std::move(ring)});
        return g;
    }
    const std::size_t distinct = distinctPoints(zones.outer);
    if (distinct < 3) {
        std::string text = "outer zone has " + pointsText(distinct) + ", left out";
        if (!holes.empty())
            text += " with the " + std::to_string(holes.size()) + (holes.size() == 1 ? " inner zone" : " inner zones") +
                    " inside it";
        g.leftOut.push_back(text);
        return g;
    }
    std::vector<Ring> polygon{orientedClosed(unwrapRing(zones.outer), true)};
    // Each hole in the exterior's plane: the copy nearest the exterior's middle.
    std::int64_t west = polygon.front().front().lon, east = west;
    for (const GeoPoint& p : polygon.front()) {
        west = std::min<std::int64_t>(west, p.lon);
        east = std::max<std::int64_t>(east, p.lon);
    }
    for (Ring& ring : holes) {
        shiftRing(ring, ground::nearestTurn(ring.front().lon, (west + east) / 2) - ring.front().lon);
        polygon.push_back(std::move(ring));
    }
    add(std::move(polygon));
    // A polygon cut in parts is written as several.
    g.multi = g.polygons.size() > 1;
    return g;
}

std::string formatExport(ExportFormat format, const ExportGeometry& geometry, const ExportInfo& info,
                         const WrittenZones& zones)
{
    switch (format) {
    case ExportFormat::GeoJson:
        return geoJson(geometry, info, zones);
    case ExportFormat::Kml:
        return kml(geometry, info, zones);
    case ExportFormat::Wkt:
        return wkt(geometry);
    case ExportFormat::GeoPackage:
    case ExportFormat::Shapefile:
    case ExportFormat::FlatGeobuf:
        break;
    }
    return {};
}
