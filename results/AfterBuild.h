#pragma once
// What the command line does with a finished build besides the PLT file: the
// exports, the preview and the measured corridor. All of it works from the
// written file and the job's drawn track, after the job has ended.
#include "builder/Types.h"
#include "cli/CliOptions.h"
#include "results/WrittenZones.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

struct FinishedBuild {
    bool succeeded = false;
    bool wroteFile = false; // the output file exists (it may hold only a header)
    std::int64_t pointLines = 0;
    std::int64_t outerPointLines = 0;
    std::span<const TrackPoint> track; // the drawn points, in drawing order
    PlaneFrame frame;            // the build's bounds and longitude factor
};

struct AfterBuildResult {
    std::string summaryTail; // appended to the summary line: the corridor
    bool written = true;     // every export and the preview that were asked for
};

// Writes what the options ask for and prints an `alert:` line for each
// problem and an `export:` or `preview:` line for each file written.
AfterBuildResult afterBuild(const CliOptions& options, const FinishedBuild& build, std::FILE* err);
