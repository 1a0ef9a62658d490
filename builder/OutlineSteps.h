#pragma once
// How long the outer walk of a track will be, from the track alone, and the
// resolutions that follow from it. The command line's automatic resolution
// starts from it; the window advises with it when a walk hit its step limit.
//
// The outer walk makes about one step per outline cell, and the outline of a
// route driven once runs along both its sides: about 2 x length / resolution
// steps, a segment's length counted along its longer axis (a step moves to
// any of the eight neighbours). The estimate does not see how often a street
// was driven: a route driven twice over has a shorter outline.
#include "builder/Types.h"

#include <cstdint>
#include <optional>
#include <span>

// 2 x the drawn track's length in micro-degrees along each segment's longer
// axis, longitudes scaled by `longitudeFactor`, the closing line included
// when the track is closed: the walk's steps at a resolution of 1.
double outlineStepsAtUnitResolution(std::span<const TrackPoint> drawn, double longitudeFactor, bool closeTrack);

// The finest even resolution whose outline of `stepsAtUnit` stays within the
// outer walk's step limit (not clamped to the resolution range).
std::int64_t resolutionWithinStepLimit(double stepsAtUnit);

// The next resolution to try after a build at `resolution` hit a limit: a
// quarter coarser, even; none at the top of the range.
std::optional<int> coarserResolution(int resolution);

// The resolution to advise after an outer walk at `resolution` stopped at its
// step limit: the one the track's outline should close at, at least a
// quarter coarser; none at the top of the range.
std::optional<int> resolutionToClose(int resolution, double stepsAtUnit);
