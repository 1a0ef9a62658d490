// Exports, preview and corridor of a finished build.
#include "results/AfterBuild.h"

#include "formats/OgrExport.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"
#include "results/Corridor.h"
#include "results/WrittenZones.h"
#include "results/ZoneExport.h"
#include "values/GroundScale.h"

#include <algorithm>

namespace {

// Keeps the order and number of the points, so an index in the result is the same index in
// `points`; an empty list gives an empty one.
std::vector<PlanePoint> toPlane(const PlaneFrame& frame, const std::vector<GeoPoint>& points)
{
    std::vector<PlanePoint> plane;
    plane.reserve(points.size());
    for (const GeoPoint& p : points)
        plane.push_back(frame(p));
    return plane;
}

// The same for the drawn track. It takes a span because FinishedBuild holds only a view of the
// track, and it passes x and y on as the longitude and latitude the frame expects.
std::vector<PlanePoint> toPlane(const PlaneFrame& frame, std::span<const TrackPoint> points)
{
    std::vector<PlanePoint> plane;
    plane.reserve(points.size());
    for (const TrackPoint& p : points)
        plane.push_back(frame({p.x, p.y}));
    return plane;
}

} // namespace

namespace {

// Every file of a data set as a file of the request, its set named when the
// file is not the one the request names.
void addDataset(std::vector<FileClash::File>& files, const std::string& path, FileClash::Role role)
{
    for (const std::string& file : datasetFiles(path))
        files.push_back({file, role, file == path ? std::string() : path});
}

const char* roleName(FileClash::Role role)
{
    // The preview leaves the switch instead of returning inside it, so that the function also ends
    // in a return for a value outside the enum.
    switch (role) {
    case FileClash::Role::InputTrack:
        return "input track";
    case FileClash::Role::Block:
        return "block";
    case FileClash::Role::Output:
        return "output file";
    case FileClash::Role::Export:
        return "export";
    case FileClash::Role::Preview:
        break;
    }
    return "preview";
}

} // namespace

// Gathers the files the request reads and the files it writes, then compares them pair by pair and
// returns the first clash found. Written files are taken in the order output, exports, preview, so
// with several clashes only the earliest in that order is told.
std::optional<FileClash> fileClash(const AfterBuildRequest& o)
{
    using Role = FileClash::Role;
    std::vector<FileClash::File> read;
    // A track handed over by a device was read from no file.
    const bool fromFile = o.receivedBlock.empty() && !o.device;
    if (!o.receivedBlock.empty())
        read.push_back({o.receivedBlock, Role::Block, {}});
    else if (fromFile && !o.input.empty())
        addDataset(read, o.input, Role::InputTrack);
    std::vector<FileClash::File> written{{o.output, Role::Output, {}}};
    for (const std::string& path : o.exports)
        addDataset(written, path, Role::Export);
    if (!o.preview.empty())
        written.push_back({o.preview, Role::Preview, {}});
    // The input itself is read whatever it is called; its set's other files
    // are read only when it is a shapefile, which datasetFiles tells.
    if (fromFile && !o.input.empty() &&
        std::none_of(read.begin(), read.end(), [&](const FileClash::File& f) { return f.path == o.input; }))
        read.push_back({o.input, Role::InputTrack, {}});

    // Each written file is held against the read ones first, then against the written ones before
    // it. Stopping at j < i keeps a file from clashing with itself and meets each pair once. With
    // output t.plt and the export a.kml named twice, i = 2 meets j = 1 and the second a.kml is
    // told as overwriting the first.
    for (std::size_t i = 0; i < written.size(); ++i) {
        const FileClash::File& file = written[i];
        for (const FileClash::File& r : read)
            if (platform::sameFile(file.path, r.path))
                return FileClash{file, r, true};
        for (std::size_t j = 0; j < i; ++j)
            if (platform::sameFile(file.path, written[j].path))
                return FileClash{file, written[j], false};
    }
    return std::nullopt;
}

std::string clashText(const FileClash& clash)
{
    const FileClash::File& w = clash.written;
    const FileClash::File& o = clash.other;
    const std::string written =
        "'" + w.path + "'" + (w.of.empty() ? "" : std::string(" (with the ") + roleName(w.role) + " '" + w.of + "')");
    // The explicit std::string makes the first + a joining of strings; a literal and the pointer
    // from roleName could not be added.
    const std::string other = o.of.empty() ? std::string("the ") + roleName(o.role) + " '" + o.path + "'"
                                           : "'" + o.path + "' of the " + roleName(o.role) + " '" + o.of + "'";
    return written + " would overwrite " + other;
}

// Copies the zones and counts but only refers to the track, so `built` must outlive the result and
// everything made from its track.
FinishedBuild finishedBuild(const BuiltZones& built, bool wroteFile)
{
    FinishedBuild finished;
    finished.succeeded = built.succeeded();
    finished.incomplete = built.incomplete();
    finished.wroteFile = wroteFile;
    finished.pointLines = built.pointLines;
    finished.outerPointLines = built.outerPointLines;
    finished.innerZones = built.innerZones;
    const std::span<const TrackPoint> drawn = built.drawnTrack();
    // Without a written file or drawn points the track stays an empty view and the frame keeps its
    // default, so later steps must check wroteFile before they rely on either.
    if (built.outcome != BuildOutcome::NoPoints && finished.wroteFile && !drawn.empty()) {
        finished.track = drawn;
        finished.frame = built.plane();
    }
    finished.zones = built.zones;
    return finished;
}

// The source is chosen in the order device, block, input: a device number wins even when a file is
// named as well. The function does not check the outcome; afterBuild comes here only with a build
// that succeeded or is incomplete.
ExportInfo exportInfo(const AfterBuildRequest& o, const FinishedBuild& build)
{
    ExportInfo info;
    // A track from a device has neither a file nor a name of its own.
    const bool handedOver = o.device || !o.receivedBlock.empty();
    // A file name is bytes on Linux, often Windows-1251 when the file came
    // from a Windows machine; the exports are UTF-8 text (JSON, XML), which
    // such a byte would make unreadable.
    info.source = o.device ? "Прибор № " + std::to_string(*o.device)
                           : trackTextToUtf8(platform::extractFileName(o.receivedBlock.empty() ? o.input : o.receivedBlock));
    // Only a PLT file names its track on its fifth line.
    info.name = !handedOver && !readsWithOgr(o.input) ? readTrackName(o.input) : std::string();
    const BuildParameters& p = o.parameters;
    info.resolution = p.resolution;
    info.bandWidth = p.bandWidth;
    info.permittedDeviationMetres = permittedDeviationMetres(p.bandWidth, p.resolution);
    // A strength is passed on only while its filter is on. The parameters may carry one for a
    // filter that is off, and the exports would then state a filter that was not applied.
    if (p.filterOuter)
        info.outerFilter = p.outerStrength;
    if (p.filterInner)
        info.innerFilter = p.innerStrength;
    info.earthCurvature = p.earthCurvature;
    info.closeTrack = p.closeTrack;
    info.complete = !build.incomplete;
    return info;
}

// The track and all rings go through the same frame, which is what makes them lie correctly over
// one another in the picture.
PreviewScene previewScene(const AfterBuildRequest& o, const FinishedBuild& build, const WrittenZones& zones)
{
    const ExportInfo info = exportInfo(o, build);
    PreviewScene scene;
    scene.track = toPlane(build.frame, build.track);
    scene.closed = o.parameters.closeTrack;
    scene.outer = toPlane(build.frame, zones.outer);
    for (const Ring& ring : zones.inner)
        scene.inner.push_back(toPlane(build.frame, ring));
    scene.title = info.name.empty() ? info.source : info.name;
    scene.permittedDeviation = ground::permittedDeviation(o.parameters.bandWidth, o.parameters.resolution);
    scene.metresPerUnit = ground::MetresPerMicroDegree;
    return scene;
}

// The track is handed over unprojected along with the frame, while the outer ring is projected
// here first. Both therefore have to come from the same build.
std::optional<CorridorWidth> measuredCorridor(const AfterBuildRequest& o, const FinishedBuild& build,
                                              const WrittenZones& zones)
{
    // Grid cells of about the half band: the vertices lie about that far out.
    const double halfBand = o.parameters.bandWidth / 2 * static_cast<double>(o.parameters.resolution);
    return measureCorridor(build.track, build.frame, o.parameters.closeTrack, toPlane(build.frame, zones.outer), halfBand,
                           ground::MetresPerMicroDegree);
}

// Picks the written files out of the mixed steps and copies them in the order they were written.
std::vector<WrittenFile> AfterBuildReport::files() const
{
    std::vector<WrittenFile> files;
    for (const auto& step : steps)
        if (const auto* file = std::get_if<WrittenFile>(&step))
            files.push_back(*file);
    return files;
}

std::vector<AfterBuildAlert> AfterBuildReport::alerts() const
{
    std::vector<AfterBuildAlert> alerts;
    for (const auto& step : steps)
        if (const auto* alert = std::get_if<AfterBuildAlert>(&step))
            alerts.push_back(*alert);
    return alerts;
}

// Settles first whether there are zones to work from, then writes the exports, then the preview,
// and measures the corridor last. A failure is recorded as an alert and clears `written`, but does
// not stop the files after it.
AfterBuildReport afterBuild(const AfterBuildRequest& o, const FinishedBuild& build)
{
    using Kind = AfterBuildAlert::Kind;
    AfterBuildReport report;
    // The reference points into report.steps and holds only until the next step is added, so
    // callers fill in the alert's other fields at once.
    const auto alert = [&](Kind kind, const std::string& path = {}) -> AfterBuildAlert& {
        AfterBuildAlert a;
        a.kind = kind;
        a.path = path;
        return std::get<AfterBuildAlert>(report.steps.emplace_back(std::move(a)));
    };
    const bool wantFiles = !o.exports.empty() || !o.preview.empty();

    const WrittenZones& zones = build.zones;
    const bool zonesWritten = build.succeeded || build.incomplete;
    // Outer point lines alone are enough for the corridor, even when no files are asked for. With
    // files asked for, an ended build counts without them too, since there may still be inner
    // zones to export.
    const bool haveZones = build.wroteFile && (build.outerPointLines > 0 || (wantFiles && zonesWritten));

    if (wantFiles && !zonesWritten) {
        alert(Kind::NotCompleted);
        report.written = false;
    } else if (wantFiles && !haveZones) {
        report.written = false;
    } else if (wantFiles) {
        const ExportInfo info = exportInfo(o, build);

        if (!o.exports.empty()) {
            // Made once for all formats, so the alerts about left-out rings and the vertex count
            // come once, ahead of the files they concern.
            const ExportGeometry geometry = exportGeometry(zones);
            for (const std::string& text : geometry.leftOut)
                alert(Kind::LeftOut).words = text;
            // This only warns; the exports are still written in full.
            if (o.maxVertices && geometry.vertices() > *o.maxVertices)
                {
                AfterBuildAlert& a = alert(Kind::TooManyVertices);
                a.vertices = geometry.vertices();
                a.maxVertices = *o.maxVertices;
            }
            for (const std::string& path : o.exports) {
                // The dereference requires that every path in `exports` has an ending
                // exportFormatFor knows; the caller must have made sure of that.
                const ExportFormat format = *exportFormatFor(path);
                // WKT has no place to say that the zones are cut short.
                if (build.incomplete && format == ExportFormat::Wkt && !o.allowIncomplete) {
                    alert(Kind::IncompleteNotWritten, path);
                    continue;
                }
                // Fresh for each export, so that one file's failure cannot show up in the alert of
                // the next.
                platform::WriteFailure failure;
                bool failed = false;
                if (writtenByOgr(format)) {
                    failed = !writeZonesWithOgr(path, format, geometry, exportProperties(info, zones), failure);
                    // When the library's writer fails without naming a file or a reason, general
                    // words are filled in, or the alert would have nothing to say.
                    if (failed && failure.file.empty() && failure.words.empty())
                        failure = {platform::WriteFailure::Cause::Library, {}, 0, "GDAL failed"};
                } else {
                    int error = 0;
                    failed = !platform::writeWholeFile(path, formatExport(format, geometry, info, zones), error);
                    if (failed)
                        failure = {platform::WriteFailure::Cause::System, path, error, {}};
                }
                if (!failed) {
                    report.steps.emplace_back(WrittenFile{WrittenFile::Role::Export, path});
                    // Follows the WrittenFile step of the same path, so a front reading the steps
                    // in order meets the file before its warning.
                    if (build.incomplete)
                        alert(Kind::IncompleteWritten, path).marked = format != ExportFormat::Wkt;
                } else {
                    alert(Kind::ExportFailed, path).failure = failure;
                    report.written = false;
                }
            }
        }

        if (!o.preview.empty()) {
            platform::WriteFailure failure;
            // Reached even when an export failed. `writePreview` must be set whenever `preview` is
            // not empty, as calling an empty std::function throws.
            if (o.writePreview(previewScene(o, build, zones), o.preview, failure)) {
                report.steps.emplace_back(WrittenFile{WrittenFile::Role::Preview, o.preview});
            } else {
                alert(Kind::PreviewFailed, o.preview).failure = failure;
                report.written = false;
            }
        }
    }

    // The corridor: how far the outer zone's written vertices lie from the
    // track, beside the permitted deviation the window shows.
    if (haveZones)
        report.corridor = measuredCorridor(o, build, zones);
    // Set in every case, also when no zones were there and the corridor stays empty.
    report.incomplete = build.incomplete;
    report.permittedDeviation = permittedDeviationMetres(o.parameters.bandWidth, o.parameters.resolution);
    return report;
}
