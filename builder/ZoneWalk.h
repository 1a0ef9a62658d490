#pragma once
// What the outer walk (BoundaryTracer.h) and the hole trace (InnerZones.h)
// take and give: the part of the parameters they need, where the vertices
// they reach go (a ZoneSink), where their status lines go (a WalkStatus),
// and the state of one walk, owned by the tracer that runs it.
//
// A tracer takes the raster and these, and returns what it walked: the
// rings as written (micro-degrees and cells) and how each walk ended. It
// keeps nothing between calls and reads no process-wide state.
#include "builder/Build.h"
#include "builder/CellSet.h"
#include "builder/Raster.h"
#include "builder/RasterFrame.h"
#include "builder/StatusSink.h"
#include "builder/TrackCut.h"
#include "builder/Types.h"
#include "builder/Walk.h"
#include "values/Track.h"
#include "values/Zones.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// One vertex as a point line carries it: the cell it stands for, the point
// (micro-degrees, the longitude back on -180..180), the line's code (1 opens
// an inner zone's segment) and its last value (1 on an inner zone's first
// line).
struct ZoneVertex {
    CellPos cell;
    GeoPoint point;
    std::int32_t breakCode = 0;
    std::int32_t lastValue = 0;
};

// Where the tracers hand each vertex as they reach it, in the order of the
// file's point lines: the outer ring, then each inner ring. The build job's
// PLT writer is one; a build in memory hands them to nobody and keeps the
// rings the tracers return.
class ZoneSink {
public:
    virtual ~ZoneSink() = default;
    virtual void vertex(const ZoneVertex& v) = 0;
};

// For walks whose vertices only the returned rings should hold.
class NoZoneOutput : public ZoneSink {
public:
    void vertex(const ZoneVertex&) override {}
};

// The status lines a walk shows while it runs; the lines before and after a
// walk are the job's own.
class WalkStatus {
public:
    virtual ~WalkStatus() = default;
    // A line of `kind`, left out when its line shows that text already.
    virtual void show(StatusKind kind, const std::string& text) = 0;
    // The hole search has searched the columns up to `percent` of the
    // raster's width: the words on the inner zones' line, then the bar.
    // Called when the percent changes, not for every column.
    virtual void columnsDone(int percent) = 0;
};

// The track's points near a stretch of outline, bucketed once per build when
// a cut of the filter first needs them, and shared by the build's walks.
class TrackNearOutline {
public:
    TrackNearOutline(std::span<const TrackPoint> drawn, std::int32_t resolution, double longitudeScale)
        : drawn_(drawn), resolution_(resolution), longitudeScale_(longitudeScale)
    {
    }
    const TrackPointGrid& grid();

private:
    std::span<const TrackPoint> drawn_;
    std::int32_t resolution_;
    double longitudeScale_;
    std::unique_ptr<TrackPointGrid> grid_;
};

// What the walks need of a build's parameters and of its drawn track.
struct WalkSetup {
    RasterFrame frame;           // the raster's cells <-> degrees
    std::int32_t bandWidth = 0;  // cells: the filter's margin, the hole search's first column
    std::int32_t resolution = 0; // micro-degrees per cell
    bool buildOuter = false;     // write the outer zone's vertices
    bool buildInner = false;     // mark the outer outline for the hole search
    bool filterOuter = false;
    bool filterInner = false;
    int outerStrength = 0; // 1..10, where the filter is on
    int innerStrength = 0;
    bool verbose = false; // a status line per step: the mask and the cell before the move
    // Polled before each step of a walk and after each column of the search.
    const std::atomic<bool>* stop = nullptr;
    // The track, for the filter's check that a cut keeps every point on its side.
    TrackNearOutline* track = nullptr;
};

// A ring as written: its vertices, and the cells they stand for.
struct WalkedRing {
    Ring points;
    std::vector<CellPos> cells;
};

// The state of one walk, owned by the tracer that runs it. A hole trace
// starts each zone afresh (begin()) on the same state.
struct ZoneWalk {
    ZoneWalk(const WalkSetup& setup, ZoneSink& sink, WalkStatus& status)
        : setup(setup), sink(sink), status(status), trackMargin_(trackMargin(setup.bandWidth))
    {
    }

    const WalkSetup& setup;
    ZoneSink& sink;
    WalkStatus& status;

    // The walk: the cell it stands on, its start, its step counter (1 after
    // a walk that failed), the last cell's neighbour mask.
    std::int32_t curX = 0, curY = 0;
    std::int32_t startX = 0, startY = 0;
    std::int32_t stepCount = 0;
    std::uint32_t NeighbourMask = 0;
    // The straight-run filter: the cells of the current run, the index this
    // step's cell goes to, and the slanted test's progress along each axis.
    std::array<CellPos, 1000> runBuffer{};
    std::int32_t runLength = 0;
    float ratioY = 0, ratioX = 0;
    CellPos ringFirst; // the first cell the filter wrote of the current ring
    // The last vertex written (micro-degrees, the longitude on -180..180),
    // and the code of the next line (1 on an inner zone's first line).
    GeoPoint written;
    std::int32_t outBreakCode = 0;
    // The last vertex's latitude and longitude as its line splits them: whole
    // degrees, truncated toward zero, and the micro-degrees' fraction.
    std::int32_t outLatDeg() const { return written.lat / 1000000; }
    std::int32_t outLatMicro() const { return std::abs(written.lat % 1000000); }
    std::int32_t outLonDeg() const { return written.lon / 1000000; }
    std::int32_t outLonMicro() const { return std::abs(written.lon % 1000000); }
    // The ring being written.
    WalkedRing* ring = nullptr;

    // One step from (curX, curY) by `table`, the cell first marked Visited
    // when markVisited is set (WalkStep.h); false, with
    // stepCount 1, on a table error.
    template <bool markVisited>
    bool walkStep(Raster::Walker& cells, const outline_walk::Table& table, CellSet& stoodOn);
    // Converts one raster cell back to latitude and longitude, adds it to the
    // ring and hands it to the sink with outBreakCode as its code.
    void writeCellPoint(CellPos cell, std::int32_t lastValue);
    // The cell's vertex as writeCellPoint writes it, the longitude not yet
    // wrapped onto -180..180.
    WrittenVertex cellVertex(CellPos cell) const;
    // One step of the straight-run filter (WalkStep.h): writes the cells
    // where a straight run of an outline ends.
    void filterRunCell(CellPos cell, int strength, int rowsBelow, int rowsAbove, std::int32_t lastValue);
    // After a walk that came back to its start with the filter on: the ring
    // closes from the last cell written straight back to its first, and the
    // stretch that line replaces must keep the track as well.
    void closeFilteredRing(std::int32_t lastValue);

private:
    // The filter's steps that write a point (VertexOutput.cpp).
    void startRing(CellPos c, std::int32_t lastValue);
    void endRunAtPrevious(CellPos c, std::int32_t lastValue);
    void cutRun(CellPos c, std::int32_t lastValue);
    // Writes the cells of the outline stretch `path` (walk order, each cell
    // a neighbour of the one before; its first cell is written already, its
    // last is written next) that the straight line between its ends needs
    // so that no track point changes sides.
    void keepTrackAcross(std::span<const CellPos> path, std::int32_t lastValue);
    // How far, in cells, every point of the outline's lines keeps from the
    // track (keepTrackAcross), for a band `bandWidth` cells wide.
    static double trackMargin(std::int32_t bandWidth);
    // Shows the table error and ends the walk on its cell.
    bool tableError();

    double trackMargin_;
};
