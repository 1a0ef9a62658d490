/*
 * Turns a benchmark case into a track file, its points and the raster size it asks for, and makes
 * build jobs that read that file. prepare does the work once per case name and keeps the result;
 * makeJob takes its path and resolution from there. Generated tracks and build output share the
 * scratch folder.
 */
#include "bench/BenchTracks.h"

#include "builder/Raster.h"
#include "builder/RasterFrame.h"
#include "builder/TrackRead.h"
#include "tests/support/TempDir.h"
#include "tools/trackgen/TrackGenerator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#ifndef KORDAVA_SAMPLE_PLT
#error "KORDAVA_SAMPLE_PLT must name the example track"
#endif

namespace bench {

std::string Case::file() const { return isSample() ? KORDAVA_SAMPLE_PLT : ""; }

std::string Case::name() const
{
    // prepare uses this text as its cache key. %g keeps six significant digits, so spans must
    // differ within those to count as separate cases.
    char text[96];
    if (isSample())
        std::snprintf(text, sizeof text, "%s/res:%d", std::filesystem::path(file()).filename().c_str(), resolution);
    else
        std::snprintf(text, sizeof text, "pts:%d/span:%g/res:%d", points, spanDegrees, resolution);
    return text;
}

bool PreparedTrack::withinCellLimit() const
{
    // Each side is checked before the product: with both at most 2^31, cells() stays within 64
    // bits.
    return rasterWidth > 0 && rasterHeight > 0 && rasterWidth <= Raster::MaxCells && rasterHeight <= Raster::MaxCells &&
           cells() <= Raster::MaxCells;
}

const std::string& scratchFolder()
{
    static const testing_support::TempDir folder("kordava-bench");
    return folder.dir();
}

// Static because the Potok base is constructed before any ordinary member of InlineBuild would be.
platform::InlineMainThread InlineBuild::mainThread_;
QuietStatus InlineBuild::status_;

InlineBuild::InlineBuild() : Potok(mainThread_, status_) {}

std::unique_ptr<InlineBuild> makeJob(const PreparedTrack& track)
{
    auto job = std::make_unique<InlineBuild>();
    BuildParameters parameters;
    parameters.resolution = track.options.resolution;
    applyParameters(*job, parameters);
    job->inputName = track.pltPath;
    // Jobs share this one output name, so a later build replaces the file of an earlier one.
    job->outputName = scratchFolder() + "/POLYGON.plt";
    return job;
}

const PreparedTrack& prepare(const Case& c)
{
    // One entry per case; the resolutions of one track share its file.
    static std::map<std::string, PreparedTrack> tracks;
    const std::string key = c.name();
    if (auto found = tracks.find(key); found != tracks.end())
        return found->second;

    char fileName[64];
    // The resolution is left out of the name: 10000 points over 0.1 degree are track-10000-0.1.plt
    // at 10, 30 and 100 alike.
    std::snprintf(fileName, sizeof fileName, "/track-%d-%g.plt", c.points, c.spanDegrees);
    const std::string path = c.isSample() ? c.file() : scratchFolder() + fileName;
    if (!c.isSample() && !std::filesystem::exists(path)) {
        trackgen::TrackOptions options;
        options.pointCount = c.points;
        options.spanDegrees = c.spanDegrees;
        if (!trackgen::writePlt(path, trackgen::generateTrack(options), "Benchmark track"))
            throw std::runtime_error("cannot write " + path);
    }

    // Stored only at the very end, so an exception on the way leaves no half-filled entry in the
    // cache.
    PreparedTrack track;
    track.options = c;
    track.pltPath = path;

    // The build's own reader and bounds, so the references use its points.
    std::FILE* input = std::fopen(path.c_str(), "rb");
    if (!input)
        throw std::runtime_error("cannot open " + path);
    ReadTrack read = readPltTrack(input);
    std::fclose(input);
    if (read.points.empty())
        throw std::runtime_error("no points in " + path);
    // Must come before the points are moved out of `read` below.
    const TrackExtent extent = trackExtent(read.points, read.pointCount());
    track.points = std::move(read.points);
    track.firstIndex = extent.firstIndex;
    track.bounds = extent.bounds;
    track.meanLatitude = extent.meanLatitude;

    // The rasterizer's size rule, repeated here so that a case whose raster
    // cannot be held still reports the size it asked for.
    const long double angle = static_cast<long double>(track.meanLatitude) * 3.14 * (1.0L / 180.0L);
    track.longitudeFactor = std::cos(static_cast<double>(angle));
    // Widened to 64 bits before subtracting, so that the span cannot overflow.
    const auto spanX = static_cast<std::int64_t>(track.bounds.maxX) - track.bounds.minX;
    const auto spanY = static_cast<std::int64_t>(track.bounds.maxY) - track.bounds.minY;
    const auto scaledX =
        static_cast<std::int64_t>(static_cast<long double>(track.longitudeFactor) * static_cast<long double>(spanX));
    // Both divisions drop the remainder. At mean latitude 55 the factor is about 0.574, so a span
    // of 100,000 shrinks to 57,397 and at resolution 30 gives 1,913 columns, plus the band width.
    track.rasterWidth = scaledX / c.resolution + DefaultBandWidth;
    track.rasterHeight = spanY / c.resolution + DefaultBandWidth;
    // Map entries do not move when others are added, so references returned earlier stay valid.
    return tracks.emplace(key, std::move(track)).first->second;
}

} // namespace bench
