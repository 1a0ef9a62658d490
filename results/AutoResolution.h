#pragma once
// --resolution auto: the resolution to try first, from the track itself, and
// the next coarser one when a build still hits a limit.
//
// The outer walk makes about one step per outline cell, and the outline of a
// route driven once runs along both its sides: about 2 x track length /
// resolution steps. The first try is the finest even resolution from the
// minimum up at which that stays within the walk's step limit and whose
// raster fits the limits and the memory free now. The estimate does not see
// how often a street was driven, so a route driven twice over starts too
// coarse; the outline of that first build sets the next try (ResolutionSearch).
#include "builder/BuildParameters.h"
#include "builder/OutlineSteps.h"
#include "builder/StatusSink.h"
#include "builder/TrackRead.h"
#include "builder/Types.h"
#include "results/CutZones.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

// What the search needs besides the track.
struct AutoResolutionRequest {
    BuildParameters parameters; // the build's; the resolution is the search's
    int minResolution = ResolutionRange.lo;
};

struct ResolutionEstimate {
    int resolution = 0;           // even, within ResolutionRange, at least the minimum asked for
    int finestFitting = 0;        // the finest from the minimum up whose raster fits
    double trackMetres = 0;       // the drawn track's length, closing line included
    std::int64_t outlineSteps = 0; // the outer walk's steps expected at `resolution`
    std::int64_t rasterCells = 0;
    bool rasterFits = true;       // false: no resolution in range gives a raster that fits
};

// From the track as a build reads it (builder/TrackRead.h): its first point
// and bounds. None when it has no points, which the build itself then reports.
std::optional<ResolutionEstimate> estimateResolution(const ReadTrack& track, const BuildParameters& parameters,
                                                     int minResolution);

// The tries after the first. A build that closed tells how long its outline
// was, and outlines scale with 1 / resolution, so the finest resolution that
// should still close is tried next; a build that hit a limit steps coarser
// until one closes, or back to the finest that closed. The last try is always
// the result: a resolution that closed is built again when a finer try after
// it hit a limit.
class ResolutionSearch {
public:
    // `finest`: no try goes below it (the minimum asked for, and the raster
    // that fits).
    explicit ResolutionSearch(int finest) : finest_(finest) {}
    // After a build at `resolution`: `closed` when it hit no limit, `outerSteps`
    // its outer walk's steps. None when that build is the result.
    std::optional<int> next(int resolution, bool closed, std::int64_t outerSteps);
    // The finest resolution any try may take.
    int floor() const { return finest_; }

    // Each finer try starts from a closed build's own outline and lands close
    // to the finest; this bounds the rare route whose outline grows faster.
    static constexpr int MaxFinerTries = 3;

private:
    int finest_;
    int finerTries_ = 0;
    std::optional<int> closed_;  // the finest resolution that closed
    int limitHit_ = 0;           // the coarsest that hit a limit
    bool settled_ = false;
};

// One step of the search as it happens, for the front to tell.
struct ResolutionStep {
    enum class Kind {
        Estimated,    // the first try, from the track: `estimate`
        NotEstimated, // the first try, the minimum: the track could not be read here
        Finer,        // `resolution` closed after `steps` steps; `next` is finer
        Coarser,      // `resolution` hit `limit`; `next` is coarser
    };
    Kind kind = Kind::NotEstimated;
    int resolution = 0;
    std::optional<int> next;
    std::optional<ResolutionEstimate> estimate;
    std::int64_t steps = 0;
    BuildLimit limit;
};

// The resolution chosen, and why.
struct AutoResolutionResult {
    enum class Why {
        LimitHit,     // the last try hit `limit` itself: no resolution in reach avoids it
        FinerLimited, // the try at `limitedAt`, finer, hit `limit`
        MinResolution, // the finest allowed
        RasterFits,   // the finest whose raster fits
        StepLimit,    // the finest whose outline the track's length keeps within the step limit
    };
    int resolution = 0; // the last try's
    Why why = Why::StepLimit;
    int limitedAt = 0;
    BuildLimit limit;
};

// Runs the tries on this thread, each built in memory (builder/Build.h) from
// `track`, which is read once for them all: no file is written, and the
// tries' status calls go to `tries` when given (a front shows its progress
// bar there, not their lines). `cancel` is polled as a build polls it; once
// it holds true the search stops at the try under way. `report` hears each
// step. `track` is none when it could not be read: no try is built, and the
// result is the minimum, whose own build then says why.
//
// The result names the resolution; the front builds it once more as an
// ordinary build (its output file, its status lines), so that what it
// writes is what a build at that resolution writes.
AutoResolutionResult buildAtAutoResolution(const AutoResolutionRequest& request, const std::optional<ReadTrack>& track,
                                           StatusSink* tries, const std::atomic<bool>* cancel,
                                           const std::function<void(const ResolutionStep&)>& report);
