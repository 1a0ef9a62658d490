#pragma once
// Command-line options of the headless twin.
#include <optional>
#include <string>
#include <vector>

#include "builder/BuildParameters.h"

// The build's parameters, each defaulting as in the window, so the same file
// and the same defaults give the same bytes; and what the command line adds.
struct CliOptions : BuildParameters {
    // --resolution auto: the finest resolution from minResolution up whose
    // build fits and closes its outer zone (results/AutoResolution.h).
    bool autoResolution = false;
    int minResolution = ResolutionRange.lo;
    // Write WKT exports of a build whose zones were cut short (WKT has no
    // place to say so).
    bool allowIncomplete = false;
    std::string input;
    std::string output;
    // Hand-over block (records as the host sends them) in place of an input file.
    std::string receivedBlock;
    std::optional<long long> device;
    // Written after the PLT file: the zones in other formats, and a picture.
    std::vector<std::string> exports; // .geojson, .kml or .wkt
    std::optional<int> maxVertices;   // alert when an export has more
    std::string preview;              // .png
    // Trips replayed against the zones after the build, or against an
    // existing zone file (zonesFile) with no build at all.
    std::vector<std::string> trips;
    std::string zonesFile;
    int confirm = 1; // consecutive violating fixes an alarm needs
    bool json = false; // a JSON object a trip on standard output
    // Build every band width and keep the narrowest at which no trip alarms.
    bool tune = false;
};

struct CliParse {
    enum class Action { Run, Help, Version, UsageError } action = Action::Run;
    CliOptions options;
    std::string error; // for UsageError: what was wrong, naming the option
};

CliParse parseCliOptions(const std::vector<std::string>& args);
// How many arguments follow the option `arg` (0 or 1); -1 when it is none of
// the build's options.
int cliOperands(const std::string& arg);
const char* cliUsage();

// What the options ask of the after-build step; the preview is drawn by the
// module beside the executable.
struct AfterBuildRequest;
AfterBuildRequest afterBuildRequest(const CliOptions& options);
