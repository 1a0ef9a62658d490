/*
 * Finds the resolution to build a track at, by estimating a start from the track's size and length
 * and then running whole builds until the search has no better one to offer. buildAtAutoResolution
 * passes each try's outcome to ResolutionSearch::next, which answers with the next resolution or
 * with none. The search remembers the last try that closed and the coarsest that hit a limit, so
 * next must be called once per try, in order. A larger resolution is coarser: smaller raster,
 * fewer outline steps. The result carries the resolution and the reason for it, not the zones.
 */
#include "results/AutoResolution.h"

#include "builder/BoundaryTracer.h"
#include "builder/BuildParameters.h"
#include "builder/OutlineSteps.h"
#include "builder/Build.h"
#include "builder/Raster.h"
#include "builder/RasterFrame.h"
#include "builder/TrackRead.h"
#include "values/GroundScale.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <span>
#include <vector>

namespace {

// Rounds up to an even number: 21 gives 22, and 22 stays.
int evenUp(std::int64_t value)
{
    return static_cast<int>(value % 2 == 0 ? value : value + 1);
}

} // namespace

// Builds nothing: the floor comes from the raster size alone, and the suggested resolution from
// that floor and the outline's step count. No points means no estimate.
std::optional<ResolutionEstimate> estimateResolution(const ReadTrack& track, const BuildParameters& o,
                                                     int minResolution)
{
    if (track.points.empty())
        return std::nullopt;
    // The extent unwraps a track across the antimeridian in place, as the
    // build does; the tries still take the track as read.
    std::vector<TrackPoint> points = track.points;
    const TrackExtent extent = trackExtent(points, track.pointCount());
    const auto sizeAt = [&](int resolution, std::int64_t& width, std::int64_t& height) {
        rasterSizeFor(extent, resolution, o.bandWidth, o.earthCurvature, width, height);
    };

    // The track's length on the ground, longitudes scaled as the build scales
    // them, and its outline's steps (builder/OutlineSteps.h).
    const double factor = o.earthCurvature ? ground::longitudeFactor(extent.meanLatitude) : 1.0;
    // Taken after trackExtent, which has changed `points`; the points before firstIndex count
    // neither for the length nor for the steps.
    const std::span<const TrackPoint> p =
        std::span<const TrackPoint>(points).subspan(static_cast<std::size_t>(extent.firstIndex));
    double onGround = 0;
    const auto segment = [&](std::size_t a, std::size_t b) {
        onGround += std::hypot((static_cast<double>(p[b].x) - p[a].x) * factor, static_cast<double>(p[b].y) - p[a].y);
    };
    for (std::size_t i = 1; i < p.size(); ++i)
        segment(i - 1, i);
    if (o.closeTrack && !p.empty())
        segment(p.size() - 1, 0);
    const double stepsAtUnit = outlineStepsAtUnitResolution(p, factor, o.closeTrack);

    ResolutionEstimate e;
    e.trackMetres = onGround * ground::MetresPerMicroDegree;
    // Steps fall in proportion to the resolution and are rounded up: 100000 at resolution 1 become
    // 3334 at 30.
    const auto steps = [&](int resolution) { return static_cast<std::int64_t>(std::ceil(stepsAtUnit / resolution)); };
    // Rasters shrink as the resolution grows: the first that fits is the floor.
    std::int64_t width = 0, height = 0;
    // Going up by 2 keeps the floor even when it starts even. Past the top of the range it is set
    // to the top and rasterFits is cleared, which also ends the loop when no raster fits.
    for (e.finestFitting = minResolution;; e.finestFitting += 2) {
        if (e.finestFitting > ResolutionRange.hi) {
            e.finestFitting = ResolutionRange.hi;
            e.rasterFits = false;
            break;
        }
        sizeAt(e.finestFitting, width, height);
        if (Raster::sizeFits(width, height))
            break;
    }
    // The coarser of the two needs decides, capped at the range's top: a floor of 20 and a step
    // limit asking for 36 give 36.
    const int resolution = static_cast<int>(std::min<std::int64_t>(
        ResolutionRange.hi, std::max<std::int64_t>(e.finestFitting, resolutionWithinStepLimit(stepsAtUnit))));
    // Measured again because width and height still hold the size at the floor.
    sizeAt(resolution, width, height);
    e.resolution = resolution;
    e.outlineSteps = steps(resolution);
    e.rasterCells = width * height;
    return e;
}

// `closed` means here that the try hit no limit. Until one closes, the search goes coarser; after
// that it tries finer ones, and falls back to the closed one if a finer try hits a limit.
std::optional<int> ResolutionSearch::next(int resolution, bool closed, std::int64_t outerSteps)
{
    if (settled_)
        return std::nullopt;
    if (!closed) {
        limitHit_ = std::max(limitHit_, resolution);
        // The closed resolution is handed out once more, so that the caller's last try is the one
        // it returns; settled_ makes the call after that end the search.
        if (closed_) {
            settled_ = true;
            return closed_;
        }
        return coarserResolution(resolution);
    }
    closed_ = resolution;
    // Steps grow as the resolution gets finer, so a try at 40 that used half the limit predicts 20
    // as the finest that still closes.
    const auto predicted = static_cast<std::int64_t>(
        std::ceil(static_cast<double>(outerSteps) * resolution / outer_zone::StepLimit));
    // Never below the floor, nor at or below a resolution that already hit a limit.
    const int finer = evenUp(std::max<std::int64_t>({predicted, finest_, limitHit_ + 2}));
    // The counter goes up only when there really is a finer resolution to try, as || skips it
    // otherwise.
    if (finer >= resolution || ++finerTries_ > MaxFinerTries)
        return std::nullopt;
    return finer;
}

// Without a track the one try comes back empty, the loop ends at once, and the result is the
// minimum resolution.
AutoResolutionResult buildAtAutoResolution(const AutoResolutionRequest& request, const std::optional<ReadTrack>& track,
                                           StatusSink* tries, const std::atomic<bool>* cancel,
                                           const std::function<void(const ResolutionStep&)>& report)
{
    int resolution = request.minResolution;
    ResolutionSearch search(request.minResolution);
    {
        ResolutionStep first;
        if (track)
            first.estimate = estimateResolution(*track, request.parameters, request.minResolution);
        if (first.estimate) {
            resolution = first.estimate->resolution;
            // The search starts afresh with the estimate's floor, since finer rasters would not
            // fit.
            search = ResolutionSearch(first.estimate->finestFitting);
            first.kind = ResolutionStep::Kind::Estimated;
        }
        first.resolution = resolution;
        report(first);
    }
    // What the search keeps of a try: the zones themselves go as soon as it
    // ends, so that a try holds no more memory than one build.
    struct Try {
        BuildLimit limit;
        bool closed = false;
        std::int64_t steps = 0;
    };
    const auto tryAt = [&](int at) {
        Try t;
        if (!track)
            return t;
        BuildParameters parameters = request.parameters;
        parameters.resolution = at;
        const BuiltZones built = build(*track, parameters, tries, cancel);
        t.limit = limitHit(built);
        t.closed = built.outerWalk.end == WalkEnd::Closed;
        t.steps = built.outerWalk.steps;
        return t;
    };
    const auto cancelled = [&] { return cancel && cancel->load(); };
    Try last = tryAt(resolution);
    // Why the chosen one: the finest try that hit a limit, or what bounds the
    // search from below.
    std::optional<int> limitedFiner;
    BuildLimit limitedWhy;
    for (;;) {
        // A build that failed otherwise (no points, a table error) fails at
        // any resolution.
        if ((last.limit.empty() && !last.closed) || cancelled())
            break;
        if (!last.limit.empty()) {
            limitedFiner = resolution;
            limitedWhy = last.limit;
        }
        // The limit is read here and copied above before the step below moves it out of `last`.
        const std::optional<int> next = search.next(resolution, last.limit.empty(), last.steps);
        if (!next)
            break;
        ResolutionStep step;
        step.kind = *next < resolution ? ResolutionStep::Kind::Finer : ResolutionStep::Kind::Coarser;
        step.resolution = resolution;
        step.next = next;
        step.steps = last.steps;
        step.limit = std::move(last.limit);
        report(step);
        resolution = *next;
        last = tryAt(resolution);
    }

    AutoResolutionResult result;
    result.resolution = resolution;
    result.limit = std::move(last.limit);
    // The order matters: a limit still hit at the end outweighs the other reasons, and the minimum
    // is tested before the raster floor because both may be the same number. If none holds, `why`
    // keeps its default.
    if (!result.limit.empty()) {
        result.why = AutoResolutionResult::Why::LimitHit;
    } else if (limitedFiner && *limitedFiner < resolution) {
        result.why = AutoResolutionResult::Why::FinerLimited;
        result.limitedAt = *limitedFiner;
        result.limit = std::move(limitedWhy);
    } else if (resolution <= request.minResolution) {
        result.why = AutoResolutionResult::Why::MinResolution;
    } else if (resolution <= search.floor()) {
        result.why = AutoResolutionResult::Why::RasterFits;
    }
    return result;
}
