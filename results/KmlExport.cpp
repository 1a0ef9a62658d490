// The zones as KML: one placemark, the build's properties as its extended data.
#include "results/ExportWriters.h"

namespace {

// Works byte by byte: bytes of 0x80 and above pass unchanged, so a UTF-8 sequence stays whole.
// Quotes are escaped too, which makes the result fit for an attribute as well as for element text.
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

} // namespace

std::string kmlExport(const ExportGeometry& g, const ExportInfo& info, const WrittenZones& zones)
{
    // An empty name falls back to the source. The text is escaped once here because it goes in
    // twice, for the document and for the placemark.
    const std::string name = xmlText(info.name.empty() ? info.source : info.name);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n<name>" +
                      name + "</name>\n<Placemark>\n<name>" + name + "</name>\n<ExtendedData>\n";
    // The key goes into the attribute as it stands, so keys must hold no markup characters; the
    // text is escaped here.
    for (const ExportProperty& p : exportProperties(info, zones))
        out += "<Data name=\"" + std::string(p.key) + "\"><value>" + xmlText(p.text) + "</value></Data>\n";
    out += "</ExtendedData>\n";
    // Commas join the numbers of one position and a space parts the positions, so no blank may
    // stand inside a position.
    const auto ringText = [](const Ring& ring) {
        std::string r = "<LinearRing><coordinates>";
        for (std::size_t i = 0; i < ring.size(); ++i)
            r += (i ? " " : "") + exportPosition(ring[i], ",");
        return r + "</coordinates></LinearRing>";
    };
    // The first ring is the outer boundary and the others are holes; the list must hold at least
    // one ring.
    const auto polygonText = [&](const std::vector<Ring>& rings) {
        std::string p = "<Polygon>\n<outerBoundaryIs>" + ringText(rings.front()) + "</outerBoundaryIs>\n";
        for (std::size_t i = 1; i < rings.size(); ++i)
            p += "<innerBoundaryIs>" + ringText(rings[i]) + "</innerBoundaryIs>\n";
        return p + "</Polygon>\n";
    };
    // With multi set the wrapper is written even around a single polygon. Otherwise one polygon is
    // written, and with none the placemark has properties but no geometry.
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
