// The build job: Execute() runs the stages in order on the worker thread.
#include "builder/Potok.h"

#include "builder/BuildParameters.h"
#include "builder/Texts.h"
#include "builder/TrackInput.h"
#include "platform/Beep.h"
#include "platform/FileHandle.h"
#include "platform/FileKind.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"
#include "values/GroundScale.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace {

using platform::FileHandle;

} // namespace

Potok::Potok(platform::MainThread& mainThread, StatusSink& sink)
    : Thread(mainThread), stop_(&terminateFlag()), sink_(sink)
{
}

Potok::~Potok() = default;

Potok::StatusPlace Potok::placeOf(StatusKind kind)
{
    switch (kind) {
    case StatusKind::Input:
        return InputLine;
    case StatusKind::Output:
        return OutputLine;
    case StatusKind::Alert:
        return AlertLine;
    case StatusKind::Outer:
        return OuterLine;
    case StatusKind::Inner:
    case StatusKind::Progress:
        break;
    }
    return InnerLine;
}

void Potok::showText(StatusKind kind)
{
    const StatusPlace place = placeOf(kind);
    if (textShown_[place] && shownText_[place] == StatusText)
        return;
    textShown_[place] = true;
    shownText_[place] = StatusText;
    if (place == InnerLine)
        columnsDoneShown_ = -1;
    Synchronize([this, kind] { sink_.showStatus(kind, StatusText); });
}

void Potok::showInputLine() { showText(StatusKind::Input); }
void Potok::showOutputLine() { showText(StatusKind::Output); }
void Potok::showAlert() { showText(StatusKind::Alert); }
void Potok::showOuterStatus() { showText(StatusKind::Outer); }
void Potok::showInnerStatus() { showText(StatusKind::Inner); }

void Potok::showColumnsDone(int percent)
{
    // The same percent holds for many columns in a row: while the inner
    // zones' line still shows it, there is nothing to format or compare.
    if (percent == columnsDoneShown_)
        return;
    StatusText = texts::columnsDone(percent);
    showText(StatusKind::Progress);
    columnsDoneShown_ = percent;
}

void Potok::showInputNotOpened()
{
    StatusText = texts::InputNotOpened;
    showInputLine();
}

void Potok::showProgress()
{
    if (progress == shownProgress_)
        return;
    shownProgress_ = progress;
    Synchronize([this] { sink_.showProgress(progress); });
}

std::span<const TrackPoint> Potok::drawnTrack() const
{
    const auto begin = static_cast<std::size_t>(std::max(firstIndex, 0));
    const auto end = std::min(static_cast<std::size_t>(std::max(pointCount, 0)), points.size());
    if (begin >= end)
        return {};
    return std::span<const TrackPoint>(points).subspan(begin, end - begin);
}

double Potok::longitudeScale() const
{
    return earthCurvature == 1 ? ground::longitudeFactor(meanLatitude) : 1.0;
}

std::optional<TrackBounds> Potok::bounds() const
{
    if (!boundsFound_)
        return std::nullopt;
    return trackBounds;
}

void Potok::noteWrite(bool written)
{
    if (written || writeError != 0)
        return;
    writeError = errno != 0 ? errno : EIO;
    // Nothing more can reach the file whole: the steps stop as on a cancel.
    Terminate();
}

void Potok::finishBuild(Outcome outcome)
{
    if (outcome == Outcome::Completed && stopRequested())
        outcome = Outcome::Cancelled;
    outcome_ = outcome;
}

void Potok::Execute()
{
    // The input closes on every path, also when a stage throws; the output's
    // temporary is then removed and an earlier file stays.
    FileHandle input;
    outcome_ = Outcome::Crashed; // until a path below says otherwise
    resetShown();
    Raster raster;

    // The source is decided once: a held block, or the input file.
    const bool fromFile = !receivedTrack;
    if (fromFile) {
        // Opened without waiting: a pipe is refused with its kind as the cause.
        std::string refusal;
        input.reset(platform::openForReading(inputName, refusal));
        // A folder opens for reading too, but it holds no track.
        struct stat info {};
        if (input && (::fstat(::fileno(input.get()), &info) != 0 || S_ISDIR(info.st_mode)))
            input.reset();
        inputFile = input.get();
        if (!inputFile) {
            showInputNotOpened();
            if (!refusal.empty()) {
                StatusText = platform::notAFileText(refusal);
                showAlert();
            }
            return finishBuild(Outcome::InputNotOpened);
        }
    }
    // A GIS file is read whole before the output is opened: one that gives
    // no track leaves nothing written.
    if (!loadForeignTrack())
        return finishBuild(Outcome::InputNotOpened);

    // The whole name is used, however long it is.
    platform::WholeFile output(outputName);
    if (outputName.empty() || !output.open()) {
        // The file and the cause: a folder that is missing or closed to us,
        // a folder in the file's place, a file we may not write.
        StatusText = texts::outputNotCreated(platform::extractFileName(outputName),
                                             platform::failureCause(output.error()));
        showOutputLine();
        if (output.error() == platform::NotAFile) {
            StatusText = platform::writeFailureText(output.error());
            showAlert();
        }
        return finishBuild(Outcome::OutputNotCreated);
    }
    outputFile = output.stream();
    StatusText = outputName;
    showOutputLine();

    Outcome outcome = buildZones(raster);
    outputFile = nullptr;
    // Data still buffered reaches the disk here: a failure now is as one
    // during the build.
    if (!output.close() && writeError == 0)
        writeError = output.error();
    if (writeError != 0)
        outcome = Outcome::WriteFailed;
    finishBuild(outcome);

    // A file that holds a zone is published as it stands; one that holds
    // none does not replace an earlier file, and one that could not be
    // written whole is published under no name at all (written in place, the
    // earlier contents stay as well). A device has nothing to keep.
    const bool zonesWritten = (outerWalkEnded_ && outerPointLines > 0) || innerZonesWritten > 0;
    const bool keepEarlier =
        output.existed() && (writeError != 0 || (!zonesWritten && outcome_ != Outcome::Completed));
    const bool dropTorn = !output.existed() && writeError != 0;
    if (!output.direct() && (keepEarlier || dropTorn)) {
        output.discard();
        StatusText = keepEarlier ? texts::EarlierFileKept : texts::FileNotWritten;
        showOutputLine();
    } else {
        outputWritten = output.commit();
        if (writeError == 0)
            writeError = output.error();
        if (writeError != 0)
            outcome_ = Outcome::WriteFailed;
    }
    if (writeError != 0) {
        StatusText = platform::writeFailureText(writeError);
        showAlert();
    }
}

void Potok::resetShown()
{
    textShown_.fill(false);
    shownProgress_ = -1;
    columnsDoneShown_ = -1;
    outerWalk = {};
    innerWalk = {};
    outer_ = {};
    inner_ = {};
}

BuiltZones Potok::buildInMemory(ReadTrack track, const std::atomic<bool>* cancel)
{
    if (cancel)
        stop_ = cancel;
    outcome_ = Outcome::Crashed;
    resetShown();
    outputFile = nullptr;
    takeTrack(std::move(track));
    Raster raster;
    finishBuild(traceZones(raster));
    BuiltZones built = builtZones();
    // The job is spent: its points move rather than copy.
    built.points = std::move(points);
    return built;
}

BuiltZones Potok::builtZones() const
{
    BuiltZones built;
    built.outcome = outcome_;
    built.zones.outerBuilt = buildOuter == 1;
    built.zones.outer = outer_.ring.points;
    built.outerCells = outer_.ring.cells;
    for (const WalkedRing& ring : inner_.rings) {
        built.zones.inner.push_back(ring.points);
        built.innerCells.push_back(ring.cells);
    }
    built.outerWalk = outerWalk;
    built.innerWalk = innerWalk;
    built.pointLines = pointLinesWritten;
    built.outerPointLines = outerPointLines;
    built.innerZones = innerZonesWritten;
    built.points.assign(points.begin(), points.begin() + std::clamp<std::ptrdiff_t>(pointCount, 0, std::ssize(points)));
    built.parts = static_cast<std::int64_t>(partStarts.size());
    if (boundsFound_)
        built.extent = extent();
    built.earthCurvature = earthCurvature == 1;
    built.longitudeScale = longitudeScale();
    return built;
}

Potok::Outcome Potok::buildZones(Raster& raster)
{
    outerWalkEnded_ = false;
    std::int32_t pointsAllocated = 0;
    readTrack(pointsAllocated);
    // The header goes out now, so that a file that cannot take even that
    // stops the build before the raster is drawn.
    noteWrite(std::fflush(outputFile) == 0);
    if (writeError != 0)
        return Outcome::WriteFailed;
    return traceZones(raster);
}

Potok::Outcome Potok::traceZones(Raster& raster)
{
    outerWalkEnded_ = false;
    if (pointCount == 0) {
        StatusText = texts::NoPoints;
        showInputLine();
        return Outcome::NoPoints;
    }
    // A coordinate off the Earth (swapped columns, a corrupt line, an
    // infinite value) would only ask for an impossible raster.
    if (offEarth) {
        StatusText = offEarthText();
        showAlert();
        return Outcome::OffEarth;
    }
    alertGaps();

    computeBounds();
    if (!drawTrack(raster)) {
        StatusText = texts::RasterTooLarge;
        showAlert();
        return Outcome::RasterTooLarge;
    }

    progress = 0;
    showProgress();
    StatusText = buildOuter == 1 ? texts::OuterRunning : texts::OuterSkipped;
    showOuterStatus();

    // The outer walk runs on every build: it marks the outline that the hole
    // search starts from, even when the outer zone itself is not written.
    const bool outerFailed = traceOuterZone(raster).stepCount == 1;
    outerWalkEnded_ = !stopRequested();
    if (writeError != 0)
        return Outcome::WriteFailed;

    Outcome outcome = outerFailed && outerWalk.end == WalkEnd::Cancelled ? Outcome::Cancelled
                      : outerFailed                                        ? Outcome::OuterFailed
                      : outerWalk.end == WalkEnd::StepLimit ? Outcome::OuterIncomplete
                                                            : Outcome::Completed;
    if (buildInner != 1 || outerFailed) {
        StatusText = texts::InnerSkipped;
        showInnerStatus();
    } else {
        const std::int32_t stepCount = traceInnerZones(raster).stepCount;
        if (writeError != 0)
            return Outcome::WriteFailed;
        if (stepCount != 1)
            platform::Beep(500, 50);
        StatusText = texts::InnerDone;
        showInnerStatus();
        if (stepCount == 1) {
            StatusText = texts::InnerCut;
            showInnerStatus();
            outcome = Outcome::InnerIncomplete;
        }
        if (stepCount > inner_zones::OziWarningSteps) {
            StatusText = texts::InnerOziErrors;
            showInnerStatus();
        }
        // A zone stopped at its step limit is cut as well; the window's lines
        // above stay as they are, the outcome tells the truth.
        if (innerWalk.end == WalkEnd::StepLimit && outcome == Outcome::Completed)
            outcome = Outcome::InnerIncomplete;
    }
    return outcome;
}

void Potok::PointLines::vertex(const ZoneVertex& v)
{
    if (!job_.outputFile)
        return;
    if (block_.size() - used_ < plt::PointLineMax)
        flush();
    char* at = block_.data() + used_;
    used_ = static_cast<std::size_t>(plt::putPointLine(at, v.point.lat, v.point.lon, v.breakCode, v.lastValue) -
                                     block_.data());
}

void Potok::PointLines::flush()
{
    if (used_ == 0 || !job_.outputFile)
        return;
    job_.noteWrite(std::fwrite(block_.data(), 1, used_, job_.outputFile) == used_);
    used_ = 0;
}

void Potok::WalkLines::show(StatusKind kind, const std::string& text)
{
    job_.StatusText = text;
    job_.showText(kind);
}

void Potok::WalkLines::columnsDone(int percent)
{
    job_.showColumnsDone(percent);
    job_.progress = percent;
    job_.showProgress();
}

WalkSetup Potok::walkSetup(const Raster& raster)
{
    if (!trackNear_)
        trackNear_ = std::make_unique<TrackNearOutline>(drawnTrack(), resolution, frame(raster).longitudeScale());
    WalkSetup setup;
    setup.frame = frame(raster);
    setup.bandWidth = bandWidth;
    setup.resolution = resolution;
    setup.buildOuter = buildOuter == 1;
    setup.buildInner = buildInner == 1;
    setup.filterOuter = filterOuter == 1;
    setup.filterInner = filterInner == 1;
    setup.outerStrength = outerFilterStrength;
    setup.innerStrength = innerFilterStrength;
    setup.verbose = verbose == 1;
    setup.stop = stop_;
    setup.track = trackNear_.get();
    return setup;
}

const OuterZoneWalk& Potok::traceOuterZone(Raster& raster)
{
    trackNear_.reset();
    const WalkSetup setup = walkSetup(raster);
    StatusText = texts::Blank;
    showAlert();
    StatusText = texts::Blank;
    showInnerStatus();

    PointLines lines(*this);
    WalkLines status(*this);
    outer_ = ::traceOuterZone(raster, setup, lines, status);
    lines.flush();
    outerWalk = outer_.report;
    outerPointLines = std::ssize(outer_.ring.points);
    pointLinesWritten += outerPointLines;

    if (outer_.stepCount != 1 && buildOuter == 1) {
        StatusText = texts::OuterDone;
        showOuterStatus();
        platform::Beep(500, 50);
    }
    if (outer_.stepCount > outer_zone::OziWarningSteps) {
        StatusText = texts::OuterOziErrors;
        showOuterStatus();
    }
    if (verbose != 0 || resolutionHints != 1)
        return outer_;

    // Advice for large tracks, whose raster and outline grow large at a
    // fine resolution.
    for (const ResolutionHint& hint : ResolutionHints) {
        if (hint.appliesTo(trackBounds) && resolution < hint.resolution) {
            StatusText = texts::useResolution(hint.resolution);
            showAlert();
        }
    }
    return outer_;
}

const InnerZonesWalk& Potok::traceInnerZones(Raster& raster)
{
    const WalkSetup setup = walkSetup(raster);
    PointLines lines(*this);
    WalkLines status(*this);
    inner_ = ::traceInnerZones(raster, setup, lines, status);
    lines.flush();
    innerWalk = inner_.cut;
    for (const WalkedRing& ring : inner_.rings)
        pointLinesWritten += std::ssize(ring.points);
    innerZonesWritten += static_cast<int>(inner_.rings.size());
    return inner_;
}
