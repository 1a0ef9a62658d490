#pragma once
// A build's figures, those of its summary line, as one JSON object on one
// line of standard output (--json): a program reading many builds (a batch,
// a fleet's jobs) takes them without parsing the log's words.
#include "results/AfterBuild.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BuildAlert {
    // "build" for the build's own alerts (the log's `alert:` lines, in the
    // window's Russian), "crash" for an error the build did not handle,
    // "refused" for a hand-over block not taken; the step after the build
    // names its own kinds: "export_failed", "too_many_vertices", ...
    std::string kind;
    std::string text; // the alert line's text, without "alert: "
};

struct BuildFigures {
    std::optional<int> track; // its number in a batch, from 1, in the list's order
    std::string input;        // the track file, or the hand-over block's file
    std::string output;
    std::string status = "failed"; // "built", "incomplete" or "failed", as the summary's first word
    int exitStatus = 1;
    // How the build ended, in a word of its own: "completed",
    // "input_not_opened", "raster_too_large", ...; "not_built" when no
    // build ran (a hand-over block refused).
    std::string outcome = "not_built";
    bool fileWritten = false; // the output file holds what this build wrote
    std::int64_t points = 0;  // of the track built
    std::int64_t outerPointLines = 0;
    int innerZones = 0;
    std::int64_t pointLines = 0;
    int resolution = 0; // the one built at (the chosen one with --resolution auto)
    int bandWidth = 0;
    // Nearest and farthest the outer zone comes to the track, in metres;
    // none when no outer zone was measured.
    std::optional<double> corridorMinMetres, corridorMaxMetres;
    int permittedDeviationMetres = 0;
    std::vector<BuildAlert> alerts; // in the order the log prints them
    double seconds = 0;             // wall-clock time of the whole run of this track
};

// The object and its line end. Keys in snake case; the corridor's two are
// null when it was not measured; metres to 0.1 as the summary gives them.
std::string buildJson(const BuildFigures& figures);

class Potok;
// The build's outcome as `outcome` names it.
const char* outcomeWord(const Potok& job);

// The kind of an alert of the step after the build, as --json names it.
const char* afterBuildAlertKind(AfterBuildAlert::Kind kind);
