#pragma once
// The zones as values: points in the written micro-degrees, rings, the zones
// of a build, and the raster's plane they are drawn in. Every layer above
// speaks of zones in these types, so they hold no behaviour of any one of
// them.
#include "values/GroundScale.h"

#include <cstdint>
#include <optional>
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
