/*
 * Predicts a resolution from the track before a build runs, then corrects it from the results of
 * builds. estimateResolution drives the build's own reader and bounds step on a probe, looks
 * upward for the first raster that fits, and raises that to what the step limit asks for.
 * ResolutionSearch::next is then told how each build ended and answers with the next resolution,
 * or with none when the search is over. The probe works on the shared trackBounds, which are put
 * back once the raster sizes are known.
 */
#include "cli/AutoResolution.h"

#include "builder/BoundaryTracer.h"
#include "builder/BuildParameters.h"
#include "builder/OutlineSteps.h"
#include "builder/Potok.h"
#include "builder/Raster.h"
#include "formats/OgrFormats.h"
#include "platform/FileHandle.h"
#include "platform/FileKind.h"
#include "platform/Paths.h"
#include "values/GroundScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

namespace {

// An odd value goes up by one: 7 gives 8, while 8 stays 8.
int evenUp(std::int64_t value)
{
    return static_cast<int>(value % 2 == 0 ? value : value + 1);
}

} // namespace

std::optional<ResolutionEstimate> estimateResolution(const CliOptions& o, const ReceivedTrack& received)
{
    // The build's own steps, driven on this thread: the reader writes the
    // output's header lines, which go nowhere here.
    platform::InlineMainThread here;
    QuietStatus quiet;
    Potok probe(here, quiet);
    applyParameters(probe, o);
    probe.receivedTrack = received;
    probe.inputName = o.input;
    probe.foreignTracks = ogrTrackReader();
    if (!probe.loadForeignTrack())
        return std::nullopt;
    std::string refusal;
    // A received track needs no file, so a null input ends the estimate only when nothing was
    // received.
    platform::FileHandle input(received ? nullptr : platform::openForReading(o.input, refusal));
    platform::FileHandle sink(platform::openFile(platform::NullDevice, "wb"));
    if ((!received && !input) || !sink)
        return std::nullopt;
    probe.inputFile = input.get();
    probe.outputFile = sink.get();
    std::int32_t allocated = 0;
    if (probe.readTrack(allocated) == 0)
        return std::nullopt;
    const TrackBounds kept = trackBounds; // computeBounds writes the shared bounds
    probe.computeBounds();

    // The track's length on the ground, longitudes scaled as the build scales
    // them, and its outline's steps (builder/OutlineSteps.h).
    const double factor = probe.longitudeScale();
    const std::span<const TrackPoint> p = probe.drawnTrack();
    double onGround = 0;
    const auto segment = [&](std::size_t a, std::size_t b) {
        onGround += std::hypot((static_cast<double>(p[b].x) - p[a].x) * factor, static_cast<double>(p[b].y) - p[a].y);
    };
    for (std::size_t i = 1; i < p.size(); ++i)
        segment(i - 1, i);
    // The closing line runs from the last point to the first; a single point adds a length of 0.
    if (o.closeTrack && !p.empty())
        segment(p.size() - 1, 0);
    const double stepsAtUnit = outlineStepsAtUnitResolution(p, factor, o.closeTrack);

    ResolutionEstimate e;
    e.trackMetres = onGround * ground::MetresPerMicroDegree;
    // Steps fall as the resolution grows, part steps counting whole: 1000 at unit resolution give
    // 167 at 6.
    const auto steps = [&](int resolution) { return static_cast<std::int64_t>(std::ceil(stepsAtUnit / resolution)); };
    // Rasters shrink as the resolution grows: the first that fits is the floor.
    std::int64_t width = 0, height = 0;
    // Steps of 2 keep an even minimum even. Past the top of the range the search settles for the
    // top and clears rasterFits.
    for (e.finestFitting = o.minResolution;; e.finestFitting += 2) {
        if (e.finestFitting > ResolutionRange.hi) {
            e.finestFitting = ResolutionRange.hi;
            e.rasterFits = false;
            break;
        }
        probe.resolution = e.finestFitting;
        probe.rasterSize(width, height);
        if (Raster::sizeFits(width, height))
            break;
    }
    // Both limits must hold, so the coarser floor wins; the cap at the top of the range comes last
    // and overrides it.
    const int resolution = static_cast<int>(std::min<std::int64_t>(
        ResolutionRange.hi, std::max<std::int64_t>(e.finestFitting, resolutionWithinStepLimit(stepsAtUnit))));
    probe.resolution = resolution;
    probe.rasterSize(width, height);
    trackBounds = kept;
    e.resolution = resolution;
    e.outlineSteps = steps(resolution);
    e.rasterCells = width * height;
    return e;
}

// After a build that did not close, the search goes coarser, or returns to the last resolution
// that closed and settles there.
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
    // Steps go inversely with resolution: half the step limit used at 20 predicts 10. A resolution
    // that hit the limit is not tried again, so after a failure at 12 the answer here is 14.
    const int finer = evenUp(std::max<std::int64_t>({predicted, finest_, limitHit_ + 2}));
    if (finer >= resolution || ++finerTries_ > MaxFinerTries)
        return std::nullopt;
    return finer;
}
