// Exports, preview and corridor of a finished build.
#include "results/AfterBuild.h"

#include "builder/Potok.h"
#include "formats/OgrExport.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"
#include "results/Corridor.h"
#include "results/StatusLine.h"
#include "results/ZoneExport.h"
#include "values/GroundScale.h"

#include <algorithm>

namespace {

void alert(std::FILE* err, const std::string& text)
{
    std::fprintf(err, "alert: %s\n", escapeControls(text).c_str());
}

std::vector<PlanePoint> toPlane(const PlaneFrame& frame, const std::vector<GeoPoint>& points)
{
    std::vector<PlanePoint> plane;
    plane.reserve(points.size());
    for (const GeoPoint& p : points)
        plane.push_back(frame(p));
    return plane;
}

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

std::optional<FileClash> fileClash(const AfterBuildRequest& o)
{
    using Role = FileClash::Role;
    std::vector<FileClash::File> read;
    if (!o.receivedBlock.empty())
        read.push_back({o.receivedBlock, Role::Block, {}});
    else if (!o.input.empty())
        addDataset(read, o.input, Role::InputTrack);
    std::vector<FileClash::File> written{{o.output, Role::Output, {}}};
    for (const std::string& path : o.exports)
        addDataset(written, path, Role::Export);
    if (!o.preview.empty())
        written.push_back({o.preview, Role::Preview, {}});
    // The input itself is read whatever it is called; its set's other files
    // are read only when it is a shapefile, which datasetFiles tells.
    if (!o.input.empty() && o.receivedBlock.empty() &&
        std::none_of(read.begin(), read.end(), [&](const FileClash::File& f) { return f.path == o.input; }))
        read.push_back({o.input, Role::InputTrack, {}});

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
    const std::string other = o.of.empty() ? std::string("the ") + roleName(o.role) + " '" + o.path + "'"
                                           : "'" + o.path + "' of the " + roleName(o.role) + " '" + o.of + "'";
    return written + " would overwrite " + other;
}

FinishedBuild finishedBuild(const Potok& job)
{
    FinishedBuild finished;
    finished.succeeded = job.succeeded();
    finished.incomplete = job.incomplete();
    // A file cut short by a failed write is not read back.
    finished.wroteFile = job.outputWritten && job.outcome() != Potok::Outcome::WriteFailed;
    finished.pointLines = job.pointLinesWritten;
    finished.outerPointLines = job.outerPointLines;
    finished.innerZones = job.innerZonesWritten;
    const std::span<const TrackPoint> drawn = job.drawnTrack();
    if (job.outcome() != Potok::Outcome::NoPoints && finished.wroteFile && !drawn.empty()) {
        finished.track = drawn;
        const TrackBounds& b = job.trackBounds;
        finished.frame = {b.minX, b.minY, job.longitudeScale(), (static_cast<std::int64_t>(b.minX) + b.maxX) / 2};
    }
    return finished;
}

ExportInfo exportInfo(const AfterBuildRequest& o, const FinishedBuild& build)
{
    ExportInfo info;
    info.source = platform::extractFileName(o.receivedBlock.empty() ? o.input : o.receivedBlock);
    // Only a PLT file names its track on its fifth line.
    info.name = o.receivedBlock.empty() && !readsWithOgr(o.input) ? readTrackName(o.input) : std::string();
    const BuildParameters& p = o.parameters;
    info.resolution = p.resolution;
    info.bandWidth = p.bandWidth;
    info.permittedDeviationMetres = permittedDeviationMetres(p.bandWidth, p.resolution);
    if (p.filterOuter)
        info.outerFilter = p.outerStrength;
    if (p.filterInner)
        info.innerFilter = p.innerStrength;
    info.earthCurvature = p.earthCurvature;
    info.closeTrack = p.closeTrack;
    info.complete = !build.incomplete;
    return info;
}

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

std::optional<CorridorWidth> measuredCorridor(const AfterBuildRequest& o, const FinishedBuild& build,
                                              const WrittenZones& zones)
{
    // Grid cells of about the half band: the vertices lie about that far out.
    const double halfBand = o.parameters.bandWidth / 2 * static_cast<double>(o.parameters.resolution);
    return measureCorridor(build.track, build.frame, o.parameters.closeTrack, toPlane(build.frame, zones.outer), halfBand,
                           ground::MetresPerMicroDegree);
}

AfterBuildResult afterBuild(const AfterBuildRequest& o, const FinishedBuild& build, std::FILE* err)
{
    AfterBuildResult result;
    const int deviation = permittedDeviationMetres(o.parameters.bandWidth, o.parameters.resolution);
    const bool wantFiles = !o.exports.empty() || !o.preview.empty();

    WrittenZones zones;
    bool haveZones = false;
    const bool zonesWritten = build.succeeded || build.incomplete;
    if (build.wroteFile && (build.outerPointLines > 0 || (wantFiles && zonesWritten))) {
        std::string error;
        haveZones = readWrittenZones(o.output, build.pointLines, build.outerPointLines, o.parameters.buildOuter, zones,
                                     error);
        if (!haveZones)
            alert(err, "the written zones cannot be read back: " + error);
    }

    if (wantFiles && !zonesWritten) {
        alert(err, "no export or preview: the build did not complete");
        result.written = false;
    } else if (wantFiles && !haveZones) {
        result.written = false;
    } else if (wantFiles) {
        const ExportInfo info = exportInfo(o, build);

        if (!o.exports.empty()) {
            const ExportGeometry geometry = exportGeometry(zones);
            for (const std::string& text : geometry.leftOut)
                alert(err, "export: " + text);
            if (o.maxVertices && geometry.vertices() > *o.maxVertices)
                alert(err, "export: " + std::to_string(geometry.vertices()) + " vertices, more than --max-vertices " +
                               std::to_string(*o.maxVertices));
            for (const std::string& path : o.exports) {
                const ExportFormat format = *exportFormatFor(path);
                // WKT has no place to say that the zones are cut short.
                if (build.incomplete && format == ExportFormat::Wkt && !o.allowIncomplete) {
                    alert(err, "export: " + path +
                                   " not written: the build is incomplete and WKT cannot say so "
                                   "(--allow-incomplete writes it)");
                    continue;
                }
                int failure = 0;
                std::string failed;
                if (writtenByOgr(format)) {
                    if (!writeZonesWithOgr(path, format, geometry, exportProperties(info, zones), failed))
                        failed = failed.empty() ? "GDAL failed" : failed;
                } else if (!platform::writeWholeFile(path, formatExport(format, geometry, info, zones), failure)) {
                    failed = "cannot write " + path + ": " + platform::writeFailureText(failure);
                }
                if (failed.empty()) {
                    std::fprintf(err, "export: %s\n", escapeControls(path).c_str());
                    if (build.incomplete)
                        alert(err, "export: " + path + " holds an incomplete build" +
                                       (format == ExportFormat::Wkt ? "" : " (marked \"complete\": false)"));
                } else {
                    alert(err, "export: " + failed);
                    result.written = false;
                }
            }
        }

        if (!o.preview.empty()) {
            std::string error;
            if (o.writePreview(previewScene(o, build, zones), o.preview, error)) {
                std::fprintf(err, "preview: %s\n", escapeControls(o.preview).c_str());
            } else {
                alert(err, "preview: " + error);
                result.written = false;
            }
        }
    }

    // The corridor: how far the outer zone's written vertices lie from the
    // track, beside the permitted deviation the window shows.
    char tail[160];
    std::optional<CorridorWidth> corridor;
    if (haveZones)
        corridor = measuredCorridor(o, build, zones);
    if (corridor)
        std::snprintf(tail, sizeof tail, "; %scorridor %.1f to %.1f m from the track, permitted deviation %d m",
                      build.incomplete ? "incomplete " : "", corridor->nearestMetres, corridor->farthestMetres,
                      deviation);
    else
        std::snprintf(tail, sizeof tail, "; corridor not measured (no outer zone), permitted deviation %d m",
                      deviation);
    result.summaryTail = tail;
    return result;
}
