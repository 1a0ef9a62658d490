#pragma once
// The zones of a finished build, read back from the polygon file it wrote.
//
// The file is the record of the build: the exports, the preview and the
// corridor all describe exactly the point lines a PLT reader sees, and the
// builder needs no hook for them. Coordinates stay the exact micro-degrees of
// the written text; nothing goes through a double on the way.
#include "builder/GroundScale.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A point in micro-degrees, as written: lon = longitude x 10^6, lat = latitude x 10^6.
struct GeoPoint {
    std::int32_t lon = 0;
    std::int32_t lat = 0;
    friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};
using Ring = std::vector<GeoPoint>; // open: the first point is not repeated at the end

struct WrittenZones {
    bool outerBuilt = false; // the outer zone was written (it may still have no lines)
    Ring outer;              // walked clockwise
    std::vector<Ring> inner; // each walked counter-clockwise; a line with code 1 starts one
};

// Parses one written point line ("  55.123456,  37.000001,0, 0"); false when
// the line is not in the form the builder writes.
bool parseWrittenPointLine(const std::string& line, GeoPoint& point, int& code);

// Reads the zones from the last `pointLines` lines of `path`: the first
// `outerLines` of them are the outer zone, and each line with code 1 after
// them starts an inner zone. The header is not parsed (a long header line may
// have been split and rejoined), only counted past from the end.
bool readWrittenZones(const std::string& path, std::int64_t pointLines, std::int64_t outerLines, bool outerBuilt,
                      WrittenZones& zones, std::string& error);

// A point of the raster's plane, in micro-degrees from the track's south-west
// bound, x scaled by the build's longitude factor: distances here are what
// the band's width measures, and north is +y.
struct PlanePoint {
    double x = 0;
    double y = 0;
};

struct PlaneFrame {
    std::int32_t minX = 0;
    std::int32_t minY = 0;
    double lonFactor = 1.0; // 1 without the curvature correction
    // The middle of the build's longitude bounds. A track across the
    // antimeridian is drawn with longitudes past +-180 and its zones are
    // written back on -180..180: each longitude is taken as its copy, whole
    // turns apart, nearest to this middle. None: longitudes as they are.
    std::optional<std::int64_t> centreX;

    PlanePoint operator()(GeoPoint p) const
    {
        const std::int64_t lon = centreX ? ground::nearestTurn(p.lon, *centreX) : p.lon;
        return {(static_cast<double>(lon) - minX) * lonFactor, static_cast<double>(p.lat) - minY};
    }
};

// Track file text as UTF-8: kept when it is valid UTF-8, else taken as
// Windows-1251, the code page these files are usually written in.
std::string trackTextToUtf8(const std::string& bytes);

// The track's name from line 5 of a track file (its fourth comma-separated
// field), as UTF-8; empty when the file or the field is missing. Lines are
// counted as the build counts them.
std::string readTrackName(const std::string& path);
