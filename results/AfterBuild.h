#pragma once
// What a front does with a finished build besides the PLT file: the exports,
// the preview and the measured corridor. All of it works from the written
// file and the job's drawn track, after the job has ended.
#include "builder/BuildParameters.h"
#include "builder/Types.h"
#include "results/Corridor.h"
#include "results/WrittenZones.h"
#include "results/ZoneExport.h"
#include "values/PreviewScene.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What the front asks for: the parameters and files the build ran with (the
// exports and the preview state them), and what to write besides the PLT.
struct AfterBuildRequest {
    BuildParameters parameters;
    std::string input;         // the track file; empty for a handed-over block
    std::string receivedBlock; // the hand-over block's file, when one was built
    std::string output;        // the PLT file the build wrote
    std::vector<std::string> exports; // .geojson, .kml or .wkt
    std::optional<int> maxVertices;   // alert when an export has more
    bool allowIncomplete = false;     // write WKT of an incomplete build too
    std::string preview;              // .png; empty for none
    // Draws the scene into `path` with the preview code the front has at
    // hand; called only when a preview is asked for.
    std::function<bool(const PreviewScene& scene, const std::string& path, std::string& error)> writePreview;
};

// A file the request would write over one it reads (the track, the block)
// or over another that it writes. Files are told apart by what they are, not
// by their names (platform::sameFile), and an export or a shapefile track
// counts with every file of its set (datasetFiles).
struct FileClash {
    enum class Role { InputTrack, Block, Output, Export, Preview };
    struct File {
        std::string path;
        Role role = Role::Output;
        std::string of; // the data set the file belongs to, when that is another name
    };
    File written;
    File other;
    bool otherIsRead = false; // the track or the block
};
std::optional<FileClash> fileClash(const AfterBuildRequest& request);
// "'t.prj' (with the export 't.shp') would overwrite the input track 't.prj'",
// "'a.dbf' would overwrite 'a.dbf' of the input track 'a.shp'".
std::string clashText(const FileClash& clash);

struct FinishedBuild {
    bool succeeded = false;
    bool incomplete = false; // zones were written, but cut short
    bool wroteFile = false; // the output file exists (it may hold only a header)
    std::int64_t pointLines = 0;
    std::int64_t outerPointLines = 0;
    int innerZones = 0;
    std::span<const TrackPoint> track; // the drawn points, in drawing order
    PlaneFrame frame;            // the build's bounds and longitude factor
};

class Potok;
// What a job that has ended leaves for the steps after it; the track is a
// view of the job's own points.
FinishedBuild finishedBuild(const Potok& job);

// What the exports say about the build besides the rings.
ExportInfo exportInfo(const AfterBuildRequest& request, const FinishedBuild& build);
// The preview's scene of the written zones and the drawn track.
PreviewScene previewScene(const AfterBuildRequest& request, const FinishedBuild& build, const WrittenZones& zones);
// The corridor of the written outer zone; none without one.
std::optional<CorridorWidth> measuredCorridor(const AfterBuildRequest& request, const FinishedBuild& build,
                                              const WrittenZones& zones);

struct AfterBuildResult {
    std::string summaryTail; // appended to the summary line: the corridor
    bool written = true;     // every export and the preview that were asked for
};

// Writes what the options ask for and prints an `alert:` line for each
// problem and an `export:` or `preview:` line for each file written.
AfterBuildResult afterBuild(const AfterBuildRequest& request, const FinishedBuild& build, std::FILE* err);
