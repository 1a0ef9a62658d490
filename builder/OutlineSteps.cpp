/*
 * Estimates the walk's steps at resolution 1 from the track's length, then divides by the step
 * limit to get a resolution, since steps fall in proportion as cells grow. Candidates are rounded
 * up to even before the cap at the range's top.
 */
#include "builder/OutlineSteps.h"

#include "builder/BoundaryTracer.h"
#include "builder/BuildParameters.h"

#include <algorithm>
#include <cmath>

namespace {

std::int64_t evenUp(std::int64_t value)
{
    return value % 2 == 0 ? value : value + 1;
}

} // namespace

double outlineStepsAtUnitResolution(std::span<const TrackPoint> p, double longitudeFactor, bool closeTrack)
{
    double length = 0;
    const auto segment = [&](std::size_t a, std::size_t b) {
        const double dx = std::abs((static_cast<double>(p[b].x) - p[a].x) * longitudeFactor);
        const double dy = std::abs(static_cast<double>(p[b].y) - p[a].y);
        length += std::max(dx, dy);
    };
    for (std::size_t i = 1; i < p.size(); ++i)
        segment(i - 1, i);
    // The empty check keeps size() - 1 from wrapping; a single point just adds zero.
    if (closeTrack && !p.empty())
        segment(p.size() - 1, 0);
    return 2 * length;
}

std::int64_t resolutionWithinStepLimit(double stepsAtUnit)
{
    // A ratio of 6.2 becomes 7, then 8; rounding down would exceed the limit.
    return evenUp(static_cast<std::int64_t>(std::ceil(stepsAtUnit / outer_zone::StepLimit)));
}

std::optional<int> coarserResolution(int resolution)
{
    if (resolution >= ResolutionRange.hi)
        return std::nullopt;
    // Adding 3 before dividing by 4 rounds the quarter step up: 10 gives max(12, 13), then 14.
    const std::int64_t next =
        evenUp(std::max<std::int64_t>(resolution + 2, (static_cast<std::int64_t>(resolution) * 5 + 3) / 4));
    return static_cast<int>(std::min<std::int64_t>(next, ResolutionRange.hi));
}

std::optional<int> resolutionToClose(int resolution, double stepsAtUnit)
{
    const std::optional<int> coarser = coarserResolution(resolution);
    if (!coarser)
        return std::nullopt;
    // The larger value wins, so a low estimate still moves a quarter coarser; the cap applies in
    // 64 bits, before narrowing.
    return static_cast<int>(
        std::min<std::int64_t>(ResolutionRange.hi, std::max<std::int64_t>(*coarser, resolutionWithinStepLimit(stepsAtUnit))));
}
