#pragma once
// What the command line does with a finished build besides the PLT file: the
// exports, the preview and the measured corridor. All of it works from the
// written file and the job's drawn track, after the job has ended.
#include "builder/Types.h"
#include "cli/CliOptions.h"
#include "cli/Corridor.h"
#include "cli/Preview.h"
#include "cli/WrittenZones.h"
#include "cli/ZoneExport.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct FinishedBuild {
    bool succeeded = false;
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
ExportInfo exportInfo(const CliOptions& options);
// The preview's scene of the written zones and the drawn track.
PreviewScene previewScene(const CliOptions& options, const FinishedBuild& build, const WrittenZones& zones);
// The corridor of the written outer zone; none without one.
std::optional<CorridorWidth> measuredCorridor(const CliOptions& options, const FinishedBuild& build,
                                              const WrittenZones& zones);

struct AfterBuildResult {
    std::string summaryTail; // appended to the summary line: the corridor
    bool written = true;     // every export and the preview that were asked for
};

// Writes what the options ask for and prints an `alert:` line for each
// problem and an `export:` or `preview:` line for each file written.
AfterBuildResult afterBuild(const CliOptions& options, const FinishedBuild& build, std::FILE* err);
