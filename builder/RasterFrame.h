#pragma once
// Where a track lies and the raster it is drawn on: what the rasterizer finds
// of the track before it draws, and the raster's size from that and the
// parameters. Free of the build job, so that what only wants the raster's
// size (the automatic resolution, the benchmarks) asks as a build would.
#include "builder/Types.h"
#include "values/Track.h"
#include "values/Zones.h"

#include <cmath>
#include <cstdint>
#include <vector>

// The first point to draw, the bounds of the drawn points and their mean
// latitude in whole degrees (truncated toward zero: -33.9 gives -33).
struct TrackExtent {
    std::int32_t firstIndex = 0;
    TrackBounds bounds;
    std::int32_t meanLatitude = 0;
};

// The extent of the first `count` points, at least one. A track across the
// antimeridian has its longitudes unwrapped in place first, so that they
// run on past +-180 rather than span the whole circle.
TrackExtent trackExtent(std::vector<TrackPoint>& points, std::int32_t count);

// Where the raster's cells lie on the Earth: the track's south-west bound as
// the origin, `resolution` micro-degrees per cell, a margin of half a band
// width on every side, north up. Longitudes are scaled by the cosine of the
// mean latitude (formed with 3.14) when the curvature correction is on. The
// rasterizer maps points to cells with it and the point output maps cells
// back, so both directions are written here once.
//
// A point's cell is
//   column = (x - minX)' / resolution + half
//   row    = height - half - (y - minY) / resolution
// where (...)' is the scaled longitude difference, carried in extended
// precision and truncated. A cell maps back to the south-western corner of
// the micro-degrees it stands for.
struct RasterFrame {
    std::int32_t minX = 0;
    std::int32_t minY = 0;
    std::int64_t resolution = 1; // micro-degrees per cell
    std::int64_t half = 0;       // half the band width, in cells
    std::int64_t height = 0;     // the raster's rows
    bool curvature = false;
    double factor = 1.0; // the longitude factor of the mean latitude, used where curvature is on

    RasterFrame() = default;
    RasterFrame(const TrackExtent& extent, std::int32_t resolution, std::int32_t bandWidth, bool earthCurvature,
                std::int64_t height);

    // A longitude difference as the raster sees it.
    std::int64_t scaled(std::int64_t d) const
    {
        return curvature ? static_cast<std::int64_t>(static_cast<long double>(factor) * static_cast<long double>(d))
                         : d;
    }
    std::int64_t column(std::int32_t x) const { return scaled(static_cast<std::int64_t>(x) - minX) / resolution + half; }
    std::int64_t row(std::int32_t y) const { return height - half - (static_cast<std::int64_t>(y) - minY) / resolution; }
    // The latitude of a row, not yet held within the poles.
    std::int64_t latitude(std::int64_t row) const { return (height - row - half) * resolution + minY; }
    // The longitude of a column, not yet wrapped onto -180..180.
    std::int64_t longitude(std::int64_t column) const
    {
        const std::int64_t d = (column - half) * resolution;
        if (!curvature)
            return d + minX;
        return static_cast<std::int64_t>(std::trunc(static_cast<double>(d) / factor)) + minX;
    }
    // The factor longitudes are scaled by: 1 without the correction.
    double longitudeScale() const { return curvature ? factor : 1.0; }
};

// The plane the results measure in (values/Zones.h): the same origin and
// longitude scale as the raster's, centred on the track's longitudes.
PlaneFrame planeFrame(const TrackExtent& extent, bool earthCurvature);

// The raster's size in cells for a track of `extent` at `resolution`
// micro-degrees per cell with a band `bandWidth` cells wide; either may be
// zero or negative for parameters that give no raster (both 0 for a
// resolution of 0 or less, or a negative band width).
void rasterSizeFor(const TrackExtent& extent, std::int32_t resolution, std::int32_t bandWidth, bool earthCurvature,
                   std::int64_t& width, std::int64_t& height);
