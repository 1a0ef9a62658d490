#pragma once
// Where a track lies and the raster it is drawn on: what the rasterizer finds
// of the track before it draws, and the raster's size from that and the
// parameters. Free of the build job, so that what only wants the raster's
// size (the automatic resolution, the benchmarks) asks as a build would.
#include "builder/Types.h"
#include "values/Track.h"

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

// The raster's size in cells for a track of `extent` at `resolution`
// micro-degrees per cell with a band `bandWidth` cells wide; either may be
// zero or negative for parameters that give no raster (both 0 for a
// resolution of 0 or less, or a negative band width).
void rasterSizeFor(const TrackExtent& extent, std::int32_t resolution, std::int32_t bandWidth, bool earthCurvature,
                   std::int64_t& width, std::int64_t& height);
