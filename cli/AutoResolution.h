#pragma once
// --resolution auto: the resolution to try first, from the track itself, and
// the next coarser one when a build still hits a limit.
//
// The outer walk makes about one step per outline cell, and the outline of a
// route driven once runs along both its sides: about 2 x track length /
// resolution steps. The first try is the finest even resolution from the
// minimum up at which that stays within the walk's step limit and whose
// raster fits the limits and the memory free now. The estimate does not see
// how often a street was driven: a route driven twice over gets a coarser
// resolution than it could have.
#include "builder/Types.h"
#include "cli/CliOptions.h"

#include <cstdint>
#include <optional>

struct ResolutionEstimate {
    int resolution = 0;           // even, within ResolutionRange, at least the minimum asked for
    double trackMetres = 0;       // the drawn track's length, closing line included
    std::int64_t outlineSteps = 0; // the outer walk's steps expected at `resolution`
    std::int64_t rasterCells = 0;
    bool rasterFits = true;       // false: no resolution in range gives a raster that fits
};

// Reads the track as the build reads it (the same reader, first point and
// bounds), writing nothing; none when it cannot be read or has no points,
// which the build itself then reports.
std::optional<ResolutionEstimate> estimateResolution(const CliOptions& options, const ReceivedTrack& received);

// The next resolution to try after a build at `resolution` hit a limit: a
// quarter coarser, even; none at the top of the range.
std::optional<int> coarserResolution(int resolution);
