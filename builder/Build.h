#pragma once
// One call that builds the zones of a track in memory: build(track,
// parameters) -> BuiltZones. It runs the same stages as the build job
// (Potok) -- the gaps' alerts, bounds, rasterizer, outer walk, hole search --
// on the calling thread, and touches no file: the outline and the holes come
// back as rings, in the micro-degrees a PLT point line carries and in raster
// cells, with how each walk ended and the figures a summary states.
//
// The command line's and the window's builds still run through Potok, which
// reads the input, writes the PLT file from the same point output and shows
// the status lines; everything that only wants the zones (the band width's
// tune, the tries of --resolution auto, the benchmarks, the fuzz target, the
// tests) calls build().
//
// For a binding. Everything here is a plain value: no callback is needed and
// nothing outlives the call. A pybind11 module wraps build() as it stands
// (ReadTrack from a list of points, BuildParameters field by field, the
// rings back as lists of tuples), releasing the interpreter's lock around the
// call, since it holds no Python object. A C interface wraps it as
//   kp_zones* kp_build(const kp_point* points, size_t count, const kp_parameters*, const int* cancel);
// returning a handle whose rings are read through accessors and freed by one
// kp_free(), with a try/catch around the call: the only exception that can
// leave build() is std::bad_alloc (the raster itself is refused as an outcome,
// RasterTooLarge, when it cannot be held). A StatusSink, when the binding wants
// the status lines, is a small class that forwards to the host's callback.
#include "builder/BuildParameters.h"
#include "builder/RasterFrame.h"
#include "builder/StatusSink.h"
#include "builder/TrackRead.h"
#include "builder/Types.h"
#include "values/Track.h"
#include "values/Zones.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// How a build ended.
enum class BuildOutcome {
    Running,
    Completed,
    InputNotOpened,   // "Не открыт входной файл"
    OutputNotCreated, // "Не создан файл NAME: cause" (texts::outputNotCreated)
    NoPoints,         // "Ошибка записи массива"
    RasterTooLarge,   // "Растр слишком велик, увеличьте разрешение"
    OffEarth,         // "Неверные координаты в строке N: ..."
    OuterFailed,      // outer walk ended with stepCount 1
    OuterIncomplete,  // outer walk stopped at its step limit; the outline written is cut
    InnerIncomplete,  // an inner zone ended on a table error ("Внутренний полигон не достроен")
                      // or at its step limit, and the hole search with it
    Cancelled,        // terminate flag set, build otherwise ended normally
    WriteFailed,      // the output could not be written whole (platform::writeFailureText)
    Crashed,          // an error the job does not handle itself
};

// How a walk ended, for a front end that must tell a whole zone from a cut
// one (the walk's step counter alone cannot: the tracers set it to 1 on a
// table error and on a cancel alike).
enum class WalkEnd { NotWalked, Closed, StepLimit, TableError, Cancelled };
struct WalkReport {
    WalkEnd end = WalkEnd::NotWalked;
    std::int64_t steps = 0; // moves made
    int zone = 0;           // inner zones: the number of the zone, from 1, in search order
};

// What a build made: the zones and what the summary says of them.
struct BuiltZones {
    BuildOutcome outcome = BuildOutcome::Running;

    // The rings exactly as the point lines carry them: micro-degrees, each
    // longitude back on -180..180, the latitude held within the poles. The
    // outer ring is walked clockwise, each inner one counter-clockwise; a
    // ring is open (its first point not repeated). outerBuilt is the
    // parameter: without it the outer walk still runs (the hole search
    // starts from it) but writes no ring.
    WrittenZones zones;
    // The same vertices as raster cells (column, row from the north), ring by
    // ring: the cell a vertex stands for is the south-western corner of the
    // micro-degrees it covers (RasterFrame).
    std::vector<CellPos> outerCells;
    std::vector<std::vector<CellPos>> innerCells;

    WalkReport outerWalk;
    // The inner zone that ended the hole search early; NotWalked when every
    // zone closed (or none was searched).
    WalkReport innerWalk;

    // The summary's figures: point lines in all, those of the outer zone,
    // inner zones that wrote a line.
    std::int64_t pointLines = 0;
    std::int64_t outerPointLines = 0;
    int innerZones = 0;
    // The track as built: its points (the longitudes of a track across the
    // antimeridian unwrapped as drawn) and how many parts they came in.
    std::vector<TrackPoint> points;
    std::int64_t parts = 0;
    // Where the drawn points lie (first point drawn, bounds, mean latitude);
    // none for a build that ended before (no points, a point off the Earth).
    std::optional<TrackExtent> extent;
    // The factor the longitudes were scaled by: 1 without the curvature correction.
    double longitudeScale = 1.0;
    bool earthCurvature = false;

    bool succeeded() const { return outcome == BuildOutcome::Completed; }
    // Zones were made, but at least one is cut short: outerWalk and innerWalk say which.
    bool incomplete() const
    {
        return outcome == BuildOutcome::OuterIncomplete || outcome == BuildOutcome::InnerIncomplete;
    }
    std::int32_t pointCount() const { return static_cast<std::int32_t>(points.size()); }
    // The points in drawing order (the repeats of the first point that open
    // the track left out); empty without an extent.
    std::span<const TrackPoint> drawnTrack() const;
    // "точек 14263 из 6 частей".
    std::string trackSizeText() const;
    // The plane the results measure in; only with an extent.
    PlaneFrame plane() const { return planeFrame(*extent, earthCurvature); }
};

// Builds the zones of `track` (builder/TrackRead.h reads one from a file, a
// handed-over block or a GIS track) with `parameters`, on this thread.
//
// `status`, when given, hears the build's status calls as the job makes them
// after reading: the gaps, the walks' lines, the hole search's progress, the
// resolution advice (the reader's own lines -- the input's name, what it left
// out -- are the caller's, in `track.alerts`). `cancel`, when given, is
// polled as the job polls its terminate flag: once it holds true the walks
// stop and the outcome is Cancelled, the zones made so far kept.
BuiltZones build(ReadTrack track, const BuildParameters& parameters, StatusSink* status = nullptr,
                 const std::atomic<bool>* cancel = nullptr);
