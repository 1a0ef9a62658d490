#pragma once
// The zones of a build as one geometry for fleet platforms: GeoJSON, KML or
// WKT written here, GeoPackage, Shapefile or FlatGeobuf through GDAL's module
// (formats/).
//
// The permitted zone is the exterior ring and each forbidden zone a hole; a
// build without an outer zone gives a multipolygon of the inner zones' own
// rings. Every ring follows the right-hand rule (exterior counter-clockwise,
// holes clockwise, the way RFC 7946 asks and the simple-features convention
// reads), so the outer zone, walked clockwise, and the inner zones, walked
// counter-clockwise, are both turned around; they keep their first point.
// Rings are closed, positions are longitude then latitude in degrees with six
// decimals: the written micro-degrees, digit for digit.
#include "results/WrittenZones.h"
#include "values/ExportValues.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// By the file's extension (.geojson, .kml, .wkt, .gpkg, .shp, .fgb, any letter case).
std::optional<ExportFormat> exportFormatFor(const std::string& path);

// What the exports say about the build besides the rings.
struct ExportInfo {
    std::string name;   // the track's name, UTF-8
    std::string source; // the input's file name
    int resolution = 0; // micro-degrees per cell
    int bandWidth = 0;  // cells
    int permittedDeviationMetres = 0; // as the window shows it
    std::optional<int> outerFilter;   // strength; none when the filter is off
    std::optional<int> innerFilter;
    bool earthCurvature = false;
    bool closeTrack = false;
    // False for a build whose zones were cut short: the exports say so
    // ("complete": false). A complete build's exports carry no such property,
    // so they stay as they always were.
    bool complete = true;
};

// A ring with fewer than three distinct points encloses nothing and is left
// out; a hole needs its exterior, so an outer zone left out takes them along.
ExportGeometry exportGeometry(const WrittenZones& zones);

std::vector<ExportProperty> exportProperties(const ExportInfo& info, const WrittenZones& zones);

// The file's whole text, for the formats written here.
std::string formatExport(ExportFormat format, const ExportGeometry& geometry, const ExportInfo& info,
                         const WrittenZones& zones);
