// The headless twin of the window: the same build job with the same
// parameters, its status lines printed instead of shown.
#include "cli/CliRun.h"

#include "builder/Build.h"
#include "builder/BuildParameters.h"
#include "builder/Potok.h"
#include "builder/Texts.h"
#include "cli/Batch.h"
#include "cli/BuildJson.h"
#include "cli/CliOptions.h"
#include "cli/TripCheckRun.h"
#include "formats/OgrFormats.h"
#include "platform/EventQueue.h"
#include "platform/FileHandle.h"
#include "platform/FileKind.h"
#include "platform/HandOverBlock.h"
#include "platform/WholeFile.h"
#include "results/AfterBuild.h"
#include "results/AutoResolution.h"
#include "results/CutZones.h"
#include "results/StatusLine.h"
#include "results/TripCheck.h"
#include "results/Tune.h"
#include "results/ZoneIndex.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <sys/stat.h>

namespace {

// Prints each status call as one line; draws progress as a bar on a terminal.
class CliStatus : public StatusSink {
public:
    // quiet: the bar alone, no lines (the tries of --tune).
    CliStatus(std::FILE* err, bool terminal, bool quiet = false) : err_(err), terminal_(terminal), quiet_(quiet) {}

    void showStatus(StatusKind kind, const std::string& text) override
    {
        // The hole search reports its progress after every raster column,
        // thousands of lines on a large raster: it goes to the bar (on a
        // terminal), not to the log.
        if (kind != StatusKind::Progress)
            line(statusKindName(kind), text);
        if (kind == StatusKind::Alert && !quiet_ && text.find_first_not_of(' ') != std::string::npos)
            alerts.push_back({"build", text});
    }
    void showProgress(int position) override
    {
        if (!terminal_)
            return;
        constexpr int width = 40;
        const int filled = position * width / 100;
        std::fprintf(err_, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), position);
        std::fflush(err_);
        barShown_ = true;
    }
    void line(const char* kind, const std::string& text)
    {
        // A label blanked before a walk says nothing in a log.
        if (quiet_ || text.find_first_not_of(' ') == std::string::npos)
            return;
        clearBar();
        std::fprintf(err_, "%s: %s\n", kind, escapeControls(text).c_str());
        std::fflush(err_);
    }
    void clearBar()
    {
        if (barShown_) {
            std::fprintf(err_, "\r%*s\r", 48, "");
            barShown_ = false;
        }
    }

    // The alerts printed, for --json.
    std::vector<BuildAlert> alerts;

private:
    std::FILE* err_;
    bool terminal_;
    bool quiet_;
    bool barShown_ = false;
};

enum class BlockLoad { Loaded, Unreadable, Refused };

// Reads a hand-over block from a file as the window takes one: a file above
// the limit, or one that cannot be held, is refused before anything is built.
BlockLoad loadBlock(const std::string& path, std::shared_ptr<ReceivedBlock>& block, std::string& error,
                    platform::HandOverRefusal& refusal, std::uint32_t& size)
{
    // Opened without waiting: a pipe is refused, as an input track is.
    std::string kind;
    platform::FileHandle in(platform::openForReading(path, kind));
    struct stat info {};
    if (!in || ::fstat(::fileno(in.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
        error = "cannot open " + path + (kind.empty() ? "" : ": " + platform::notAFileText(kind));
        return BlockLoad::Unreadable;
    }
    const auto length = static_cast<std::uint64_t>(info.st_size);
    size = length > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(length);
    block = receivedBlockFor(length, refusal);
    if (!block)
        return BlockLoad::Refused;
    if (std::fread(block->bytes.data(), 1, block->bytes.size(), in.get()) != block->bytes.size()) {
        error = "cannot read " + path;
        return BlockLoad::Unreadable;
    }
    return BlockLoad::Loaded;
}

// One build on its worker thread, its status calls served here until it
// ends. The job is not freed on terminate: its results are read after the
// queue stops.
struct BuildRun {
    platform::EventQueue mainThread;
    Potok job;
    BuiltZones built; // the zones the job made, once it has ended
    explicit BuildRun(StatusSink& status) : job(mainThread, status) {}
};

std::unique_ptr<BuildRun> runBuild(const CliOptions& o, const ReceivedTrack& received, CliStatus& status,
                                   std::FILE* err)
{
    auto run = std::make_unique<BuildRun>(status);
    Potok& job = run->job;
    applyParameters(job, o);
    job.inputName = o.input;
    job.foreignTracks = ogrTrackReader();
    job.outputName = o.output;
    job.receivedTrack = received;
    // A resolution the search chose for this very track needs no advice.
    job.resolutionHints = o.autoResolution ? 0 : 1;
    job.setOnTerminate([&queue = run->mainThread](platform::Thread&) { queue.stop(); });
    job.Start();
    run->mainThread.run();

    status.clearBar();
    if (!job.fatalError().empty()) {
        std::fprintf(err, "alert: %s\n", escapeControls(job.fatalError()).c_str());
        status.alerts.push_back({"crash", job.fatalError()});
    }
    run->built = job.builtZones();
    return run;
}

std::string walkText(const WalkReport& walk)
{
    switch (walk.end) {
    case WalkEnd::StepLimit:
        return "stopped at the step limit after " + std::to_string(walk.steps) + " steps";
    case WalkEnd::TableError:
        return "ended on a transition-table error after " + std::to_string(walk.steps) + " steps";
    case WalkEnd::Cancelled:
        return "was cancelled after " + std::to_string(walk.steps) + " steps";
    case WalkEnd::NotWalked:
    case WalkEnd::Closed:
        break;
    }
    return {};
}

// "the outer zone stopped at the step limit after 150000 steps, inner zone 3 ..."
std::string cutZonesText(const std::vector<CutZone>& zones)
{
    std::string text;
    for (const CutZone& cut : zones) {
        const std::string zone = cut.outer           ? "the outer zone"
                                 : cut.walk.zone > 0 ? "inner zone " + std::to_string(cut.walk.zone)
                                                     : "the inner zone search";
        text += (text.empty() ? "" : ", ") + zone + " " + walkText(cut.walk);
    }
    return text;
}

std::string limitText(const BuildLimit& limit)
{
    return limit.rasterTooLarge ? "the raster is too large" : cutZonesText(limit.zones);
}

void printStep(std::FILE* err, const ResolutionStep& step)
{
    switch (step.kind) {
    case ResolutionStep::Kind::Estimated: {
        const ResolutionEstimate& e = *step.estimate;
        std::fprintf(err,
                     "resolution: trying %d: the track is %.1f km long, its outline about %lld steps, "
                     "the raster %lld cells%s\n",
                     e.resolution, e.trackMetres / 1000, static_cast<long long>(e.outlineSteps),
                     static_cast<long long>(e.rasterCells),
                     e.rasterFits ? "" : " (too large even at the coarsest resolution)");
        break;
    }
    case ResolutionStep::Kind::NotEstimated:
        std::fprintf(err, "resolution: trying %d\n", step.resolution);
        break;
    case ResolutionStep::Kind::Finer:
        std::fprintf(err, "resolution: %d closed after %lld steps; trying %d\n", step.resolution,
                     static_cast<long long>(step.steps), *step.next);
        break;
    case ResolutionStep::Kind::Coarser:
        std::fprintf(err, "resolution: %d stepped up to %d: %s\n", step.resolution, *step.next,
                     limitText(step.limit).c_str());
        break;
    }
}

// The after-build step's alert in the log's words.
std::string alertText(const AfterBuildAlert& alert)
{
    using Kind = AfterBuildAlert::Kind;
    switch (alert.kind) {
    case Kind::NotCompleted:
        return "no export or preview: the build did not complete";
    case Kind::LeftOut:
        return "export: " + alert.words;
    case Kind::TooManyVertices:
        return "export: " + std::to_string(alert.vertices) + " vertices, more than --max-vertices " +
               std::to_string(alert.maxVertices);
    case Kind::IncompleteNotWritten:
        return "export: " + alert.path +
               " not written: the build is incomplete and WKT cannot say so (--allow-incomplete writes it)";
    case Kind::IncompleteWritten:
        return "export: " + alert.path + " holds an incomplete build" +
               (alert.marked ? " (marked \"complete\": false)" : "");
    case Kind::ExportFailed:
        return "export: " + platform::writeFailureWords(alert.failure);
    case Kind::PreviewFailed:
        break;
    }
    return "preview: " + platform::writeFailureWords(alert.failure);
}

// An `export:` or `preview:` line for each file written and an `alert:` line
// for each problem, in the order they came; the summary's tail: the corridor.
std::string printAfterBuild(std::FILE* err, const AfterBuildReport& report)
{
    for (const auto& step : report.steps) {
        if (const auto* file = std::get_if<WrittenFile>(&step))
            std::fprintf(err, "%s: %s\n", file->role == WrittenFile::Role::Export ? "export" : "preview",
                         escapeControls(file->path).c_str());
        else
            std::fprintf(err, "alert: %s\n", escapeControls(alertText(std::get<AfterBuildAlert>(step))).c_str());
    }
    char tail[160];
    if (report.corridor)
        std::snprintf(tail, sizeof tail, "; %scorridor %.1f to %.1f m from the track, permitted deviation %d m",
                      report.incomplete ? "incomplete " : "", report.corridor->nearestMetres,
                      report.corridor->farthestMetres, report.permittedDeviation);
    else
        std::snprintf(tail, sizeof tail, "; corridor not measured (no outer zone), permitted deviation %d m",
                      report.permittedDeviation);
    return tail;
}

std::string whyText(const AutoResolutionResult& chosen, int minResolution)
{
    using Why = AutoResolutionResult::Why;
    switch (chosen.why) {
    case Why::LimitHit:
        return limitText(chosen.limit);
    case Why::FinerLimited:
        return "at " + std::to_string(chosen.limitedAt) + " " + limitText(chosen.limit);
    case Why::MinResolution:
        return "the finest allowed, --min-resolution " + std::to_string(minResolution);
    case Why::RasterFits:
        return "the finest whose raster fits";
    case Why::StepLimit:
        break;
    }
    return "the finest whose outline the track's length keeps within the step limit";
}

// --tune: every band width built at the resolution and the trips checked
// against each; the narrowest at which no trip alarms, or the widest when
// every one alarms. One line a width, and one for the choice.
struct TuneChoice {
    int bandWidth = 0;
    std::string why;
};

// The track of the options (or the handed-over block), read once for the
// builds in memory that try widths or resolutions; none when it cannot be
// read or lacks the part asked for: the real build after the tries says why,
// in a plain build's words.
std::optional<ReadTrack> trackForTries(const CliOptions& o, const ReceivedTrack& received)
{
    if (received)
        return o.part <= 1 ? std::optional<ReadTrack>(readReceivedTrack(*received)) : std::nullopt;
    std::string error;
    return readTrackFile(o.input, o.part, ogrTrackReader(), error);
}

TuneChoice tuneBandWidths(const CliOptions& o, const ReceivedTrack& received, const TripCheckRequest& trips,
                          bool errIsTerminal, std::FILE* err)
{
    CliStatus quiet(err, errIsTerminal, true);
    // The track is read once and every width built from it in memory; a
    // track that cannot be read (or lacks the part asked for) builds at no
    // width, and the build after the tune says why.
    const std::optional<ReadTrack> track = trackForTries(o, received);
    const auto buildAt = [&](int width, bool& cutShort) -> std::optional<WrittenZones> {
        cutShort = false;
        if (!track)
            return std::nullopt;
        BuildParameters trial = o;
        trial.bandWidth = width;
        BuiltZones built = build(*track, trial, &quiet);
        quiet.clearBar();
        cutShort = built.incomplete();
        if (!built.succeeded())
            return std::nullopt;
        return std::move(built.zones);
    };
    const auto row = [&](const TuneRow& r) {
        std::string line = "tune: band width " + std::to_string(r.bandWidth) + " (permitted deviation " +
                           std::to_string(r.deviationMetres) + " m): ";
        if (!r.built) {
            std::fprintf(err, "%s%s\n", line.c_str(), r.cutShort ? "a zone was cut short" : "the build failed");
            return;
        }
        for (std::size_t i = 0; i < r.alarms.size(); ++i)
            line += (i ? ", " : "") + escapeControls(trips.trips[i]) + " " +
                    (r.alarms[i] ? countText(*r.alarms[i], "alarm", "alarms") : std::string("not checked"));
        std::fprintf(err, "%s\n", line.c_str());
    };
    const TuneResult tuned = tuneBandWidth({o.resolution, trips.trips, trips.foreign, trips.confirm}, buildAt, row);
    TuneChoice choice;
    if (tuned.chosen) {
        choice = {*tuned.chosen, "the narrowest without an alarm on any trip"};
    } else if (tuned.widest) {
        std::string alarming;
        for (std::size_t i : tuned.stillAlarming)
            alarming += (alarming.empty() ? "" : ", ") + escapeControls(trips.trips[i]);
        choice = {*tuned.widest, "every band width alarms; at the widest " + alarming + " still alarms"};
    } else {
        choice = {o.bandWidth, "no band width built whole; the one asked for"};
    }
    std::fprintf(err, "tune: band width %d: %s\n", choice.bandWidth, choice.why.c_str());
    return choice;
}

} // namespace

int runCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal)
{
    if (isBatchRun(args))
        return runBatch(args, out, err, errIsTerminal);
    const CliParse parse = parseCliOptions(args);
    switch (parse.action) {
    case CliParse::Action::Help:
        std::fputs(cliUsage(), out);
        return 0;
    case CliParse::Action::Version:
        std::fputs("kordava-polygon-cli " KORDAVA_VERSION_TEXT "\n", out);
        return 0;
    case CliParse::Action::UsageError:
        std::fprintf(err, "kordava-polygon-cli: %s\n\n%s", parse.error.c_str(), cliUsage());
        return 2;
    case CliParse::Action::Run:
        break;
    }
    const CliOptions& o = parse.options;
    BuildFigures figures;
    const int exitStatus = runTrack(o, out, err, errIsTerminal, figures);
    // A trip check's objects are the JSON of a run with --check, as they were.
    if (o.json && o.trips.empty())
        std::fputs(buildJson(figures).c_str(), out);
    return exitStatus;
}

int runTrack(const CliOptions& o, std::FILE* out, std::FILE* err, bool errIsTerminal, BuildFigures& figures)
{
    const auto started = std::chrono::steady_clock::now();
    figures.input = o.receivedBlock.empty() ? o.input : o.receivedBlock;
    figures.output = o.output;
    figures.resolution = o.resolution;
    figures.bandWidth = o.bandWidth;
    figures.permittedDeviationMetres = permittedDeviationMetres(o.bandWidth, o.resolution);
    const auto ended = [&](int exitStatus) {
        figures.exitStatus = exitStatus;
        figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return exitStatus;
    };
    const TripCheckRequest trips{o.trips, o.confirm, o.json, ogrTrackReader()};
    if (!o.zonesFile.empty()) {
        ZonePolygons zones;
        std::string error;
        if (!readZoneFile(o.zonesFile, zones, error)) {
            std::fprintf(err, "kordava-polygon-cli: --zones: %s\n", escapeControls(error).c_str());
            return ended(1);
        }
        return ended(checkTrips(trips, zones, out, err));
    }

    ReceivedTrack received;
    if (!o.receivedBlock.empty()) {
        std::shared_ptr<ReceivedBlock> block;
        std::string error;
        platform::HandOverRefusal refusal{};
        std::uint32_t size = 0;
        switch (loadBlock(o.receivedBlock, block, error, refusal, size)) {
        case BlockLoad::Unreadable:
            std::fprintf(err, "kordava-polygon-cli: --received: %s\n", error.c_str());
            figures.alerts.push_back({"refused", error});
            return ended(2);
        case BlockLoad::Refused:
            // The window's refusal, in the window's words; nothing is built.
            std::fprintf(err, "alert: %s\n", texts::handOverRefusal(refusal, size).c_str());
            std::fprintf(err, "summary: failed; the block was not accepted\n");
            figures.alerts.push_back({"refused", texts::handOverRefusal(refusal, size)});
            return ended(1);
        case BlockLoad::Loaded:
            break;
        }
        // The window's Label1 after the hand-over message.
        std::fprintf(err, "input: %s\n",
                     texts::handOverInputLine(block->count(), static_cast<std::int32_t>(
                                                                     static_cast<std::uint32_t>(*o.device)))
                         .c_str());
        received = std::move(block);
    }

    CliStatus status(err, errIsTerminal);

    CliOptions built = o;
    std::optional<TuneChoice> tuned;
    if (o.tune) {
        tuned = tuneBandWidths(o, received, trips, errIsTerminal, err);
        built.bandWidth = tuned->bandWidth;
    }
    // --resolution auto: a first try from the track, then finer or coarser
    // ones, each built in memory from the track read once here: the output
    // file is not touched and the tries print only their `resolution:`
    // lines (the bar moves on a terminal). The one chosen is then built as
    // --resolution N builds it, so its file, lines, exports and summary are
    // that build's. A track that cannot be read is tried at no resolution:
    // the build at the minimum says why, in a plain build's words.
    std::optional<AutoResolutionResult> chosen;
    if (o.autoResolution) {
        CliStatus quiet(err, errIsTerminal, true);
        const std::optional<ReadTrack> track = trackForTries(o, received);
        chosen = buildAtAutoResolution({built, o.minResolution}, track, &quiet, nullptr,
                                       [&](const ResolutionStep& step) {
                                           quiet.clearBar();
                                           printStep(err, step);
                                       });
        quiet.clearBar();
        built.resolution = chosen->resolution;
    }
    const std::unique_ptr<BuildRun> run = runBuild(built, received, status, err);
    const Potok& job = run->job;
    const BuiltZones& zones = run->built;

    const FinishedBuild finished = finishedBuild(zones, job.wroteOutput());
    const bool wroteFile = finished.wroteFile;
    const AfterBuildReport after = afterBuild(afterBuildRequest(built), finished);
    const std::string summaryTail = printAfterBuild(err, after);

    std::string result = zones.succeeded() ? "built" : zones.incomplete() ? "incomplete" : "failed";
    if (chosen)
        result += " at resolution " + std::to_string(built.resolution) + " (auto: " + whyText(*chosen, o.minResolution) +
                  ")";
    if (tuned)
        result += " at band width " + std::to_string(tuned->bandWidth) + " (tune: " + tuned->why + ")";
    if (zones.incomplete())
        result += ": " + cutZonesText(cutZones(zones, false));
    // The track as built, once it was read: how many points from how many parts.
    const std::string trackSize = zones.pointCount() > 0 ? "; " + zones.trackSizeText() : "";
    std::fprintf(err, "summary: %s; outer zone %lld point lines, inner zones %d, point lines in all %lld%s%s%s%s\n",
                 result.c_str(), static_cast<long long>(zones.outerPointLines), zones.innerZones,
                 static_cast<long long>(zones.pointLines), wroteFile ? ", file " : "",
                 wroteFile ? escapeControls(o.output).c_str() : "", trackSize.c_str(), summaryTail.c_str());
    const int exitStatus = !after.written ? 1 : zones.succeeded() ? 0 : zones.incomplete() ? 3 : 1;
    // The summary's own figures; the outcome is the job's, which also knows
    // of the files.
    figures.status = zones.succeeded() ? "built" : zones.incomplete() ? "incomplete" : "failed";
    figures.outcome = outcomeWord(job);
    figures.fileWritten = job.outputWritten;
    figures.points = zones.pointCount();
    figures.outerPointLines = zones.outerPointLines;
    figures.innerZones = zones.innerZones;
    figures.pointLines = zones.pointLines;
    figures.resolution = built.resolution;
    figures.bandWidth = built.bandWidth;
    figures.permittedDeviationMetres = after.permittedDeviation;
    if (after.corridor) {
        figures.corridorMinMetres = after.corridor->nearestMetres;
        figures.corridorMaxMetres = after.corridor->farthestMetres;
    }
    figures.alerts = std::move(status.alerts);
    for (const AfterBuildAlert& alert : after.alerts())
        figures.alerts.push_back({afterBuildAlertKind(alert.kind), alertText(alert)});
    // The trips against the zones the build wrote, once it wrote them all.
    if (trips.trips.empty() || exitStatus != 0)
        return ended(exitStatus);
    return ended(checkTrips(trips, zonePolygons(zones.zones), out, err));
}
