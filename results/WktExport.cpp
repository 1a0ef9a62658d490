// The zones as WKT: the geometry alone.
#include "results/ExportWriters.h"

std::string wktExport(const ExportGeometry& g)
{
    // Each ring has its own parentheses inside the polygon's, so an exterior with one hole reads
    // ((...),(...)).
    const auto polygonText = [](const std::vector<Ring>& rings) {
        std::string p = "(";
        for (std::size_t r = 0; r < rings.size(); ++r) {
            p += r ? ",(" : "(";
            for (std::size_t i = 0; i < rings[r].size(); ++i)
                p += (i ? ", " : "") + exportPosition(rings[r][i], " ");
            p += ")";
        }
        return p + ")";
    };
    std::string out = g.multi ? "MULTIPOLYGON" : "POLYGON";
    // WKT marks a geometry without coordinates by the word EMPTY, and returning here keeps front()
    // below off an empty list.
    if (g.polygons.empty())
        return out + " EMPTY\n";
    if (!g.multi)
        return out + polygonText(g.polygons.front()) + "\n";
    out += "(";
    for (std::size_t i = 0; i < g.polygons.size(); ++i)
        out += (i ? "," : "") + polygonText(g.polygons[i]);
    return out + ")\n";
}
