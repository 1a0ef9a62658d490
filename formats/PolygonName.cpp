/*
 * Prefixes the track's file name, then swaps a GIS format's extension.
 */
#include "formats/PolygonName.h"

#include "formats/OgrFormats.h"
#include "platform/Paths.h"

std::string polygonNameFor(const std::string& track)
{
    std::string name = "POLYGON_" + platform::extractFileName(track);
    if (readsWithOgr(track)) {
        const std::size_t dot = name.rfind('.');
        // Only the last extension goes: a.b.gpx becomes POLYGON_a.b.plt; a dotless name just gains
        // .plt.
        name = (dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name) + ".plt";
    }
    return name;
}
