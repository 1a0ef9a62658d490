#pragma once
// The build job: one track in, one polygon file out, on a worker thread.
//
// Execute() reads as the pipeline:
//   open files -> readTrack -> computeBounds, drawTrack -> traceOuterZone
//   -> traceInnerZones -> publish the output, free points and raster.
// The output is written under a temporary name and published whole at the
// end (platform/WholeFile.h). A build that ends without writing a zone
// leaves an earlier file of that name as it was; the first write that fails
// stops the build.
// Every way a build ends is a status line (through StatusSink, on the front
// end's thread) and an outcome(); nothing is thrown to the front end.
//
// Flags are 32-bit fields holding 0 or 1 and count as set only when they
// hold exactly 1.
#include "builder/BoundaryTracer.h"
#include "builder/Build.h"
#include "builder/InnerZones.h"
#include "builder/Raster.h"
#include "builder/RasterFrame.h"
#include "builder/StatusSink.h"
#include "builder/TrackCut.h"
#include "builder/TrackRead.h"
#include "builder/Types.h"
#include "builder/Walk.h"
#include "builder/ZoneWalk.h"
#include "platform/Thread.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class Potok : public platform::Thread {
public:
    // How the build ended (builder/Build.h).
    using Outcome = BuildOutcome;

    Potok(platform::MainThread& mainThread, StatusSink& sink);
    ~Potok() override;

    // ---- parameters, filled by the starter before Start() ----
    std::int32_t bandWidth = 0;      // pen width, raster cells
    std::int32_t resolution = 0;     // micro-degrees per cell
    std::int32_t verbose = 0;        // one status line per tracing step; no resolution hints
    std::int32_t resolutionHints = 1; // advise a coarser resolution for a large track (not when one was chosen for it)
    std::int32_t earthCurvature = 0; // scale longitudes by cos(mean latitude)
    std::int32_t buildInner = 0;
    std::int32_t buildOuter = 0;
    std::int32_t closeTrack = 0;     // join the end of the track to its start
    std::int32_t onlyPart = 0;       // build this part alone (from 1); 0: every part, joined in file order
    std::int32_t filterOuter = 0;
    std::int32_t filterInner = 0;
    std::int32_t outerFilterStrength = 0; // 1..10, used where filterOuter is set
    std::int32_t innerFilterStrength = 0; // 1..10, used where filterInner is set
    std::string inputName;
    std::string outputName;
    // When present, the build reads this block and no input file.
    ReceivedTrack receivedTrack;
    // The track of an input file in a GIS format (GPX, KML, ...), read
    // through GDAL by loadForeignTrack before the output is opened; the
    // build then takes its points as it takes a handed-over block's records,
    // and empties them (it stays present: the track came from such a file).
    std::optional<ForeignTrack> foreignTrack;
    // Which input files are GIS files and how they are read: the front's
    // (formats/OgrFormats.h). None: every input file is PLT.
    ForeignTrackReader foreignTracks;

    // ---- results, read by the termination callback ----
    Outcome outcome() const { return outcome_; }
    bool succeeded() const { return outcome_ == Outcome::Completed; }
    // Zones were written, but at least one of them is cut short: outerWalk
    // and innerWalk say which and why.
    bool incomplete() const
    {
        return outcome_ == Outcome::OuterIncomplete || outcome_ == Outcome::InnerIncomplete;
    }

    // How each walk ended (builder/Build.h).
    using WalkEnd = ::WalkEnd;
    using WalkReport = ::WalkReport;
    WalkReport outerWalk;
    // The inner zone that ended the hole search early; NotWalked when every
    // zone closed (or none was searched).
    WalkReport innerWalk;
    // What the build wrote: point lines in all, those of the outer zone, and the inner zones that wrote a line.
    std::int64_t pointLinesWritten = 0;
    std::int64_t outerPointLines = 0;
    int innerZonesWritten = 0;
    // The output file now holds what this build wrote (false when it could
    // not be made, or when an earlier file was kept).
    bool outputWritten = false;
    // The output file holds this build whole: written, and not cut short by
    // a failed write.
    bool wroteOutput() const { return outputWritten && outcome_ != Outcome::WriteFailed; }
    // errno of the first write to the output that failed; 0 while none has.
    int writeError = 0;
    // The track as it was drawn, for the steps after a build: the points in
    // drawing order (the repeats of the first point that open the track
    // left out), and the factor its longitudes were scaled by (1 without the
    // curvature correction). Both hold after computeBounds and stay after
    // the run; empty before the points are read.
    std::span<const TrackPoint> drawnTrack() const;
    double longitudeScale() const;
    // The bounds of the drawn track, once computeBounds has found them; none
    // for a build that ended before (no input, no points, a point off the
    // Earth), so that a front keeps those of its last track that had them.
    std::optional<TrackBounds> bounds() const;
    // What computeBounds found, and the frame of a raster drawn from it.
    TrackExtent extent() const { return {firstIndex, trackBounds, meanLatitude}; }
    // Made once per build by drawTrack; a test that sizes a raster itself
    // gets one made for it on each call.
    RasterFrame frame(const Raster& raster) const
    {
        if (frame_)
            return *frame_;
        return RasterFrame(extent(), resolution, bandWidth, earthCurvature == 1, raster.height());
    }

    // The zones this job made and the summary's figures, as build() returns
    // them: the rings are those of the point lines written (or, in memory,
    // that would have been).
    BuiltZones builtZones() const;
    // The stages after reading on this thread with no output file, the track
    // taken as it is; `cancel` (none: the terminate flag) is polled as the
    // terminate flag is. The job is spent afterwards. build() is this.
    BuiltZones buildInMemory(ReadTrack track, const std::atomic<bool>* cancel);

    // ---- steps, public so that tests can drive them one at a time ----
    // Reads inputName into foreignTrack when foreignTracks takes it for a GIS
    // file; a PLT file (or a handed-over block) leaves foreignTrack empty.
    // False, with the input line and an alert saying why, when the file gives
    // no track or not the part asked for (a PLT file or a block is one part).
    bool loadForeignTrack();
    int readTrack(std::int32_t& pointsAllocated);
    void computeBounds();
    // False when the raster cannot be held (too many cells or no memory).
    bool drawTrack(Raster& raster);
    // The raster's size in cells that drawTrack will ask for, from the bounds
    // of computeBounds and the parameters; either may be zero or negative
    // for a track or parameters that give no raster.
    void rasterSize(std::int64_t& width, std::int64_t& height) const;
    // The walks as stages of the job: each runs its tracer (BoundaryTracer.h,
    // InnerZones.h) with the job's parameters, the point lines going to the
    // output file, keeps what it walked, and shows the lines after it.
    const OuterZoneWalk& traceOuterZone(Raster& raster);
    const InnerZonesWalk& traceInnerZones(Raster& raster);

    // The job's own file handles; tests that drive steps set them directly.
    std::FILE* inputFile = nullptr;
    std::FILE* outputFile = nullptr;

    // ---- state of the steps ----
    std::vector<TrackPoint> points;
    std::int32_t pointCount = 0;
    // The first point of each part of the track as read (one part for a PLT
    // file or a handed-over block; a GIS file's tracks, segments and lines),
    // and how many parts the file has, also when one was picked alone.
    std::vector<std::int32_t> partStarts;
    std::int32_t filePartCount = 0;
    // "точек 14263 из 6 частей": the points and parts built, for the summary.
    std::string trackSizeText() const;
    std::int32_t headerCount = 0; // the count line's number (a file), or the records handed over
    // The first point read whose coordinates are not on the Earth
    // (builder/TrackRead.h).
    using OffEarth = OffEarthPoint;
    std::optional<OffEarth> offEarth;
    // The status that ends a build with such a point; empty without one.
    std::string offEarthText() const;
    TrackBounds trackBounds;       // written by computeBounds
    std::int32_t meanLatitude = 0; // whole degrees
    std::string StatusText;
    std::int32_t progress = 0;
    std::int32_t firstIndex = 0;

protected:
    void Execute() override;

    // The terminate flag, or the caller's cancel flag of an in-memory build:
    // polled before each step of a walk and after each column of the search.
    bool stopRequested() const { return stop_->load(std::memory_order_relaxed); }

    // The status calls: each hands StatusText (or progress) to the front
    // end on its own thread and waits until it has been shown. A call that
    // would show what its line (or the bar) already shows from this build is
    // left out: the hole search reports after every raster column, and a
    // round trip to the front end per column made a tiny track on a wide
    // raster run for a minute.
    void showInputLine();
    void showOutputLine();
    void showAlert();
    void showOuterStatus();
    void showInnerStatus();
    // The hole search's progress in words, on the inner zones' line.
    void showColumnsDone(int percent);
    void showProgress();
    // "Не открыт входной файл": a file that cannot be opened, or gives no track.
    void showInputNotOpened();

private:
    // The lines a status call shows something on, in the order of the kinds;
    // progress texts share the inner zones' line.
    enum StatusPlace { InputLine, OutputLine, AlertLine, OuterLine, InnerLine, StatusPlaces };
    static StatusPlace placeOf(StatusKind kind);
    // Shows StatusText as `kind` unless its line shows that already.
    void showText(StatusKind kind);
    // What this build last showed on each line and on the bar; nothing yet at
    // the build's start, so that its first call of each kind always goes out.
    std::array<std::string, StatusPlaces> shownText_;
    std::array<bool, StatusPlaces> textShown_{};
    std::int32_t shownProgress_ = -1;
    // The percent whose text the inner zones' line shows; -1 while it shows
    // anything else.
    int columnsDoneShown_ = -1;

    // Alerts for steps between parts, or between points of a part, longer
    // than the band could mean (GapBandWidths band widths).
    void alertGaps();
    // Everything from reading the track to the inner zones, into outputFile.
    Outcome buildZones(Raster& raster);
    // The read track becomes the job's points.
    void takeTrack(ReadTrack&& track);
    // What follows reading: the checks of the points, bounds, raster, walks.
    Outcome traceZones(Raster& raster);
    // The status lines' memory, cleared at a build's start.
    void resetShown();
    // Records a write to the output that failed and stops the build.
    void noteWrite(bool written);
    void finishBuild(Outcome outcome);

    bool outerWalkEnded_ = false; // the outer walk ran to its own end
    bool boundsFound_ = false;    // computeBounds has seen a point

    // What the walks walked: their rings (the zones as the point lines
    // carry them) and how they ended.
    OuterZoneWalk outer_;
    InnerZonesWalk inner_;
    // The walks' share of the parameters, the frame and the track.
    WalkSetup walkSetup(const Raster& raster);
    // The track near the outline for the filter's cuts, bucketed once per
    // build when a cut first needs it.
    std::unique_ptr<TrackNearOutline> trackNear_;
    // The point lines into the output file; the first write that fails stops
    // the build. The lines are gathered into a block and handed to the
    // stream a block at a time: a stream call for each line cost about as
    // much as formatting it. A failure is seen when a block goes out, as the
    // stream's own buffer would see it.
    class PointLines : public ZoneSink {
    public:
        explicit PointLines(Potok& job) : job_(job) {}
        PointLines(const PointLines&) = delete;
        PointLines& operator=(const PointLines&) = delete;
        ~PointLines() override { flush(); }
        void vertex(const ZoneVertex& v) override;
        // Hands the lines gathered so far to the stream; each walk's job
        // calls it when the walk is done, before it looks for a failed write.
        void flush();

    private:
        Potok& job_;
        std::size_t used_ = 0;
        std::array<char, 4096> block_;
    };
    // The walks' status lines, as the job shows its own.
    class WalkLines : public WalkStatus {
    public:
        explicit WalkLines(Potok& job) : job_(job) {}
        void show(StatusKind kind, const std::string& text) override;
        void columnsDone(int percent) override;

    private:
        Potok& job_;
    };
    // The points were numbered by record (a block, a GIS file), not by line.
    bool numberedByRecord_ = false;
    std::optional<RasterFrame> frame_;
    const std::atomic<bool>* stop_;

    StatusSink& sink_;
    Outcome outcome_ = Outcome::Running;
};
