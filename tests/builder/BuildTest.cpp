// build(): the zones in memory are the point lines the job writes, ring by
// ring, and its status calls are the job's after reading.
#include "builder/Build.h"
#include "builder/TrackInput.h"
#include "builder/TrackRead.h"
#include "tests/support/TestSupport.h"
#include "tools/trackgen/TrackGenerator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

ReadTrack trackOf(const std::string& path)
{
    std::string error;
    std::optional<ReadTrack> track = readTrackFile(path, 0, {}, error);
    EXPECT_TRUE(track) << path << ": " << error;
    return track ? std::move(*track) : ReadTrack{};
}

// The point lines the rings stand for: the outer zone's with code 0, each
// inner zone's first with code 1 and last value 1, the rest 0.
std::string pointLines(const BuiltZones& built)
{
    std::string text;
    for (const GeoPoint& p : built.zones.outer)
        text += plt::formatPointLine(p.lat, p.lon, 0, 0);
    for (const Ring& ring : built.zones.inner)
        for (std::size_t i = 0; i < ring.size(); ++i)
            text += plt::formatPointLine(ring[i].lat, ring[i].lon, i == 0 ? 1 : 0, i == 0 ? 1 : 0);
    return text;
}

// The file's text after its six header lines.
std::string afterHeader(const std::string& text)
{
    std::size_t at = 0;
    for (int line = 0; line < 6 && at != std::string::npos; ++line)
        at = text.find('\n', at) + 1;
    return text.substr(at);
}

struct Case {
    const char* name;
    BuildParameters params;
};

BuildParameters with(void (*change)(BuildParameters&))
{
    BuildParameters p;
    change(p);
    return p;
}

} // namespace

// A city grid's track (an outline and many holes) under the parameter sets
// that change what is written: the rings, the figures, the walks' ends and
// the status calls after reading are the job's, and the cells go with the
// degrees one for one.
TEST(Build, MakesInMemoryWhatTheJobWrites)
{
    TempDir dir;
    trackgen::TrackOptions options;
    options.kind = trackgen::TrackKind::CityGrid;
    options.pointCount = 600;
    options.spanDegrees = 0.02;
    const std::string input = dir.path("grid.plt");
    ASSERT_TRUE(trackgen::writePlt(input, trackgen::generateTrack(options), "grid"));

    const Case cases[] = {
        {"defaults", {}},
        {"no filters, closed", with([](BuildParameters& p) { p.filterOuter = p.filterInner = false, p.closeTrack = true; })},
        {"no outer zone", with([](BuildParameters& p) { p.buildOuter = false; })},
        {"no inner zones, strong filter", with([](BuildParameters& p) { p.buildInner = false, p.outerStrength = 10; })},
        {"no curvature, narrow band", with([](BuildParameters& p) { p.earthCurvature = false, p.bandWidth = 4; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = dir.path("out.plt");
        const BuildResult job = runBuild(input, output, c.params);
        RecordingStatus status;
        const BuiltZones built = build(trackOf(input), c.params, &status);

        EXPECT_EQ(built.outcome, job.outcome);
        EXPECT_EQ(pointLines(built), afterHeader(testing_support::readFile(output)));
        EXPECT_EQ(built.pointLines, job.pointLines);
        EXPECT_EQ(built.innerZones, job.innerZones);
        EXPECT_EQ(static_cast<int>(built.zones.inner.size()), built.innerZones);
        EXPECT_EQ(static_cast<std::int64_t>(built.zones.outer.size()), built.outerPointLines);
        EXPECT_EQ(built.zones.outerBuilt, c.params.buildOuter);
        EXPECT_EQ(built.outerCells.size(), built.zones.outer.size());
        ASSERT_EQ(built.innerCells.size(), built.zones.inner.size());
        for (std::size_t i = 0; i < built.innerCells.size(); ++i)
            EXPECT_EQ(built.innerCells[i].size(), built.zones.inner[i].size());
        EXPECT_EQ(built.outerWalk.end, WalkEnd::Closed);
        EXPECT_EQ(built.innerWalk.end, WalkEnd::NotWalked);
        ASSERT_TRUE(built.extent);
        EXPECT_EQ(built.extent->bounds.minX, job.bounds->minX);
        EXPECT_EQ(built.extent->bounds.maxY, job.bounds->maxY);
        EXPECT_EQ(built.trackSizeText(), texts::trackSize(600, 1));

        // The job's lines less the input's and the output's.
        std::vector<std::string> expected;
        for (const std::string& line : job.lines)
            if (line.rfind("input: ", 0) != 0 && line.rfind("output: ", 0) != 0)
                expected.push_back(line);
        EXPECT_EQ(status.lines, expected);
        EXPECT_EQ(status.progress, job.progress);
    }
}

// A build that cannot make zones says why as the job does; one cancelled
// before its first step keeps what it had made: nothing.
TEST(Build, EndsAsTheJobWouldWithoutAFile)
{
    ReadTrack none;
    none.partStarts = {0};
    EXPECT_EQ(build(none, {}).outcome, BuildOutcome::NoPoints);

    ReadTrack offEarth;
    offEarth.points = {{37000000, 95000000}};
    offEarth.offEarth = OffEarthPoint{7, true, 95.0};
    RecordingStatus status;
    EXPECT_EQ(build(offEarth, {}, &status).outcome, BuildOutcome::OffEarth);
    EXPECT_EQ(status.lines, (std::vector<std::string>{statusLine(StatusKind::Alert, texts::offEarth(false, 7, true, 95.0))}));

    ReadTrack coarse;
    coarse.points = {{-170000000, -80000000}, {170000000, 80000000}};
    BuildParameters fine;
    fine.resolution = 10;
    EXPECT_EQ(build(coarse, fine).outcome, BuildOutcome::RasterTooLarge);

    ReadTrack parked;
    parked.points = {{37000000, 55000000}};
    const std::atomic<bool> cancel{true};
    const BuiltZones cancelled = build(parked, {}, nullptr, &cancel);
    EXPECT_EQ(cancelled.outcome, BuildOutcome::Cancelled);
    EXPECT_EQ(cancelled.outerWalk.end, WalkEnd::Cancelled);
    EXPECT_TRUE(cancelled.zones.outer.empty());

    const BuiltZones whole = build(parked, {});
    EXPECT_EQ(whole.outcome, BuildOutcome::Completed);
    EXPECT_FALSE(whole.zones.outer.empty());
}

// A step longer than GapBandWidths band widths on the ground is said; the
// ground measure scales the longitude step by the cosine of the latitude,
// so at 60 degrees a step east counts half. Steps either side of the limit
// both ways.
TEST(Build, GapsAreStepsLongerThanTheLimitOnTheGround)
{
    const BuildParameters params;
    const std::int32_t limit = GapBandWidths * params.bandWidth * params.resolution; // micro-degrees
    const std::int32_t lat = 60000000, lon = 37000000;
    const struct {
        const char* name;
        std::int32_t east, north;
        bool gap;
    } cases[] = {
        {"north, just short", 0, limit - 1, false},
        {"north, just beyond", 0, limit + 1, true},
        {"east, beyond unscaled, short on the ground", limit * 3 / 2, 0, false},
        {"east, beyond on the ground", limit * 21 / 10, 0, true},
        {"diagonal, short", limit * 7 / 10, limit * 7 / 10, false},
    };
    for (const auto& c : cases) {
        ReadTrack track;
        track.partStarts = {0};
        track.points = {{lon, lat}, {lon + c.east, lat + c.north}};
        RecordingStatus status;
        build(track, params, &status);
        int gaps = 0;
        for (const std::string& line : status.lines)
            gaps += line.find("Разрыв") != std::string::npos ? 1 : 0;
        EXPECT_EQ(gaps, c.gap ? 1 : 0) << c.name;
    }
}
