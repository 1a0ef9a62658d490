#include "cli/CliOptions.h"

#include "platform/HandOverBlock.h"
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
    long long value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !range.contains(value)) {
        error = option + ": expected a whole number from " + std::to_string(range.lo) + " to " +
                std::to_string(range.hi) + (range.even ? " (odd values go to the next even one)" : "") + ", got '" +
                text + "'";
        return false;
    }
    out = range.taken(static_cast<int>(value));
    return true;
}

bool endsWithNoCase(const std::string& text, const std::string& tail)
{
    if (text.size() < tail.size())
        return false;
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

std::string usageText()
{
    const BuildParameters defaults;
    const CliOptions options;
    return "usage: kordava-polygon-cli [OPTIONS] INPUT.plt OUTPUT.plt\n"
           "       kordava-polygon-cli [OPTIONS] --received BLOCK.bin --device N OUTPUT.plt\n"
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
           "  -h, --help          show this help\n"
           "  --version           show the version\n"
           "\n"
           "Status lines go to standard error. Exit status: 0 built, 1 the build failed,\n"
           "2 usage error, 3 incomplete: a zone was cut short (step limit or table error)\n"
           "and what was written is not the whole zone.\n";
}

} // namespace

const char* cliUsage()
{
    static const std::string usage = usageText();
    return usage.c_str();
}

CliParse parseCliOptions(const std::vector<std::string>& args)
{
    CliParse result;
    CliOptions& o = result.options;
    std::vector<std::string> positional;
    bool minResolutionGiven = false;
    auto fail = [&](std::string message) {
        result.action = CliParse::Action::UsageError;
        result.error = std::move(message);
        return result;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string text;
        std::string error;
        struct Ranged {
            const char* name;
            ParameterRange range;
            int* target;
        };
        const Ranged ranged[] = {
            {"--resolution", ResolutionRange, &o.resolution},
            {"--min-resolution", ResolutionRange, &o.minResolution},
            {"--band-width", BandWidthRange, &o.bandWidth},
            {"--outer-filter", FilterStrengthRange, &o.outerStrength},
            {"--inner-filter", FilterStrengthRange, &o.innerStrength},
            {"--part", {1, INT_MAX, false}, &o.part},
        };
        if (arg == "--resolution" && i + 1 < args.size() && args[i + 1] == "auto") {
            o.autoResolution = true;
            ++i;
            continue;
        }
        bool handled = false;
        for (const Ranged& r : ranged) {
            if (arg == r.name) {
                if (!value(text))
                    return fail(std::string(r.name) + ": missing value");
                if (!parseRanged(r.name, text, r.range, *r.target, error))
                    return fail(error);
                if (r.target == &o.minResolution)
                    minResolutionGiven = true;
                else if (r.target == &o.resolution)
                    o.autoResolution = false;
                handled = true;
            }
        }
        if (handled)
            continue;
        if (arg == "-h" || arg == "--help") {
            result.action = CliParse::Action::Help;
            return result;
        } else if (arg == "--version") {
            result.action = CliParse::Action::Version;
            return result;
        } else if (arg == "--no-outer-filter") {
            o.filterOuter = false;
        } else if (arg == "--no-inner-filter") {
            o.filterInner = false;
        } else if (arg == "--no-outer") {
            o.buildOuter = false;
        } else if (arg == "--no-inner") {
            o.buildInner = false;
        } else if (arg == "--close") {
            o.closeTrack = true;
        } else if (arg == "--no-curvature") {
            o.earthCurvature = false;
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--allow-incomplete") {
            o.allowIncomplete = true;
        } else if (arg == "--received") {
            if (!value(o.receivedBlock) || o.receivedBlock.empty())
                return fail("--received: missing file name");
        } else if (arg == "--device") {
            if (!value(text))
                return fail("--device: missing value");
            long long device = 0;
            auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), device);
            if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || device < -2147483648LL ||
                device > 4294967295LL)
                return fail("--device: expected a 32-bit device number, got '" + text + "'");
            o.device = device;
        } else if (arg == "--export") {
            if (!value(text) || text.empty())
                return fail("--export: missing file name");
            const auto format = exportFormatFor(text);
            if (!format)
                return fail("--export: unknown format of '" + text +
                            "'; the name must end in .geojson, .kml, .wkt, .gpkg, .shp or .fgb");
            if (writtenByOgr(*format) && !ogrBuilt())
                return fail("--export: '" + text +
                            "' needs GDAL, which this build is without; .geojson, .kml and .wkt are written");
            o.exports.push_back(text);
        } else if (arg == "--max-vertices") {
            int limit = 0;
            if (!value(text))
                return fail("--max-vertices: missing value");
            if (!parseRanged("--max-vertices", text, {1, INT_MAX, false}, limit, error))
                return fail(error);
            o.maxVertices = limit;
        } else if (arg == "--preview") {
            if (!value(o.preview) || o.preview.empty())
                return fail("--preview: missing file name");
            if (!endsWithNoCase(o.preview, ".png"))
                return fail("--preview: the picture is written as PNG; the name must end in .png, got '" +
                            o.preview + "'");
            if (!previewBuilt())
                return fail("--preview: the picture needs Qt, which this build is without");
        } else if (arg == "--") {
            positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option '" + arg + "'");
        } else {
            positional.push_back(arg);
        }
    }

    if (!o.receivedBlock.empty()) {
        if (!o.device)
            return fail("--received needs --device N");
        if (positional.size() != 1)
            return fail("--received takes exactly one file name: OUTPUT.plt");
        o.output = positional[0];
    } else {
        if (o.device)
            return fail("--device goes with --received");
        if (positional.size() != 2)
            return fail("expected INPUT.plt and OUTPUT.plt");
        o.input = positional[0];
        o.output = positional[1];
        if (!ogrBuilt() && readsWithOgr(o.input))
            return fail("'" + o.input +
                        "' is a GIS track, which needs GDAL; this build is without it and reads PLT tracks and "
                        "hand-over blocks (--received)");
    }
    if (minResolutionGiven && !o.autoResolution)
        return fail("--min-resolution goes with --resolution auto");
    if (o.maxVertices && o.exports.empty())
        return fail("--max-vertices goes with --export");
    // Nothing may be written over the track, the block or another output,
    // whatever the names (results/AfterBuild.h): checked before anything is
    // opened.
    if (const std::optional<FileClash> clash = fileClash(afterBuildRequest(o)))
        return fail(clashText(*clash));
    return result;
}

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
    request.writePreview = [](const PreviewScene& scene, const std::string& path, std::string& error) {
        return writePreviewWithModule(previewModuleBesideExecutable(), scene, path, error);
    };
    return request;
}
