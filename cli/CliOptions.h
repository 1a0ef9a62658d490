#pragma once
// Command-line options of the headless twin. Each defaults to the window's
// designer default, so the same file and the same defaults give the same bytes.
#include <optional>
#include <string>
#include <vector>

// A whole-number option's range; odd values of an even one go to the next
// even value, as the window's track bars do.
struct OptionRange {
    int lo, hi;
    bool even;
};
inline constexpr OptionRange ResolutionRange{10, 1000, true};

struct CliOptions {
    int resolution = 30;  // 10..1000, even
    // --resolution auto: the finest resolution from minResolution up whose
    // build fits and closes its outer zone (cli/AutoResolution.h).
    bool autoResolution = false;
    int minResolution = 10;
    // Write WKT exports of a build whose zones were cut short (WKT has no
    // place to say so).
    bool allowIncomplete = false;
    int bandWidth = 20;   // 4..42, even
    int outerFilter = 2;  // 1..10
    int innerFilter = 2;  // 1..10
    bool filterOuter = true;
    bool filterInner = true;
    bool buildOuter = true;
    bool buildInner = true;
    bool closeTrack = false;
    bool earthCurvature = true;
    bool verbose = false;
    std::string input;
    std::string output;
    // Hand-over block (records as the host sends them) in place of an input file.
    std::string receivedBlock;
    std::optional<long long> device;
    // Written after the PLT file: the zones in other formats, and a picture.
    std::vector<std::string> exports; // .geojson, .kml or .wkt
    std::optional<int> maxVertices;   // alert when an export has more
    std::string preview;              // .png
};

struct CliParse {
    enum class Action { Run, Help, Version, UsageError } action = Action::Run;
    CliOptions options;
    std::string error; // for UsageError: what was wrong, naming the option
};

CliParse parseCliOptions(const std::vector<std::string>& args);
const char* cliUsage();

// What the options ask of the after-build step; the preview is drawn by the
// module beside the executable.
struct AfterBuildRequest;
AfterBuildRequest afterBuildRequest(const CliOptions& options);
