/*
 * Turns the command line into a CliParse: what to do, the options set, or one error message.
 * parseCliOptions walks the arguments left to right, looks each up in the Options table and hands
 * its operand to that row's take function, which checks it and stores it through the shared
 * Parsing. Names that are no option are gathered apart, and settle gives them their meaning once
 * the loop is done, since which names are wanted depends on the options. The first message written
 * to `error` ends the work. afterBuildRequest then restates the options for the step after the
 * build, and settle itself uses it to look for clashing file names.
 */
#include "cli/CliOptions.h"

#include "platform/HandOverBlock.h"
#include "platform/Paths.h"
#include "preview/PreviewModule.h"
#include "results/AfterBuild.h"
#include "formats/OgrFormats.h"
#include "results/ZoneExport.h"

#include <cctype>
#include <charconv>
#include <climits>

namespace {

// Parses a whole decimal integer in `range`, as the build takes it.
bool parseRanged(const std::string& option, const std::string& text, ParameterRange range, int& out,
                 std::string& error)
{
    // Parsed wider than the int it ends in, so a number too big for an int can still be compared
    // with the range before it is narrowed.
    long long value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // from_chars skips no blanks and takes no leading '+', and `ptr != end` refuses anything left
    // over: "30" passes, while " 30", "+30" and "30x" do not. On a refusal `out` keeps what it
    // held.
    if (text.empty() || ec != std::errc() || ptr != end || !range.contains(value)) {
        error = option + ": expected a whole number from " + std::to_string(range.lo) + " to " +
                std::to_string(range.hi) + (range.even ? " (odd values go to the next even one)" : "") + ", got '" +
                text + "'";
        return false;
    }
    // The cast comes after the range check, so nothing is cut off. In an even range the number
    // stored may differ from the one typed, as the message above tells the user.
    out = range.taken(static_cast<int>(value));
    return true;
}

// Just `text` is lowered, so `tail` must be given in lower case: with ".PNG" as the tail no letter
// would ever match.
bool endsWithNoCase(const std::string& text, const std::string& tail)
{
    if (text.size() < tail.size())
        return false;
    // Compares the last tail.size() characters: for "map.PNG" and ".png" it starts at index 7 - 4
    // = 3. The cast to unsigned char is needed because std::tolower is undefined for a negative
    // char, which the bytes of a non-ASCII name can be.
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

} // namespace

namespace {

// "10..1000, even (default 30)": a range and a default as the help shows them.
std::string rangeText(ParameterRange range, int value)
{
    return std::to_string(range.lo) + ".." + std::to_string(range.hi) + (range.even ? ", even" : "") + " (default " +
           std::to_string(value) + ")";
}

// The ranges and the defaults joined in below come from the constants and from default-made
// objects, so they follow the code. The rest is typed by hand, the "(default 1)" of --confirm
// included, and must be changed along with CliOptions and the Options table. The batch options
// stand here but not in that table: runCli hands a batch run to runBatch before this parser is
// called.
std::string usageText()
{
    const BuildParameters defaults;
    const CliOptions options;
    return "usage: kordava-polygon-cli [OPTIONS] INPUT.plt OUTPUT.plt\n"
           "       kordava-polygon-cli [OPTIONS] --received BLOCK.bin --device N OUTPUT.plt\n"
           "       kordava-polygon-cli [OPTIONS] --batch LIST [--jobs N] [--out-dir DIR]\n"
           "       kordava-polygon-cli [OPTIONS] --out-dir DIR [--jobs N] INPUT...\n"
           "\n"
           "Builds the permitted zone (outline of the track drawn as a band) and the\n"
           "forbidden zones (holes of the band) and writes them to one PLT file.\n"
           "INPUT is an OziExplorer PLT track or, read through GDAL, a GPX, KML/KMZ,\n"
           "GeoJSON, CSV (latitude and longitude columns), GeoPackage, Shapefile or\n"
           "FlatGeobuf track.\n"
           "\n"
           "  --resolution N      micro-degrees per raster cell, " +
           rangeText(ResolutionRange, defaults.resolution) +
           "\n"
           "  --resolution auto   the finest resolution whose build fits and closes its\n"
           "                      outer zone\n"
           "  --min-resolution N  with --resolution auto: the finest one tried (default " +
           std::to_string(options.minResolution) +
           ")\n"
           "  --band-width N      band width in cells, " +
           rangeText(BandWidthRange, defaults.bandWidth) +
           "\n"
           "  --outer-filter N    outer zone point filter strength, " +
           rangeText(FilterStrengthRange, defaults.outerStrength) +
           "\n"
           "  --inner-filter N    inner zones point filter strength, " +
           rangeText(FilterStrengthRange, defaults.innerStrength) +
           "\n"
           "  --no-outer-filter   write every outline cell of the outer zone\n"
           "  --no-inner-filter   write every outline cell of the inner zones\n"
           "  --no-outer          do not write the outer zone\n"
           "  --no-inner          do not build the inner zones\n"
           "  --close             join the end of the track to its start\n"
           "  --no-curvature      do not correct longitudes for the Earth's curvature\n"
           "  --verbose           one status line per tracing step, no resolution hints\n"
           "  --part N            build part N of the track alone (its tracks, segments or\n"
           "                      lines are numbered in file order from 1)\n"
           "  --received FILE     build from a hand-over block of " +
           std::to_string(platform::HandOverRecordSize) +
           "-byte records\n"
           "  --device N          device number of the hand-over block\n"
           "  --export FILE       also write the zones to FILE as .geojson, .kml or .wkt,\n"
           "                      or through GDAL as .gpkg, .shp or .fgb (repeatable)\n"
           "  --max-vertices N    alert when an export has more than N vertices\n"
           "  --allow-incomplete  write .wkt exports of an incomplete build too\n"
           "  --preview FILE.png  draw a picture of the track and its zones\n"
           "  --check TRIP        replay a recorded trip (any track the build reads) against\n"
           "                      the zones written, and count its fixes outside the\n"
           "                      permitted zone or inside a forbidden one (repeatable)\n"
           "  --zones FILE.plt    check the trips against this zone file instead of\n"
           "                      building (its first segment is the permitted zone)\n"
           "  --confirm N         an alarm is a run of N violating fixes (default 1)\n"
           "  --json              one JSON object per track built on standard output (with\n"
           "                      --check, one per trip)\n"
           "  --tune              with --check: build every band width at the resolution\n"
           "                      and write the narrowest at which no trip alarms\n"
           "  --batch LIST        build every track of LIST (- for standard input), one a\n"
           "                      line: INPUT OUTPUT and that track's own options; the\n"
           "                      command line's options hold for every track\n"
           "  --out-dir DIR       build each INPUT (or each line's INPUT, the line then\n"
           "                      naming no OUTPUT) into DIR/POLYGON_NAME.plt\n"
           "  --jobs N            builds at once in a batch (default: the processors)\n"
           "  -h, --help          show this help\n"
           "  --version           show the version\n"
           "\n"
           "Status lines go to standard error. Exit status: 0 built, 1 the build failed,\n"
           "2 usage error, 3 incomplete: a zone was cut short (step limit or table error)\n"
           "and what was written is not the whole zone, 4 a trip alarmed. A batch exits\n"
           "with its worst track's status (1 over 3 over 0), 130 when interrupted.\n";
}

} // namespace

const char* cliUsage()
{
    // Static, so that the pointer returned stays good for the rest of the run; the text is put
    // together once, at the first call.
    static const std::string usage = usageText();
    return usage.c_str();
}

namespace {

// What follows an option's name on the command line.
enum class Operand {
    // The kind decides just whether an argument is consumed and what counts as missing. What the
    // operand may say is up to the take function, which is how --resolution can be a Number and
    // still accept "auto".
    None,
    Number,   // missing: "missing value"; an empty one is a number badly written
    FileName, // missing or empty: "missing file name"
};

// A parse under way: the options set so far, and what the checks after the
// last argument need to know of how they were set.
struct Parsing {
    // A reference to the caller's result: take functions write straight into what parseCliOptions
    // returns. The two flags beside it are needed because a value equal to the default, such as
    // --confirm 1, can't be told from an option not given.
    CliParse& result;
    bool minResolutionGiven = false;
    bool confirmGiven = false;
    CliOptions& options() { return result.options; }
};

// What an option does with its operand (empty for Operand::None); false,
// with the message in `error`, when it refuses it.
using Take = bool (*)(Parsing& p, const char* name, const std::string& operand, std::string& error);

// One row of the table below. `take` is a plain function pointer, so a row can name a function or
// a template instance but not a lambda that captures.
struct OptionRule {
    const char* name;
    Operand operand;
    Take take;
};

// For counts with no upper bound of their own (--part, --max-vertices, --confirm): zero and
// negative numbers are refused, and the top is what an int holds.
inline constexpr ParameterRange CountRange{1, INT_MAX, false};

// One function per option, made at compile time from the member it sets. `auto` lets Field point
// to a member inherited from BuildParameters as well as to one of CliOptions itself. Given twice,
// the option keeps the later number.
template <auto Field, ParameterRange Range>
bool takeNumber(Parsing& p, const char* name, const std::string& text, std::string& error)
{
    return parseRanged(name, text, Range, p.options().*Field, error);
}

// Value is what the option's presence sets, hence false for the --no-... options, whose members
// are on by default. Repeating one changes nothing.
template <auto Field, bool Value>
bool takeSwitch(Parsing& p, const char*, const std::string&, std::string&)
{
    p.options().*Field = Value;
    return true;
}

// Any action but Run makes parseCliOptions return at once, so what follows on the command line is
// not looked at.
template <CliParse::Action Action>
bool takeAction(Parsing& p, const char*, const std::string&, std::string&)
{
    p.result.action = Action;
    return true;
}

// A number, or "auto"; the later of the two wins.
bool takeResolution(Parsing& p, const char* name, const std::string& text, std::string& error)
{
    CliOptions& o = p.options();
    // Assigned on both paths, so a number given after "auto" switches the search off again. With
    // "auto" the `||` below skips the parse, and `resolution` keeps its earlier value.
    o.autoResolution = text == "auto";
    return o.autoResolution || parseRanged(name, text, ResolutionRange, o.resolution, error);
}

// Notes that the option was given, whatever its value, so that settle can refuse it without
// --resolution auto.
bool takeMinResolution(Parsing& p, const char* name, const std::string& text, std::string& error)
{
    p.minResolutionGiven = true;
    return parseRanged(name, text, ResolutionRange, p.options().minResolution, error);
}

// The hand-over's device numbers are 32 bits, written signed or unsigned.
bool takeDevice(Parsing& p, const char*, const std::string& text, std::string& error)
{
    // Wide enough for both spellings of a 32-bit number, from -2147483648 to 4294967295. The value
    // is kept as typed; runTrack folds it to 32 bits when it prints the input line, where -1 and
    // 4294967295 come out as the same device.
    long long device = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, device);
    if (text.empty() || ec != std::errc() || ptr != end || device < -2147483648LL || device > 4294967295LL) {
        error = "--device: expected a 32-bit device number, got '" + text + "'";
        return false;
    }
    p.options().device = device;
    return true;
}

// An empty receivedBlock stands for "not given" in settle and runTrack. That holds because a
// FileName operand is refused when empty, before this is called; the zone file relies on the same
// rule.
bool takeReceived(Parsing& p, const char*, const std::string& path, std::string&)
{
    p.options().receivedBlock = path;
    return true;
}

// The format is told by the name's ending; one written through GDAL is
// refused at once by a build without it, before any build is run.
bool takeExport(Parsing& p, const char*, const std::string& path, std::string& error)
{
    const auto format = exportFormatFor(path);
    if (!format) {
        error = "--export: unknown format of '" + path +
                "'; the name must end in .geojson, .kml, .wkt, .gpkg, .shp or .fgb";
        return false;
    }
    // `format` is known to hold a value here, the unknown ending having been refused above.
    if (writtenByOgr(*format) && !ogrBuilt()) {
        error = "--export: '" + path + "' needs GDAL, which this build is without; .geojson, .kml and .wkt are written";
        return false;
    }
    p.options().exports.push_back(path);
    return true;
}

bool takeMaxVertices(Parsing& p, const char* name, const std::string& text, std::string& error)
{
    // Parsed into a local because maxVertices is an optional, which takeNumber can't fill: it
    // stays unset, meaning no limit, unless a good number was given.
    int limit = 0;
    if (!parseRanged(name, text, CountRange, limit, error))
        return false;
    p.options().maxVertices = limit;
    return true;
}

bool takePreview(Parsing& p, const char*, const std::string& path, std::string& error)
{
    p.options().preview = path;
    // The ending is matched in any case, so "map.PNG" passes. It is checked ahead of Qt, so a
    // badly named file is reported as such in either kind of build.
    if (!endsWithNoCase(path, ".png")) {
        error = "--preview: the picture is written as PNG; the name must end in .png, got '" + path + "'";
        return false;
    }
    if (!previewBuilt()) {
        error = "--preview: the picture needs Qt, which this build is without";
        return false;
    }
    return true;
}

// Each --check adds a trip, in command-line order; the trips are checked and listed by their place
// in this vector.
bool takeTrip(Parsing& p, const char*, const std::string& path, std::string&)
{
    p.options().trips.push_back(path);
    return true;
}

// The flag lets settle refuse --confirm without a trip even when the number is the default 1.
bool takeConfirm(Parsing& p, const char* name, const std::string& text, std::string& error)
{
    p.confirmGiven = true;
    return parseRanged(name, text, CountRange, p.options().confirm, error);
}

bool takeZones(Parsing& p, const char*, const std::string& path, std::string&)
{
    p.options().zonesFile = path;
    return true;
}

// Every option, in the order of the help. Each is taken as it comes, left to
// right: the first refused one is the error, and help or version ends the
// parse where it stands.
constexpr OptionRule Options[] = {
    {"--resolution", Operand::Number, takeResolution},
    {"--min-resolution", Operand::Number, takeMinResolution},
    {"--band-width", Operand::Number, takeNumber<&CliOptions::bandWidth, BandWidthRange>},
    {"--outer-filter", Operand::Number, takeNumber<&CliOptions::outerStrength, FilterStrengthRange>},
    {"--inner-filter", Operand::Number, takeNumber<&CliOptions::innerStrength, FilterStrengthRange>},
    {"--no-outer-filter", Operand::None, takeSwitch<&CliOptions::filterOuter, false>},
    {"--no-inner-filter", Operand::None, takeSwitch<&CliOptions::filterInner, false>},
    {"--no-outer", Operand::None, takeSwitch<&CliOptions::buildOuter, false>},
    {"--no-inner", Operand::None, takeSwitch<&CliOptions::buildInner, false>},
    {"--close", Operand::None, takeSwitch<&CliOptions::closeTrack, true>},
    {"--no-curvature", Operand::None, takeSwitch<&CliOptions::earthCurvature, false>},
    {"--verbose", Operand::None, takeSwitch<&CliOptions::verbose, true>},
    {"--part", Operand::Number, takeNumber<&CliOptions::part, CountRange>},
    {"--received", Operand::FileName, takeReceived},
    {"--device", Operand::Number, takeDevice},
    {"--export", Operand::FileName, takeExport},
    {"--max-vertices", Operand::Number, takeMaxVertices},
    {"--allow-incomplete", Operand::None, takeSwitch<&CliOptions::allowIncomplete, true>},
    {"--preview", Operand::FileName, takePreview},
    {"--check", Operand::FileName, takeTrip},
    {"--zones", Operand::FileName, takeZones},
    {"--confirm", Operand::Number, takeConfirm},
    {"--json", Operand::None, takeSwitch<&CliOptions::json, true>},
    {"--tune", Operand::None, takeSwitch<&CliOptions::tune, true>},
    {"-h", Operand::None, takeAction<CliParse::Action::Help>},
    {"--help", Operand::None, takeAction<CliParse::Action::Help>},
    {"--version", Operand::None, takeAction<CliParse::Action::Version>},
};

// Matches whole names, case included: neither a shortened name nor "--resolution=30" is found. The
// pointer leads into the constant table and stays good; null means the argument is no option of
// this parser.
const OptionRule* optionNamed(const std::string& arg)
{
    for (const OptionRule& rule : Options)
        if (arg == rule.name)
            return &rule;
    return nullptr;
}

} // namespace

int cliOperands(const std::string& arg)
{
    const OptionRule* rule = optionNamed(arg);
    // For example 1 for "--resolution", 0 for "--json" and -1 for "INPUT.plt". A caller can step
    // over an option and its operand by this without parsing either.
    return !rule ? -1 : rule->operand == Operand::None ? 0 : 1;
}

namespace {

// What the options and the file names mean together, once all are read.
bool settle(Parsing& p, const std::vector<std::string>& positional, std::string& error)
{
    CliOptions& o = p.options();
    // Entered when anything about trips was given. Without a trip the message names one option,
    // --zones ahead of --tune ahead of --confirm; with trips, the clashes are looked for.
    if (!o.trips.empty() || !o.zonesFile.empty() || p.confirmGiven || o.tune) {
        if (o.trips.empty())
            error = !o.zonesFile.empty() ? "--zones needs at least one --check TRIP"
                    : o.tune             ? "--tune goes with --check"
                                         : "--confirm goes with --check";
        else if (!o.zonesFile.empty() && (!positional.empty() || !o.receivedBlock.empty()))
            error = "--zones checks an existing zone file: no INPUT or OUTPUT, no --received";
        else if (o.tune && !o.zonesFile.empty())
            error = "--tune builds the zones; it does not go with --zones";
        else if (o.tune && o.autoResolution)
            error = "--tune tries band widths at one resolution; give it with --resolution N";
        // A zone file checked on its own ends here, successfully: it has no INPUT or OUTPUT, and
        // the checks below would refuse it for that. A build with trips goes on, as it needs its
        // file names like any other.
        if (!error.empty() || !o.zonesFile.empty())
            return error.empty();
    }
    if (!o.receivedBlock.empty()) {
        // The block takes the place of INPUT, so the one name left is the output and `input` stays
        // empty.
        if (!o.device)
            error = "--received needs --device N";
        else if (positional.size() != 1)
            error = "--received takes exactly one file name: OUTPUT.plt";
        else
            o.output = positional[0];
    } else {
        if (o.device)
            error = "--device goes with --received";
        else if (positional.size() != 2)
            error = "expected INPUT.plt and OUTPUT.plt";
        else {
            o.input = positional[0];
            o.output = positional[1];
            if (!ogrBuilt() && readsWithOgr(o.input))
                error = "'" + o.input +
                        "' is a GIS track, which needs GDAL; this build is without it and reads PLT tracks and "
                        "hand-over blocks (--received)";
        }
    }
    // Must come before the clash check, which needs the input and output names filled in above.
    if (!error.empty())
        return false;
    if (p.minResolutionGiven && !o.autoResolution)
        error = "--min-resolution goes with --resolution auto";
    else if (o.maxVertices && o.exports.empty())
        error = "--max-vertices goes with --export";
    // Nothing may be written over the track, the block or another output,
    // whatever the names (results/AfterBuild.h): checked before anything is
    // opened.
    else if (const std::optional<FileClash> clash = fileClash(afterBuildRequest(o)))
        error = clashText(*clash);
    // A trip is read after the build has written its zones.
    for (const std::string& trip : o.trips)
        if (error.empty() && platform::sameFile(trip, o.output))
            error = "'" + o.output + "' would overwrite the trip '" + trip + "'";
    // The trip loop above tests `error` first, so a clash already found keeps its message and the
    // first trip that clashes is the one named.
    return error.empty();
}

} // namespace

// `args` starts with the first real argument, not the program's name. The options of the result
// mean something just when the action is Run: on an error they hold whatever was set before it.
CliParse parseCliOptions(const std::vector<std::string>& args)
{
    CliParse result;
    Parsing parsing{result};
    std::vector<std::string> positional;
    std::string error;
    for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
        const std::string& arg = args[i];
        // After "--" everything is a file name, even one beginning with '-'. For `--json -- -a.plt
        // b.plt` i is 1 here, and the two names from index 2 on are taken. A "--" standing as an
        // option's operand does not get here.
        if (arg == "--") {
            positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        const OptionRule* rule = optionNamed(arg);
        if (!rule) {
            // A lone "-" and an empty argument count as file names, not as unknown options; settle
            // then judges their number.
            if (arg.size() > 1 && arg[0] == '-')
                error = "unknown option '" + arg + "'";
            else
                positional.push_back(arg);
            continue;
        }
        std::string operand;
        if (rule->operand != Operand::None) {
            // An empty Number is let through on purpose: parseRanged or takeDevice refuses it with
            // the range expected and "got ''", which says more than a missing value.
            if (i + 1 >= args.size() || (rule->operand == Operand::FileName && args[i + 1].empty())) {
                error = std::string(rule->name) +
                        (rule->operand == Operand::FileName ? ": missing file name" : ": missing value");
                break;
            }
            // The next argument is the operand whatever it looks like, so `--device -5` works, and
            // `--check --json` takes "--json" for a trip's name. Moving `i` keeps the loop from
            // reading it again.
            operand = args[++i];
        }
        // A refusal has filled `error`, which ends the loop by its condition. Help and version
        // leave before settle, so they need no file names: `--help --bad` shows the help, while
        // `--bad --help` is a usage error.
        if (rule->take(parsing, rule->name, operand, error) && result.action != CliParse::Action::Run)
            return result;
    }
    // The returned bool can be dropped, as settle returns false exactly when it has left a message
    // in `error`.
    if (error.empty())
        settle(parsing, positional, error);
    if (!error.empty()) {
        result.action = CliParse::Action::UsageError;
        result.error = std::move(error);
    }
    return result;
}

// Called twice in a run: by settle, on the options as typed, to compare file names before anything
// is opened, and by runTrack, on a copy holding the resolution and band width settled on. So it
// must do no work of its own; the preview is drawn when writePreview is called, not here.
AfterBuildRequest afterBuildRequest(const CliOptions& o)
{
    AfterBuildRequest request;
    request.parameters = o;
    request.input = o.input;
    request.receivedBlock = o.receivedBlock;
    request.output = o.output;
    request.exports = o.exports;
    request.maxVertices = o.maxVertices;
    request.allowIncomplete = o.allowIncomplete;
    request.preview = o.preview;
    // The module answers in the words of the log.
    request.writePreview = [](const PreviewScene& scene, const std::string& path, platform::WriteFailure& failure) {
        // The module reports in plain text. The words are put into `failure` below because that is
        // what the after-build step passes on, and alertText makes the `alert: preview:` line from
        // it.
        std::string error;
        if (writePreviewWithModule(previewModuleBesideExecutable(), scene, path, error))
            return true;
        failure = {platform::WriteFailure::Cause::Library, {}, 0, error};
        return false;
    };
    return request;
}
