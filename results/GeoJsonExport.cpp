// The zones as GeoJSON (RFC 7946): one feature with the build's properties.
#include "results/ExportWriters.h"
#include "results/JsonText.h"

#include <cstdio>

std::string geoJsonExport(const ExportGeometry& g, const ExportInfo& info, const WrittenZones& zones)
{
    std::string out = "{\"type\": \"FeatureCollection\", \"features\": [\n{\"type\": \"Feature\",\n\"properties\": {";
    bool first = true;
    for (const ExportProperty& p : exportProperties(info, zones)) {
        // The key is quoted and escaped here, but the value goes in raw, so p.json must already be
        // valid JSON text.
        out += (first ? "" : ", ") + jsonString(p.key) + ": " + p.json;
        first = false;
    }
    out += "},\n\"geometry\": {\"type\": ";
    out += g.multi ? "\"MultiPolygon\"" : "\"Polygon\"";
    out += ", \"coordinates\": [";
    // Positions are written as they come and none is added, so a ring must already end on its
    // first point, as GeoJSON requires.
    const auto ringText = [](const Ring& ring) {
        std::string r = "[";
        for (std::size_t i = 0; i < ring.size(); ++i)
            r += (i ? ",[" : "[") + exportPosition(ring[i], ",") + "]";
        return r + "]";
    };
    const auto polygonText = [&](const std::vector<Ring>& rings, const char* indent) {
        std::string p;
        for (std::size_t i = 0; i < rings.size(); ++i)
            p += std::string(i ? ",\n" : "\n") + indent + ringText(rings[i]);
        return p;
    };
    // A MultiPolygon nests one array deeper than a Polygon, hence the extra brackets around each
    // polygon. Without polygons the coordinates stay an empty array.
    if (g.multi) {
        for (std::size_t i = 0; i < g.polygons.size(); ++i)
            out += std::string(i ? ",\n" : "\n") + "[" + polygonText(g.polygons[i], " ") + "]";
    } else if (!g.polygons.empty()) {
        out += polygonText(g.polygons.front(), "");
    }
    // Closes coordinates, geometry, feature, feature list and collection, in that order.
    out += "]}}\n]}\n";
    return out;
}
