#pragma once
// What a front does with a finished build besides the PLT file: the exports,
// the preview and the measured corridor. All of it works from the zones and
// the drawn track the build made (builder/Build.h), after it has ended; the
// written file is not read back, so that a file changed since, or an output
// that cannot be read (a device), gives the same exports.
#include "builder/BuildParameters.h"
#include "builder/Types.h"
#include "platform/WholeFile.h"
#include "results/Corridor.h"
#include "builder/Build.h"
#include "results/ZoneExport.h"
#include "values/PreviewScene.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <span>
#include <string>
#include <vector>

// What the front asks for: the parameters and files the build ran with (the
// exports and the preview state them), and what to write besides the PLT.
struct AfterBuildRequest {
    BuildParameters parameters;
    std::string input;         // the track file; empty for a handed-over block
    std::string receivedBlock; // the hand-over block's file, when one was built
    std::optional<std::int32_t> device; // a track handed over by a running host: its device, which names the source
    std::string output;        // the PLT file the build wrote
    std::vector<std::string> exports; // .geojson, .kml or .wkt
    std::optional<int> maxVertices;   // alert when an export has more
    bool allowIncomplete = false;     // write WKT of an incomplete build too
    std::string preview;              // .png; empty for none
    // Draws the scene into `path` with the preview code the front has at
    // hand; called only when a preview is asked for.
    std::function<bool(const PreviewScene& scene, const std::string& path, platform::WriteFailure& failure)>
        writePreview;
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
    WrittenZones zones;          // the zones, exactly as the point lines carry them
};

// What a build leaves for the steps after it; the track is a view of
// `built`'s own points. `wroteFile`: the output file holds this build
// (Potok::wroteOutput); the steps after a build describe that file.
FinishedBuild finishedBuild(const BuiltZones& built, bool wroteFile);

// What the exports say about the build besides the rings.
ExportInfo exportInfo(const AfterBuildRequest& request, const FinishedBuild& build);
// The preview's scene of the written zones and the drawn track.
PreviewScene previewScene(const AfterBuildRequest& request, const FinishedBuild& build, const WrittenZones& zones);
// The corridor of the written outer zone; none without one.
std::optional<CorridorWidth> measuredCorridor(const AfterBuildRequest& request, const FinishedBuild& build,
                                              const WrittenZones& zones);

// A file the step wrote.
struct WrittenFile {
    enum class Role { Export, Preview };
    Role role = Role::Export;
    std::string path;
};

// Something the step could not do, or that a file it wrote must be read with.
struct AfterBuildAlert {
    enum class Kind {
        NotCompleted,         // exports or a preview asked for, and the build did not complete
        LeftOut,              // a ring the exports leave out: `words`
        TooManyVertices,      // the exports have `vertices`, more than `maxVertices`
        IncompleteNotWritten, // the WKT export `path` of an incomplete build, not written
        IncompleteWritten,    // the export `path` holds an incomplete build; `marked` when it says so itself
        ExportFailed,         // the export `path` is not written: `failure`
        PreviewFailed,        // the preview `path` is not written: `failure`
    };
    Kind kind = Kind::NotCompleted;
    std::string path;
    std::string words;
    platform::WriteFailure failure;
    std::int64_t vertices = 0;
    int maxVertices = 0;
    bool marked = false;
};

// What the step did, in the order it did it, for each front to say in its
// own words.
struct AfterBuildReport {
    std::vector<std::variant<WrittenFile, AfterBuildAlert>> steps;
    bool written = true; // every export and the preview that were asked for
    // The corridor of the written outer zone (none without one), beside the
    // permitted deviation in whole metres.
    std::optional<CorridorWidth> corridor;
    bool incomplete = false; // the corridor is of an incomplete build
    int permittedDeviation = 0;

    std::vector<WrittenFile> files() const;
    std::vector<AfterBuildAlert> alerts() const;
};

// Writes what the request asks for and tells what it wrote and what failed.
AfterBuildReport afterBuild(const AfterBuildRequest& request, const FinishedBuild& build);
