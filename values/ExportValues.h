#pragma once
// The exports as values: the formats, the geometry of the zones as one
// feature and the properties it carries. results/ZoneExport.h makes them from
// a build's zones; the formats' writers (formats/OgrExport.h) take them.
#include "values/Zones.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class ExportFormat { GeoJson, Kml, Wkt, GeoPackage, Shapefile, FlatGeobuf };

// Each format's file extension, which names it on the command line and in
// the window's save dialogs, the name those dialogs show, and GDAL's driver
// for the formats GDAL writes (formats/OgrExport.h; formatExport writes the
// others, which have none).
struct ExportFormatName {
    ExportFormat format;
    const char* extension;
    const char* name;
    const char* ogrDriver;
};
inline constexpr ExportFormatName ExportFormatNames[] = {
    {ExportFormat::GeoJson, "geojson", "GeoJSON", nullptr},
    {ExportFormat::Kml, "kml", "KML", nullptr},
    {ExportFormat::Wkt, "wkt", "WKT", nullptr},
    {ExportFormat::GeoPackage, "gpkg", "GeoPackage", "GPKG"},
    {ExportFormat::Shapefile, "shp", "Shapefile", "ESRI Shapefile"},
    {ExportFormat::FlatGeobuf, "fgb", "FlatGeobuf", "FlatGeobuf"},
};

// Inline, for the GDAL module links no library of ours.
constexpr const ExportFormatName& exportFormatName(ExportFormat format)
{
    for (const ExportFormatName& known : ExportFormatNames)
        if (known.format == format)
            return known;
    return ExportFormatNames[0]; // every format is listed
}

inline bool writtenByOgr(ExportFormat format) { return exportFormatName(format).ogrDriver != nullptr; }

struct ExportGeometry {
    bool multi = false;
    // Each polygon: its exterior, then its holes; every ring closed and oriented.
    std::vector<std::vector<Ring>> polygons;
    // One text per ring that was left out, for an alert line.
    std::vector<std::string> leftOut;

    // Positions written, the closing ones included: what a platform counts.
    std::int64_t vertices() const
    {
        std::int64_t n = 0;
        for (const auto& polygon : polygons)
            for (const Ring& ring : polygon)
                n += static_cast<std::int64_t>(ring.size());
        return n;
    }
};

// One value the exports carry besides the rings, in the order they carry
// them: every format takes the same list.
struct ExportProperty {
    enum class Kind { Text, Integer, Flag, IntegerList };
    const char* key = "";
    Kind kind = Kind::Text;
    std::string json; // as a JSON value
    std::string text; // as plain text (KML's Data, a text field of a GIS file)
    std::optional<std::int64_t> number; // Integer (none: null) and Flag (0 or 1)
};
