// Builds that cut a zone short, and the resolution the command line picks by
// itself, run as a user runs them.
#include "results/AutoResolution.h"
#include "cli/CliOptions.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>

using namespace testing_support;
using cli_process::contains;

namespace {

// A road of about 340 km over 1.2 degrees: its outline takes more than the
// outer walk's 150000 steps at resolution 30 and under 100000 at 50.
std::string longRoad(const TempDir& dir)
{
    const std::string path = cli_process::generatedTrack(
        dir, "road.plt", {.kind = trackgen::TrackKind::Road, .pointCount = 3000, .spanDegrees = 1.2, .seed = 1},
        "Long road");
    EXPECT_FALSE(path.empty());
    return path;
}

} // namespace

TEST(CliIncomplete, AnOuterZoneCutAtTheStepLimitExitsThreeAndEveryOutputSaysSo)
{
    TempDir dir;
    const std::string geojson = dir.path("z.geojson"), kml = dir.path("z.kml"), wkt = dir.path("z.wkt");
    const auto r = cli_process::run(
        dir, {"--export", geojson, "--export", kml, "--export", wkt, longRoad(dir), dir.path("out.plt")});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(contains(r.err, "\nsummary: incomplete: the outer zone stopped at the step limit after 150000 steps; "))
        << r.err;
    EXPECT_TRUE(contains(r.err, "; incomplete corridor ")) << r.err;
    // The window's own lines stay.
    EXPECT_TRUE(contains(r.err, statusLine(StatusKind::Outer, texts::OuterOziErrors) + "\n"));
    EXPECT_TRUE(contains(r.err, statusLine(StatusKind::Alert, texts::useResolution(50)) + "\n"));

    EXPECT_TRUE(contains(readFile(geojson), "\"properties\": {\"complete\": false, "));
    EXPECT_TRUE(contains(readFile(kml), "<Data name=\"complete\"><value>false</value></Data>"));
    for (const std::string& path : {geojson, kml})
        EXPECT_TRUE(contains(r.err, "alert: export: " + path + " holds an incomplete build")) << r.err;
    EXPECT_FALSE(fileExists(wkt));
    EXPECT_TRUE(contains(r.err, "alert: export: " + wkt + " not written: the build is incomplete")) << r.err;
}

TEST(CliIncomplete, AutoResolutionBuildsTheFinestThatCloses)
{
    TempDir dir;
    const std::string geojson = dir.path("z.geojson"), wkt = dir.path("z.wkt");
    const auto r = cli_process::run(
        dir, {"--resolution", "auto", "--export", geojson, "--export", wkt, longRoad(dir), dir.path("out.plt")});
    EXPECT_EQ(r.status, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.err, m, std::regex("\nsummary: built at resolution (\\d+) \\(auto: ([^)]+)\\); ")))
        << r.err;
    const int chosen = std::stoi(m[1]);
    EXPECT_GT(chosen, 30);
    EXPECT_LE(chosen, 50);
    // Why: a finer try hit the step limit, or the track's outline leaves no finer one.
    EXPECT_TRUE(std::regex_match(std::string(m[2]), std::regex("at \\d+ the outer zone stopped at the step limit .*|"
                                                                "the finest whose outline .*")))
        << m[2];
    // The resolution was chosen for this track: no advice to change it.
    EXPECT_FALSE(contains(r.err, statusLine(StatusKind::Alert, texts::useResolution(50)))) << r.err;
    EXPECT_TRUE(contains(r.err, "resolution: trying ")) << r.err;
    // Closed after more than 100000 steps: the window's warning about the
    // receiving program, and a complete build all the same.
    EXPECT_TRUE(contains(r.err, statusLine(StatusKind::Outer, texts::OuterOziErrors) + "\n")) << r.err;
    const std::string exported = readFile(geojson);
    EXPECT_FALSE(contains(exported, "complete"));
    EXPECT_TRUE(contains(exported, "\"resolution\": " + std::to_string(chosen) + ", "));
    EXPECT_TRUE(fileExists(wkt));
}

// The tries are built in memory and only the resolution chosen is written:
// after the `resolution:` lines come the lines of --resolution N at that
// resolution, its output file and its exports byte for byte. The one line
// that differs on purpose: no advice to change a resolution chosen for the
// track.
TEST(CliIncomplete, AutoResolutionWritesWhatTheBuildAtTheChosenResolutionWrites)
{
    TempDir dir;
    const std::string road = longRoad(dir), out = dir.path("out.plt"), geojson = dir.path("z.geojson");
    const auto tried = cli_process::run(dir, {"--resolution", "auto", "--export", geojson, road, out});
    EXPECT_EQ(tried.status, 0) << tried.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(tried.err, m, std::regex("\nsummary: built( at resolution (\\d+) \\(auto: [^)]+\\));")))
        << tried.err;
    const std::string why = m[1], chosen = m[2];
    std::string steps, afterSteps;
    for (std::size_t at = 0; at < tried.err.size();) {
        const std::size_t lineEnd = tried.err.find('\n', at);
        const std::size_t end = lineEnd == std::string::npos ? tried.err.size() : lineEnd + 1;
        const std::string line = tried.err.substr(at, end - at);
        if (line.starts_with("resolution: "))
            steps += line;
        else
            afterSteps += line;
        EXPECT_TRUE(!line.starts_with("resolution: ") || afterSteps.empty()) << "a try's line came after the tries: "
                                                                               << tried.err;
        at = end;
    }
    // This road takes more than one try.
    EXPECT_TRUE(contains(steps, "; trying ")) << steps;
    const std::string triedPlt = readFile(out), triedGeojson = readFile(geojson);

    const auto plain = cli_process::run(dir, {"--resolution", chosen, "--export", geojson, road, out});
    EXPECT_EQ(plain.status, tried.status);
    EXPECT_EQ(readFile(out), triedPlt);
    EXPECT_EQ(readFile(geojson), triedGeojson);
    std::string expected = plain.err;
    for (int hint : {50, 100}) {
        const std::string advice = statusLine(StatusKind::Alert, texts::useResolution(hint)) + "\n";
        if (const std::size_t at = expected.find(advice); at != std::string::npos)
            expected.erase(at, advice.size());
    }
    const std::size_t summary = expected.find("summary: built;");
    ASSERT_NE(summary, std::string::npos) << plain.err;
    expected.insert(summary + std::string("summary: built").size(), why);
    EXPECT_EQ(afterSteps, expected);
}

TEST(CliIncomplete, AutoResolutionStopsAtTheCoarsestWhenNoRasterFits)
{
    TempDir dir;
    const std::string far = dir.write(
        "far.plt", "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                   "0,2,255,Far apart,0,0,2,8421376\r\n2\r\n"
                   "  -60.000000,-170.000000,0, 0.0,45000.0, 01-Jan-23,00:00:00\r\n"
                   "  60.000000, 170.000000,0, 0.0,45000.0, 01-Jan-23,00:00:01\r\n");
    const auto r = cli_process::run(dir, {"--resolution", "auto", far, dir.path("out.plt")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "resolution: trying 1000: ")) << r.err;
    EXPECT_TRUE(contains(r.err, "(too large even at the coarsest resolution)\n")) << r.err;
    EXPECT_FALSE(contains(r.err, "stepped up")) << r.err;
    EXPECT_TRUE(contains(r.err, statusLine(StatusKind::Alert, texts::RasterTooLarge) + "\n"));
    EXPECT_TRUE(contains(r.err, "\nsummary: failed at resolution 1000 (auto: the raster is too large); ")) << r.err;
}

TEST(CliIncomplete, ResolutionAutoOptions)
{
    CliParse p = parseCliOptions({"--resolution", "auto", "i", "o"});
    EXPECT_TRUE(p.options.autoResolution);
    EXPECT_EQ(p.options.minResolution, 10);
    p = parseCliOptions({"--min-resolution", "41", "--resolution", "auto", "i", "o"});
    EXPECT_EQ(p.action, CliParse::Action::Run);
    EXPECT_EQ(p.options.minResolution, 42);
    // The last --resolution counts.
    EXPECT_FALSE(parseCliOptions({"--resolution", "auto", "--resolution", "40", "i", "o"}).options.autoResolution);

    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"--min-resolution", "40", "i", "o"},
             {"--resolution", "auto", "--min-resolution", "8", "i", "o"},
             {"--resolution", "auto", "--min-resolution", "1002", "i", "o"},
             {"--resolution", "automatic", "i", "o"},
         }) {
        p = parseCliOptions(args);
        EXPECT_EQ(p.action, CliParse::Action::UsageError) << args[1];
        EXPECT_TRUE(contains(p.error, "resolution")) << p.error;
    }
}

TEST(CliIncomplete, EachStepUpIsAQuarterCoarserAndEven)
{
    const std::pair<int, std::optional<int>> cases[] = {
        {10, 14}, {30, 38}, {36, 46}, {800, 1000}, {998, 1000}, {1000, std::nullopt},
    };
    for (const auto& [from, to] : cases)
        EXPECT_EQ(coarserResolution(from), to) << from;
}

// Outlines that scale with 1 / resolution, as a route's do: the search ends
// on the finest resolution that closes, whether the first try was too fine
// or far too coarse, and always on a try that closed.
TEST(CliIncomplete, TheSearchEndsOnTheFinestResolutionThatCloses)
{
    const struct {
        double outline; // steps at resolution 1
        int first;
        int finest; // 0: none closes
        int tries;
    } cases[] = {
        {34.5 * 150000, 36, 36, 1}, {34.5 * 150000, 90, 36, 2}, {34.5 * 150000, 30, 36, 3},
        {150000 * 10.0, 10, 10, 1}, {150000 * 2000.0, 400, 0, 6},
    };
    for (const auto& c : cases) {
        ResolutionSearch search(10);
        int resolution = c.first;
        int tries = 1;
        bool closed = false;
        for (;;) {
            const auto steps = static_cast<std::int64_t>(c.outline / resolution);
            closed = steps <= 150000;
            const std::optional<int> next = search.next(resolution, closed, closed ? steps : 150000);
            if (!next)
                break;
            resolution = *next;
            ++tries;
        }
        EXPECT_LE(tries, c.tries) << c.first;
        if (c.finest == 0) {
            EXPECT_FALSE(closed) << c.first;
        } else {
            EXPECT_TRUE(closed) << c.first;
            EXPECT_EQ(resolution, c.finest) << c.first;
        }
    }
}
