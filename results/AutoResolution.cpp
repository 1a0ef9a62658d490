#include "results/AutoResolution.h"

#include "builder/BoundaryTracer.h"
#include "builder/BuildParameters.h"
#include "builder/OutlineSteps.h"
#include "builder/Build.h"
#include "builder/Raster.h"
#include "builder/RasterFrame.h"
#include "builder/TrackRead.h"
#include "formats/OgrFormats.h"
#include "platform/FileHandle.h"
#include "platform/FileKind.h"
#include "platform/Paths.h"
#include "values/GroundScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <span>

namespace {

int evenUp(std::int64_t value)
{
    return static_cast<int>(value % 2 == 0 ? value : value + 1);
}

} // namespace

std::optional<ResolutionEstimate> estimateResolution(const AutoResolutionRequest& request)
{
    const BuildParameters& o = request.parameters;
    const ReceivedTrack& received = request.received;
    // The build's own reader, first point and bounds, on this thread.
    std::optional<ReadTrack> read;
    const ForeignTrackReader gis = ogrTrackReader();
    std::string refusal;
    if (received) {
        // A block is one part.
        if (o.part > 1)
            return std::nullopt;
        read = readReceivedTrack(*received);
    } else if (gis.reads(request.input)) {
        ForeignTrack foreign;
        std::string error;
        if (!gis.read(request.input, foreign, error) || o.part > static_cast<std::int64_t>(foreign.partStarts.size()))
            return std::nullopt;
        if (!platform::FileHandle(platform::openForReading(request.input, refusal)))
            return std::nullopt;
        read = readForeignTrack(foreign, o.part, gis);
    } else {
        // So is a PLT file.
        if (o.part > 1)
            return std::nullopt;
        const platform::FileHandle input(platform::openForReading(request.input, refusal));
        if (!input)
            return std::nullopt;
        read = readPltTrack(input.get());
    }
    if (read->points.empty())
        return std::nullopt;
    const TrackExtent extent = trackExtent(read->points, read->pointCount());
    const auto sizeAt = [&](int resolution, std::int64_t& width, std::int64_t& height) {
        rasterSizeFor(extent, resolution, o.bandWidth, o.earthCurvature, width, height);
    };

    // The track's length on the ground, longitudes scaled as the build scales
    // them, and its outline's steps (builder/OutlineSteps.h).
    const double factor = o.earthCurvature ? ground::longitudeFactor(extent.meanLatitude) : 1.0;
    const std::span<const TrackPoint> p =
        std::span<const TrackPoint>(read->points).subspan(static_cast<std::size_t>(extent.firstIndex));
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
    const auto steps = [&](int resolution) { return static_cast<std::int64_t>(std::ceil(stepsAtUnit / resolution)); };
    // Rasters shrink as the resolution grows: the first that fits is the floor.
    std::int64_t width = 0, height = 0;
    for (e.finestFitting = request.minResolution;; e.finestFitting += 2) {
        if (e.finestFitting > ResolutionRange.hi) {
            e.finestFitting = ResolutionRange.hi;
            e.rasterFits = false;
            break;
        }
        sizeAt(e.finestFitting, width, height);
        if (Raster::sizeFits(width, height))
            break;
    }
    const int resolution = static_cast<int>(std::min<std::int64_t>(
        ResolutionRange.hi, std::max<std::int64_t>(e.finestFitting, resolutionWithinStepLimit(stepsAtUnit))));
    sizeAt(resolution, width, height);
    e.resolution = resolution;
    e.outlineSteps = steps(resolution);
    e.rasterCells = width * height;
    return e;
}

std::optional<int> ResolutionSearch::next(int resolution, bool closed, std::int64_t outerSteps)
{
    if (settled_)
        return std::nullopt;
    if (!closed) {
        limitHit_ = std::max(limitHit_, resolution);
        if (closed_) {
            settled_ = true;
            return closed_;
        }
        return coarserResolution(resolution);
    }
    closed_ = resolution;
    const auto predicted = static_cast<std::int64_t>(
        std::ceil(static_cast<double>(outerSteps) * resolution / outer_zone::StepLimit));
    const int finer = evenUp(std::max<std::int64_t>({predicted, finest_, limitHit_ + 2}));
    if (finer >= resolution || ++finerTries_ > MaxFinerTries)
        return std::nullopt;
    return finer;
}

AutoResolutionResult buildAtAutoResolution(const AutoResolutionRequest& request,
                                           const std::function<const BuiltZones&(int resolution)>& build,
                                           const std::function<void(const ResolutionStep&)>& report)
{
    int resolution = request.minResolution;
    ResolutionSearch search(request.minResolution);
    {
        ResolutionStep first;
        first.estimate = estimateResolution(request);
        if (first.estimate) {
            resolution = first.estimate->resolution;
            search = ResolutionSearch(first.estimate->finestFitting);
            first.kind = ResolutionStep::Kind::Estimated;
        }
        first.resolution = resolution;
        report(first);
    }
    const BuiltZones* job = &build(resolution);
    // Why the last try is the result: the finest try that hit a limit, or
    // what bounds the search from below.
    std::optional<int> limitedFiner;
    BuildLimit limitedWhy;
    for (;;) {
        BuildLimit limit = limitHit(*job);
        const bool closed = job->outerWalk.end == WalkEnd::Closed;
        // A build that failed otherwise (no points, a table error) fails at
        // any resolution.
        if (limit.empty() && !closed)
            break;
        if (!limit.empty()) {
            limitedFiner = resolution;
            limitedWhy = limit;
        }
        const std::optional<int> next = search.next(resolution, limit.empty(), job->outerWalk.steps);
        if (!next)
            break;
        ResolutionStep step;
        step.kind = *next < resolution ? ResolutionStep::Kind::Finer : ResolutionStep::Kind::Coarser;
        step.resolution = resolution;
        step.next = next;
        step.steps = job->outerWalk.steps;
        step.limit = std::move(limit);
        report(step);
        resolution = *next;
        job = &build(resolution);
    }

    AutoResolutionResult result;
    result.resolution = resolution;
    result.limit = limitHit(*job);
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
