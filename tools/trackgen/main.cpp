// kordava-trackgen: writes one generated vehicle track as a PLT file.
#include "tools/trackgen/TrackGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Turns the command line into TrackOptions, generates the track and writes it to the one output
// path. Arguments are read once from left to right, so a repeated option keeps its last value and
// the first bad argument ends the run before anything is generated. The exit status is 0 on
// success or help, 1 when the file cannot be written and 2 for a bad command line.
const char* const Usage = "usage: kordava-trackgen [--kind KIND] [--points N] [--span DEGREES] [--lat DEGREES]\n"
                          "                        [--lon DEGREES] [--seed N] [--name TEXT] OUTPUT.plt\n"
                          "  KIND: road, loop, out-and-back, parking, city-grid, mixed (default mixed)\n"
                          "  defaults: 1000 points, span 0.05, lat 55.75, lon 37.62, seed 1, name Generated track\n";

int usage(const std::string& error)
{
    std::fprintf(stderr, "kordava-trackgen: %s\n\n%s", error.c_str(), Usage);
    return 2;
}

// strtod stops at the first character it cannot use, so the text passes only if that is the
// terminator: "12" does, "12x" does not. Empty text also stops there, hence its own test.
bool number(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
}

} // namespace

int main(int argc, char** argv)
{
    trackgen::TrackOptions options;
    std::string name = "Generated track";
    std::string output;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (a.rfind("--", 0) != 0) {
            if (!output.empty())
                return usage("expected one OUTPUT.plt");
            output = a;
            continue;
        }
        if (i + 1 >= args.size())
            return usage(a + ": missing value");
        // Stepping past the value here keeps the -33.9 of "--lat -33.9" from being read as an
        // output path.
        const std::string& v = args[++i];
        double x = 0;
        if (a == "--kind") {
            const auto kind = trackgen::kindFromName(v);
            if (!kind)
                return usage("--kind: unknown kind '" + v + "'");
            options.kind = *kind;
        } else if (a == "--name") {
            name = v;
        } else if (!number(v, x)) {
            return usage(a + ": expected a number");
        } else if (a == "--points" && x >= 1 && x <= 1e7) {
            options.pointCount = static_cast<int>(x);
        } else if (a == "--span" && x > 0 && x <= 90) {
            options.spanDegrees = x;
        } else if (a == "--lat" && x >= -85 && x <= 85) {
            options.latitude = x;
        } else if (a == "--lon" && x >= -180 && x <= 180) {
            options.longitude = x;
        } else if (a == "--seed" && x >= 0) {
            options.seed = static_cast<std::uint64_t>(x);
        } else {
            // The ranges are part of the conditions above, so "--span 0" lands here like an
            // unknown option with a numeric value, and so does NaN, which fails every comparison.
            return usage(a + ": unknown option or value out of range");
        }
    }
    if (output.empty())
        return usage("expected OUTPUT.plt");
    if (!trackgen::writePlt(output, trackgen::generateTrack(options), name)) {
        std::fprintf(stderr, "kordava-trackgen: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
