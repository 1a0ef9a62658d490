// --check: trips replayed against the zones a build wrote, or against a zone
// file, as a script that refuses a zone would use it.
#include "formats/OgrFormats.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace testing_support;
using cli_process::contains;

namespace {

// Runs the command line with --check and compares its exit status, its report on standard error
// and, with --json, its standard output. The zones come from the sample; the trips are the sample
// itself or a copy in which detour has shifted a stretch of points north. The exit statuses
// expected are 0 when nothing alarms, 4 for an alarm, 1 when a trip or zone file gives nothing to
// check and 2 for wrong arguments.
const std::string& Sample = cli_process::sample();

// The sample with point lines first..last (from 1) moved `dLat` degrees north.
std::string detour(const TempDir& dir, const std::string& name, int first, int last, double dLat)
{
    std::istringstream in(readFile(Sample));
    std::string text, line;
    for (int n = 1; std::getline(in, line); ++n) {
        const int point = n - 6;
        if (point >= first && point <= last) {
            // Only the first field, the latitude, is replaced; the rest of the line, from its
            // comma on, is kept, so longitude and time do not change.
            const std::size_t comma = line.find(',');
            char moved[32];
            // Padded to ten characters: 55.743877 moved by 0.05 becomes 55.793877 with one space
            // before it.
            std::snprintf(moved, sizeof moved, "%10.6f", std::stod(line.substr(0, comma)) + dLat);
            line = moved + line.substr(comma);
        }
        // getline takes off only the LF, so a CR at the end of the line survives and the line
        // ending is restored as it was.
        text += line + "\n";
    }
    const std::string path = dir.path(name);
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace

TEST(TripCheckCli, TheRouteItselfPassesAndADetourAlarmsWithItsFixesAndTimes)
{
    TempDir dir;
    const std::string zones = dir.path("zones.plt");
    // 0.05 degrees of latitude is about 5.5 km, which puts all 20 moved fixes, 701 to 720, outside
    // the zones.
    const std::string away = detour(dir, "away.plt", 701, 720, 0.05);

    // Built and checked in one run: the track as its own trip never alarms.
    cli_process::Result r = cli_process::runKeepingOutput(dir, {"--check", Sample, "--json", Sample, zones});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "summary: built"));
    EXPECT_TRUE(contains(r.err, "check: " + Sample +
                                    ": 1500 fixes, 0 outside, 0 in forbidden zones, 0 alarms, up to 0.0 m beyond "
                                    "the edge\n"))
        << r.err;
    EXPECT_EQ(r.out, "{\"trip\": \"" + Sample +
                         "\", \"fixes\": 1500, \"outside\": 0, \"forbidden\": 0, \"alarms\": 0, "
                         "\"max_excursion_m\": 0.0, \"episodes\": []}\n");

    // Against the written file alone: the detour alarms once, from its
    // first moved fix to its last, with their times; exit 4.
    r = cli_process::runKeepingOutput(dir, {"--zones", zones, "--check", away, "--json"});
    EXPECT_EQ(r.status, 4) << r.err;
    // The expected text stops before the distance, which depends on where the zone's edge runs;
    // only the counts are fixed by the detour.
    EXPECT_TRUE(contains(r.err, "check: " + away + ": 1500 fixes, 20 outside, 0 in forbidden zones, 1 alarm, up to "))
        << r.err;
    // Fixes are numbered from 1, as detour numbers its points, so the episode carries the same 701
    // and 720.
    EXPECT_TRUE(contains(r.out, "\"episodes\": [{\"first\": 701, \"last\": 720, \"kind\": \"outside\", \"max_m\": "))
        << r.out;
    EXPECT_TRUE(contains(r.out, "\"first_time\": \"2024-04-16 ")) << r.out;

    // Twenty-one fixes to confirm: the twenty of the detour raise nothing.
    r = cli_process::run(dir, {"--zones", zones, "--check", away, "--confirm", "21"});
    // The exit status follows the alarms, not the fixes outside: 20 are still reported outside,
    // yet the run ends with 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "20 outside, 0 in forbidden zones, 0 alarms")) << r.err;
}

TEST(TripCheckCli, AGpxTripAlarmsAsItsPltDoesWithTheSameTimes)
{
    if (!ogrBuilt())
        GTEST_SKIP() << "a build without GDAL reads no GPX";
    // Once GDAL is built in, a missing gpsbabel fails the test instead of skipping it, so the
    // comparison cannot drop out unnoticed.
    ASSERT_EQ(std::system("command -v gpsbabel >/dev/null 2>&1"), 0) << "gpsbabel is not installed";
    TempDir dir;
    const std::string zones = dir.path("zones.plt");
    ASSERT_EQ(cli_process::run(dir, {Sample, zones}).status, 0);
    const std::string away = detour(dir, "away.plt", 701, 720, 0.05);
    const std::string gpx = dir.path("away.gpx");
    // The command goes through a shell, so both paths are quoted.
    ASSERT_EQ(std::system(("gpsbabel -t -i ozi -f " + cli_process::shellQuote(away) + " -o gpx -F " +
                           cli_process::shellQuote(gpx))
                              .c_str()),
              0);
    const auto plt = cli_process::runKeepingOutput(dir, {"--zones", zones, "--check", away, "--json"});
    const auto fromGpx = cli_process::runKeepingOutput(dir, {"--zones", zones, "--check", gpx, "--json"});
    EXPECT_EQ(fromGpx.status, 4) << fromGpx.err;
    // The same figures and episode; the times are the GPX file's own (gpsbabel
    // writes the PLT's 07:50:48 as 07:50:47.3).
    const auto figures = [](const std::string& json) {
        // The slice begins after the trip's name and ends before the first time, the parts that
        // differ between the two files. What stays is the counts, the largest excursion and the
        // episode's range, kind and distance.
        const std::size_t from = json.find("\"fixes\"");
        return json.substr(from, json.find("\"first_time\"") - from);
    };
    EXPECT_EQ(figures(fromGpx.out), figures(plt.out));
    // The fraction of a second is dropped, 47.3 giving 47. The 20 fixes span 19 seconds, from
    // 07:50:47 to 07:51:06.
    EXPECT_TRUE(contains(fromGpx.out, "\"first_time\": \"2024-04-16 07:50:47\", \"last_time\": \"2024-04-16 07:51:06\""))
        << fromGpx.out;
}

TEST(TripCheckCli, TuneWritesTheNarrowestBandWidthAtWhichNoTripAlarms)
{
    TempDir dir;
    // Twenty fixes drifted 33 m north: a band must reach past them.
    const std::string drift = detour(dir, "drift.plt", 701, 720, 0.0003);
    const std::string zones = dir.path("zones.plt");
    const cli_process::Result r = cli_process::run(dir, {"--check", drift, "--tune", Sample, zones});
    EXPECT_EQ(r.status, 0) << r.err;
    // One line a band width; the choice is the first without an alarm.
    int chosen = 0;
    // The widths tried are 4, 6 and so on to 42, twenty in all. A line is required for each,
    // including those wider than the one chosen.
    for (int width = 4; width <= 42; width += 2) {
        const std::string head = "tune: band width " + std::to_string(width) + " (permitted deviation ";
        const std::size_t at = r.err.find(head);
        ASSERT_NE(at, std::string::npos) << width << r.err;
        // Cut down to this width's own line, so that a result for another width cannot match
        // below.
        const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
        // Widths rise, so the first match is the narrowest and later ones are ignored. The space
        // before the 0 keeps a count such as 10 alarms from matching.
        if (!chosen && contains(line, drift + " 0 alarms"))
            chosen = width;
    }
    // Both ends are excluded: 4 would mean the drift never forced a wider band, 42 that only the
    // last width tried was enough. A value still 0 means no width passed.
    ASSERT_GT(chosen, 4);
    ASSERT_LT(chosen, 42);
    const std::string width = std::to_string(chosen);
    EXPECT_TRUE(contains(r.err, "tune: band width " + width + ": the narrowest without an alarm on any trip\n"));
    EXPECT_TRUE(contains(r.err, "summary: built at band width " + width + " (tune: the narrowest without an alarm"));
    EXPECT_TRUE(contains(r.err, "check: " + drift + ": 1500 fixes, 0 outside, 0 in forbidden zones, 0 alarms"));
    // The file written is the chosen band width's.
    const cli_process::Result same = cli_process::run(dir, {"--band-width", width, Sample, dir.path("same.plt")});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(readFile(dir.path("same.plt")), readFile(zones));
}

TEST(TripCheckCli, ATripThatCannotBeReadIsNamedAndTheOthersAreStillChecked)
{
    TempDir dir;
    const std::string zones = dir.path("zones.plt");
    ASSERT_EQ(cli_process::run(dir, {Sample, zones}).status, 0);
    const std::string empty = dir.path("empty.plt");
    // A complete header with a point count of 0: the file is recognised as a track but holds
    // nothing to replay, unlike the missing one.
    std::ofstream(empty) << "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
                            "Reserved 3\r\n0,2,255,x,0,0,2,8421376\r\n0\r\n";
    // The good trip comes last, so its report proves that the run went on past both failures.
    const cli_process::Result r =
        cli_process::run(dir, {"--zones", zones, "--check", dir.path("missing.plt"), "--check", empty, "--check", Sample});
    // One trip that cannot be checked is enough for status 1, even though the sample passes.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "check: " + dir.path("missing.plt") + ": ")) << r.err;
    EXPECT_TRUE(contains(r.err, "check: " + empty + ": no fixes\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "check: " + Sample + ": 1500 fixes, 0 outside")) << r.err;
}

TEST(TripCheckCli, UsageErrorsNameWhatIsWrong)
{
    TempDir dir;
    const std::string zones = dir.path("zones.plt");
    // A real zone file, so that the rows naming it are refused for their arguments and not for a
    // missing file.
    ASSERT_EQ(cli_process::run(dir, {Sample, zones}).status, 0);
    const std::string out = dir.path("out.plt");
    struct Case {
        std::vector<std::string> args;
        // Text that standard error must contain; an empty one marks the row that fails on reading
        // a file, with status 1 instead of 2.
        const char* error;
    };
    const Case cases[] = {
        {{"--zones", zones}, "--zones needs at least one --check TRIP"},
        {{"--zones", zones, "--check", Sample, Sample, out}, "--zones checks an existing zone file: no INPUT or OUTPUT"},
        {{"--confirm", "2", Sample, out}, "--confirm goes with --check"},
        {{"--check", Sample, "--confirm", "0", Sample, out}, "--confirm: expected a whole number from 1"},
        {{"--check", out, Sample, out}, "would overwrite the trip"},
        {{"--tune", Sample, out}, "--tune goes with --check"},
        {{"--check", Sample, "--tune", "--resolution", "auto", Sample, out}, "give it with --resolution N"},
        {{"--check", Sample, "--tune", "--zones", zones}, "does not go with --zones"},
        {{"--zones", dir.path("missing.plt"), "--check", Sample}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const cli_process::Result r = cli_process::run(dir, c.args);
        if (*c.error == '\0') {
            // A zone file that cannot be read: named, nothing checked.
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_TRUE(contains(r.err, "missing.plt")) << r.err;
            EXPECT_FALSE(contains(r.err, "check: ")) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(contains(r.err, c.error)) << r.err;
    }
}
