// The zones of a build as GeoJSON, KML or WKT.
#include "cli/ZoneExport.h"

#include "builder/TrackInput.h"
#include "builder/Types.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Twice the signed area, positive when the ring turns counter-clockwise
// (x east, y north). Exact: the sum of a long ring's cross products needs
// more than 64 bits.
Wide doubleSignedArea(const Ring& ring)
{
    // Coordinates are taken relative to the first point, which leaves the area unchanged and keeps
    // the products small. The ring must have a point. The square (0,0), (1,0), (1,1), (0,1) sums
    // to 2.
    Wide sum = 0;
    const GeoPoint o = ring.front();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const GeoPoint& a = ring[i];
        // The index wraps to join the last point to the first. A ring that already repeats its
        // first point gets an edge of no length there, which adds nothing.
        const GeoPoint& b = ring[(i + 1) % ring.size()];
        const Wide ax = static_cast<Wide>(a.lon) - o.lon, ay = static_cast<Wide>(a.lat) - o.lat;
        const Wide bx = static_cast<Wide>(b.lon) - o.lon, by = static_cast<Wide>(b.lat) - o.lat;
        sum += ax * by - bx * ay;
    }
    return sum;
}

// Sorts a copy, as unique removes only neighbours that are equal. A closing point that repeats the
// start is counted once, and an empty ring gives 0.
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
    // Removes the repeated start so that the reversal below cannot leave it beside the first
    // point. A ring of one point is left alone.
    if (ring.size() > 1 && ring.back() == ring.front())
        ring.pop_back();
    const Wide area = doubleSignedArea(ring);
    // Reversing from the second point on keeps the first in place: A B C D becomes A D C B, then A
    // is added to close it. A ring of zero area keeps its order.
    if ((counterClockwise && area < 0) || (!counterClockwise && area > 0))
        std::reverse(ring.begin() + 1, ring.end());
    ring.push_back(ring.front());
    return ring;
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

// Works character by character, so the ampersand of an entity just written is not escaped again.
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

// Longitude comes first in all three formats; only the separator differs, a comma for GeoJSON and
// KML and a space for WKT.
std::string position(const GeoPoint& p, const char* separator)
{
    return plt::formatCoordinate(p.lon) + separator + plt::formatCoordinate(p.lat);
}

// A property as a JSON value and as plain text for KML.
struct Property {
    // The key is kept as a pointer, so it must outlive the list; the callers pass literals. The
    // json member is already encoded, while text is still raw and kml escapes it.
    const char* key;
    std::string json;
    std::string text;
};

std::vector<Property> properties(const ExportInfo& info, const WrittenZones& zones)
{
    std::vector<Property> list;
    const auto add = [&](const char* key, std::string json, std::string text) {
        list.push_back({key, std::move(json), std::move(text)});
    };
    const auto number = [&](const char* key, std::int64_t v) { add(key, std::to_string(v), std::to_string(v)); };
    // A filter that is not set is null in JSON and "off" in KML, which keeps it apart from a
    // filter of 0.
    const auto filter = [&](const char* key, const std::optional<int>& f) {
        add(key, f ? std::to_string(*f) : "null", f ? std::to_string(*f) : "off");
    };
    const auto flag = [&](const char* key, bool v) { add(key, v ? "true" : "false", v ? "true" : "false"); };

    // Inner zones of 5 and 8 points give "[5,8]" and "5 8"; without inner zones these are "[]" and
    // an empty text. The closing bracket is added where the property is.
    std::string innerJson = "[", innerText;
    // Counts come from the zones as written, not from the exported geometry: they include rings
    // that were left out and do not include closing points added for the export.
    std::int64_t lines = static_cast<std::int64_t>(zones.outer.size());
    for (std::size_t i = 0; i < zones.inner.size(); ++i) {
        innerJson += (i ? "," : "") + std::to_string(zones.inner[i].size());
        innerText += (i ? " " : "") + std::to_string(zones.inner[i].size());
        lines += static_cast<std::int64_t>(zones.inner[i].size());
    }
    add("name", jsonString(info.name), info.name);
    add("source", jsonString(info.source), info.source);
    number("resolution", info.resolution);
    number("bandWidth", info.bandWidth);
    number("permittedDeviationMetres", info.permittedDeviationMetres);
    filter("outerFilter", info.outerFilter);
    filter("innerFilter", info.innerFilter);
    flag("earthCurvature", info.earthCurvature);
    flag("closeTrack", info.closeTrack);
    number("outerZonePoints", static_cast<std::int64_t>(zones.outer.size()));
    number("innerZones", static_cast<std::int64_t>(zones.inner.size()));
    add("innerZonePoints", innerJson + "]", innerText);
    number("pointLines", lines);
    return list;
}

// Writes a collection with a single feature, so that the properties have a place beside the
// geometry.
std::string geoJson(const ExportGeometry& g, const ExportInfo& info, const WrittenZones& zones)
{
    std::string out = "{\"type\": \"FeatureCollection\", \"features\": [\n{\"type\": \"Feature\",\n\"properties\": {";
    bool first = true;
    for (const Property& p : properties(info, zones)) {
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
    // Returns the rings without brackets around them. For a Polygon the "coordinates" array itself
    // encloses them; in a MultiPolygon each polygon needs a further pair, which the loop below
    // adds.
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
        // With no polygon left, this is skipped and "coordinates" stays an empty array.
        out += polygonText(g.polygons.front(), "");
    }
    out += "]}}\n]}\n";
    return out;
}

std::string kml(const ExportGeometry& g, const ExportInfo& info, const WrittenZones& zones)
{
    // Falls back to the source when the build has no name. It is escaped here once and then used
    // for both the document and the placemark.
    const std::string name = xmlText(info.name.empty() ? info.source : info.name);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n<name>" +
                      name + "</name>\n<Placemark>\n<name>" + name + "</name>\n<ExtendedData>\n";
    for (const Property& p : properties(info, zones))
        out += "<Data name=\"" + std::string(p.key) + "\"><value>" + xmlText(p.text) + "</value></Data>\n";
    out += "</ExtendedData>\n";
    const auto ringText = [](const Ring& ring) {
        std::string r = "<LinearRing><coordinates>";
        for (std::size_t i = 0; i < ring.size(); ++i)
            r += (i ? " " : "") + position(ring[i], ",");
        return r + "</coordinates></LinearRing>";
    };
    const auto polygonText = [&](const std::vector<Ring>& rings) {
        // The first ring is the outer boundary and the others are holes. A polygon without rings
        // must not come here; exportGeometry makes none.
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

// WKT has no place for properties, so only the geometry is taken. A polygon with one hole reads
// POLYGON((...),(...)), and two separate ones read MULTIPOLYGON(((...)),((...))).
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
    // An empty geometry has a spelling of its own in WKT, the type followed by EMPTY, with no
    // parentheses.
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
    // A slash after the last dot means that the dot belongs to a directory: "out.kml/zones" has no
    // extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return std::nullopt;
    std::string ext = path.substr(dot + 1);
    // Lower case, so "zones.KML" is accepted too. The cast is needed because tolower is undefined
    // for negative values other than EOF.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "geojson")
        return ExportFormat::GeoJson;
    if (ext == "kml")
        return ExportFormat::Kml;
    if (ext == "wkt")
        return ExportFormat::Wkt;
    return std::nullopt;
}

// Counts the points that close the rings as well, so a triangle counts 4.
std::int64_t ExportGeometry::vertices() const
{
    std::int64_t n = 0;
    for (const auto& polygon : polygons)
        for (const Ring& ring : polygon)
            n += static_cast<std::int64_t>(ring.size());
    return n;
}

ExportGeometry exportGeometry(const WrittenZones& zones)
{
    ExportGeometry g;
    // Without an outer zone the inner zones have nothing to be holes in, and each becomes a
    // polygon of its own.
    g.multi = !zones.outerBuilt;
    std::vector<Ring> holes;
    for (std::size_t i = 0; i < zones.inner.size(); ++i) {
        // Fewer than three distinct points enclose no area. The message numbers zones from 1 in
        // their written order, so zones dropped earlier do not shift the numbers. Rings that stay
        // turn clockwise as holes and counter-clockwise as polygons of their own.
        const std::size_t distinct = distinctPoints(zones.inner[i]);
        if (distinct < 3)
            g.leftOut.push_back("inner zone " + std::to_string(i + 1) + " has " + pointsText(distinct) +
                                ", left out");
        else
            holes.push_back(orientedClosed(zones.inner[i], g.multi));
    }
    // If every inner zone was left out, the result is a multi geometry with no polygons, which the
    // formatters accept.
    if (g.multi) {
        for (Ring& ring : holes)
            g.polygons.push_back({std::move(ring)});
        return g;
    }
    const std::size_t distinct = distinctPoints(zones.outer);
    // The holes go with the outer zone, since a hole cannot stand without its boundary. The note
    // says how many were lost, counting only those that had not been left out already.
    if (distinct < 3) {
        std::string text = "outer zone has " + pointsText(distinct) + ", left out";
        if (!holes.empty())
            text += " with the " + std::to_string(holes.size()) + (holes.size() == 1 ? " inner zone" : " inner zones") +
                    " inside it";
        g.leftOut.push_back(text);
        return g;
    }
    g.polygons.emplace_back();
    // The outer ring must go in before the holes: the formatters tell a boundary from a hole by
    // its position alone.
    g.polygons.front().push_back(orientedClosed(zones.outer, true));
    for (Ring& ring : holes)
        g.polygons.front().push_back(std::move(ring));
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
    }
    // Reached only for a value outside the enumeration; the text is then empty.
    return {};
}
