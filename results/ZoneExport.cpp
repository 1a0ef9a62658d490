// The zones of a build as one geometry for the exports: the rings
// oriented, left out or cut at the antimeridian, the properties, and the
// writer of each format.
#include "results/ZoneExport.h"

#include "builder/TrackInput.h"
#include "builder/Types.h"
#include "results/Antimeridian.h"
#include "results/ExportWriters.h"
#include "results/JsonText.h"

#include <algorithm>
#include <cctype>

namespace {

// Orients and closes a ring, keeping its first point first. A walk without
// the point filter ends on its starting cell, so the ring may come closed.
Ring orientedClosed(Ring ring, bool counterClockwise)
{
    // The closing point is taken off so that it is not doubled when the ring is closed again. A,
    // B, C, D, A that has to turn becomes A, D, C, B, A. The ring must not be empty.
    if (ring.size() > 1 && ring.back() == ring.front())
        ring.pop_back();
    // A positive area counts as counter-clockwise; with an area of 0 the order stays.
    const Wide area = doubleSignedArea(ring);
    if ((counterClockwise && area < 0) || (!counterClockwise && area > 0))
        std::reverse(ring.begin() + 1, ring.end());
    ring.push_back(ring.front());
    return ring;
}

std::string pointsText(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " distinct point" : " distinct points");
}

} // namespace

// Longitude goes first, the order of x and y, though the polygon file has latitude first.
std::string exportPosition(const GeoPoint& p, const char* separator)
{
    return plt::formatCoordinate(p.lon) + separator + plt::formatCoordinate(p.lat);
}

// Each property is stored ready as JSON, as plain text and, where it has one, as a number, so a
// writer takes the form it needs. The list's order is the order of output.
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
    // A filter that is off is null in JSON, "off" in text and has no number, which keeps it apart
    // from a filter of 0.
    const auto filter = [&](const char* key, const std::optional<int>& f) {
        add(key, Kind::Integer, f ? std::to_string(*f) : "null", f ? std::to_string(*f) : "off", f);
    };
    const auto flag = [&](const char* key, bool v) {
        add(key, Kind::Flag, v ? "true" : "false", v ? "true" : "false", v ? 1 : 0);
    };

    // Inner zones of 4 and 5 points give "[4,5]" as JSON, closed further down, and "4 5" as text.
    std::string innerJson = "[", innerText;
    std::int64_t lines = static_cast<std::int64_t>(zones.outer.size());
    for (std::size_t i = 0; i < zones.inner.size(); ++i) {
        innerJson += (i ? "," : "") + std::to_string(zones.inner[i].size());
        innerText += (i ? " " : "") + std::to_string(zones.inner[i].size());
        lines += static_cast<std::int64_t>(zones.inner[i].size());
    }
    // Written only for a build that is not complete; a complete one has no such property.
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

std::optional<ExportFormat> exportFormatFor(const std::string& path)
{
    const auto dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a folder: "out.d/zones" has no
    // extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return std::nullopt;
    std::string ext = path.substr(dot + 1);
    // "Zones.KML" is matched as "kml". The cast is needed because tolower is undefined for
    // negative values other than EOF.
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
    // Without an outer zone each inner zone becomes a polygon of its own; with one, they are its
    // holes.
    g.multi = !zones.outerBuilt;
    std::vector<Ring> holes;
    // Fewer than three distinct points enclose no area. The kept rings turn counter-clockwise as
    // polygons of their own and clockwise as holes. Numbers in the messages count from 1.
    for (std::size_t i = 0; i < zones.inner.size(); ++i) {
        const std::size_t distinct = distinctPoints(zones.inner[i]);
        if (distinct < 3)
            g.leftOut.push_back("inner zone " + std::to_string(i + 1) + " has " + pointsText(distinct) +
                                ", left out");
        else
            holes.push_back(orientedClosed(unwrapRing(zones.inner[i]), g.multi));
    }
    // One polygon may come back as several pieces, so the polygons can outnumber the zones.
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
    // Holes need an exterior to lie in, so they are left out with it, and the message gives their
    // number.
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
    // The bounds start from the ring's first point, which is there because the ring has at least
    // three distinct ones.
    for (const GeoPoint& p : polygon.front()) {
        west = std::min<std::int64_t>(west, p.lon);
        east = std::max<std::int64_t>(east, p.lon);
    }
    for (Ring& ring : holes) {
        // The whole ring moves by what its first point needs, so its shape stays. With an exterior
        // from 179 to 181 degrees, the middle is 180, and a hole starting at -179.5 moves by 360
        // to 180.5.
        shiftRing(ring, ground::nearestTurn(ring.front().lon, (west + east) / 2) - ring.front().lon);
        polygon.push_back(std::move(ring));
    }
    // Cut only now, with the holes in place, so that exterior and holes are divided together.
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
        return geoJsonExport(geometry, info, zones);
    case ExportFormat::Kml:
        return kmlExport(geometry, info, zones);
    case ExportFormat::Wkt:
        return wktExport(geometry);
    case ExportFormat::GeoPackage:
    case ExportFormat::Shapefile:
    case ExportFormat::FlatGeobuf:
        break;
    }
    // The three formats that break out of the switch give an empty string, not an export.
    return {};
}
