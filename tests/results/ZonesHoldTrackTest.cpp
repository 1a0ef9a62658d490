// The zones as written hold their own track: every point the build read lies
// inside the permitted zone (or on its edge) and in no forbidden zone (its
// edge allowed), tested exactly on the rings the build made, at
// every band width and filter strength the command line takes.
#include "builder/Build.h"
#include "builder/TrackRead.h"
#include "builder/TrackCut.h"
#include "tests/support/TestSupport.h"
#include "tools/trackgen/TrackGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

enum class Where { Inside, OnEdge, Outside };

// Exact point in ring on written micro-degrees.
Where locate(const Ring& ring, GeoPoint p)
{
    bool inside = false;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const GeoPoint a = ring[k], b = ring[(k + 1) % ring.size()];
        const Wide cross = static_cast<Wide>(b.lon - a.lon) * (p.lat - a.lat) -
                           static_cast<Wide>(p.lon - a.lon) * (b.lat - a.lat);
        if (cross == 0 && p.lon >= std::min(a.lon, b.lon) && p.lon <= std::max(a.lon, b.lon) &&
            p.lat >= std::min(a.lat, b.lat) && p.lat <= std::max(a.lat, b.lat))
            return Where::OnEdge;
        if ((a.lat <= p.lat && p.lat < b.lat && cross > 0) || (b.lat <= p.lat && p.lat < a.lat && cross < 0))
            inside = !inside;
    }
    return inside ? Where::Inside : Where::Outside;
}

struct Built {
    bool closed = false;     // the outer walk and every zone came back to their start
    std::vector<GeoPoint> track;
    WrittenZones zones;
    std::int64_t pointLines = 0;
    std::int32_t pointsRead = 0;
    bool offEarth = false; // a point read was off the Earth
};

// A whole build of the file in memory, and the zones it made.
Built buildFile(const std::string& input, const BuildParameters& params)
{
    Built result;
    std::string error;
    std::optional<ReadTrack> read = readTrackFile(input, params.part, {}, error);
    EXPECT_TRUE(read) << input << ": " << error;
    if (!read)
        return result;
    result.pointsRead = read->pointCount();
    result.offEarth = read->offEarth.has_value();
    const BuiltZones built = build(std::move(*read), params);
    result.closed = built.outerWalk.end == WalkEnd::Closed && built.innerWalk.end == WalkEnd::NotWalked;
    for (const TrackPoint& p : built.drawnTrack())
        result.track.push_back({p.x, p.y});
    result.pointLines = built.pointLines;
    result.zones = built.zones;
    return result;
}

// The points of the track outside the permitted zone, and those inside a
// forbidden one, each with the first one named.
struct Misplaced {
    int outside = 0, forbidden = 0;
    std::string first;
};

Misplaced misplaced(const Built& b)
{
    Misplaced m;
    auto name = [&](std::size_t i, const char* what) {
        if (m.first.empty())
            m.first = "point " + std::to_string(i) + " (" + std::to_string(b.track[i].lat) + ", " +
                      std::to_string(b.track[i].lon) + ") " + what;
    };
    for (std::size_t i = 0; i < b.track.size(); ++i) {
        if (locate(b.zones.outer, b.track[i]) == Where::Outside) {
            ++m.outside;
            name(i, "outside the permitted zone");
        }
        for (const Ring& hole : b.zones.inner)
            if (locate(hole, b.track[i]) == Where::Inside) {
                ++m.forbidden;
                name(i, "in a forbidden zone");
                break;
            }
    }
    return m;
}

} // namespace

// The test's own point-in-ring, on a square with a notch, the edge counted
// apart from the inside.
TEST(ZonesHoldTrack, LocateTellsInsideEdgeAndOutside)
{
    const Ring notched{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {6, 0}, {5, 5}, {4, 0}};
    const struct {
        GeoPoint p;
        Where where;
    } cases[] = {{{2, 2}, Where::Inside},   {{5, 2}, Where::Outside},  {{5, 5}, Where::OnEdge},
                 {{0, 4}, Where::OnEdge},   {{10, 10}, Where::OnEdge}, {{11, 5}, Where::Outside},
                 {{5, 8}, Where::Inside},   {{4, -1}, Where::Outside}};
    for (const auto& c : cases)
        EXPECT_EQ(locate(notched, c.p), c.where) << c.p.lon << ", " << c.p.lat;
}

// The cut test on a stretch that bends round a point: cutting the bend moves
// the point across the ring, a point on the cutting line or beyond the bend
// stays where it was, and one on the stretch itself counts as moved.
TEST(ZonesHoldTrack, ACutMovesThePointsBetweenTheLineAndTheStretch)
{
    const std::vector<WrittenVertex> bend{{0, 0}, {5, 10}, {10, 0}};
    const struct {
        TrackPoint p;
        bool moves;
    } cases[] = {{{5, 5}, true},   {{5, 0}, false}, {{5, 10}, true}, {{5, 11}, false},
                 {{5, -1}, false}, {{2, 4}, true},  {{0, 0}, false}, {{-100, 5}, false}};
    for (const auto& c : cases) {
        const TrackPoint points[] = {c.p};
        EXPECT_EQ(TrackPointGrid(points, 3, 3).cutMovesPoint(bend), c.moves) << c.p.x << ", " << c.p.y;
    }
    // A stretch that comes back to its start: the line is a point, and every
    // point inside the loop moves.
    const std::vector<WrittenVertex> loop{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    const TrackPoint inside[] = {{-50, -50}, {5, 5}};
    EXPECT_TRUE(TrackPointGrid(inside, 4, 4).cutMovesPoint(loop));
    const TrackPoint away[] = {{-50, -50}, {15, 5}};
    EXPECT_FALSE(TrackPointGrid(away, 4, 4).cutMovesPoint(loop));
}

// The sample at the narrowest bands, where the default filter cut up to 49
// of its points out of the permitted zone and 47 into forbidden ones.
TEST(ZonesHoldTrack, TheSampleAtNarrowBandsKeepsEveryPoint)
{
    for (const int width : {4, 6, 8}) {
        BuildParameters params;
        params.bandWidth = width;
        const Built b = buildFile(std::string(KORDAVA_EXAMPLES_DIR) + "/sample.plt", params);
        ASSERT_TRUE(b.closed);
        ASSERT_EQ(b.track.size(), 1500u);
        const Misplaced m = misplaced(b);
        EXPECT_EQ(m.outside, 0) << "band width " << width << ": " << m.first;
        EXPECT_EQ(m.forbidden, 0) << "band width " << width << ": " << m.first;
    }
}

// Every band width and filter strength (the filter off too) on small
// generated tracks with blocks, loops and stretches driven twice, north and
// south of the equator, east and west of Greenwich.
TEST(ZonesHoldTrack, EveryBandWidthAndFilterStrengthKeepsEveryPoint)
{
    TempDir dir;
    const trackgen::TrackKind kinds[] = {trackgen::TrackKind::CityGrid, trackgen::TrackKind::OutAndBack,
                                         trackgen::TrackKind::Mixed};
    int builds = 0, holes = 0;
    for (int width = 4; width <= 42; width += 2) {
        for (int strength = 0; strength <= 10; ++strength) {
            for (const trackgen::TrackKind kind : kinds) {
                const int seed = 100 * width + 10 * strength + static_cast<int>(kind);
                trackgen::TrackOptions options;
                options.kind = kind;
                options.seed = static_cast<std::uint64_t>(seed);
                options.pointCount = 150;
                options.spanDegrees = 0.006 + 0.0002 * width;
                options.latitude = seed % 2 == 0 ? 55.75 : -33.9;
                options.longitude = seed % 3 == 0 ? -70.6 : 37.62;
                const std::string input = dir.path("track.plt");
                ASSERT_TRUE(trackgen::writePlt(input, trackgen::generateTrack(options), "t"));

                BuildParameters params;
                params.bandWidth = width;
                params.resolution = 10 + 2 * (seed % 6);
                params.filterOuter = params.filterInner = strength != 0;
                params.outerStrength = params.innerStrength = std::max(strength, 1);
                params.closeTrack = seed % 5 == 0;
                const Built b = buildFile(input, params);
                const std::string name = std::string(trackgen::kindName(kind)) + " seed " + std::to_string(seed) +
                                         ", band width " + std::to_string(width) + ", filter " +
                                         (strength ? std::to_string(strength) : "off");
                ASSERT_TRUE(b.closed) << name;
                const Misplaced m = misplaced(b);
                EXPECT_EQ(m.outside + m.forbidden, 0) << name << ": " << m.outside << " outside, " << m.forbidden
                                                      << " in forbidden zones; " << m.first;
                ++builds;
                holes += static_cast<int>(b.zones.inner.size());
            }
        }
    }
    // The table is worth as much as the holes it meets.
    EXPECT_GT(holes, builds);
}

// A band that reaches past a pole: its rows beyond +-90 degrees are written
// on the pole, the file reads back as a track, and the track stays inside.
TEST(ZonesHoldTrack, ABandPastAPoleIsWrittenOnThePole)
{
    TempDir dir;
    for (const double pole : {90.0, -90.0}) {
        std::vector<trackgen::Fix> fixes;
        for (int i = 0; i <= 40; ++i) {
            const double from = 0.0002 + 0.00002 * (i % 7);
            fixes.push_back({pole > 0 ? pole - from : pole + from, 20.0 + 0.0005 * i, 0, 0});
        }
        const std::string input = dir.path("pole.plt");
        ASSERT_TRUE(trackgen::writePlt(input, fixes, "pole"));
        const Built b = buildFile(input, BuildParameters{});
        ASSERT_TRUE(b.closed) << pole;
        const auto beyond = [&](const GeoPoint& v) { return v.lat > 90000000 || v.lat < -90000000; };
        const auto onPole = [&](const GeoPoint& v) { return v.lat == (pole > 0 ? 90000000 : -90000000); };
        EXPECT_TRUE(std::none_of(b.zones.outer.begin(), b.zones.outer.end(), beyond)) << pole;
        EXPECT_TRUE(std::any_of(b.zones.outer.begin(), b.zones.outer.end(), onPole)) << pole;
        const Misplaced m = misplaced(b);
        EXPECT_EQ(m.outside + m.forbidden, 0) << pole << ": " << m.first;

        // The polygon file the job writes is a track the program reads.
        const std::string output = dir.path("out.plt");
        ASSERT_EQ(runBuild(input, output).outcome, BuildOutcome::Completed) << pole;
        std::string error;
        const std::optional<ReadTrack> again = readTrackFile(output, 0, {}, error);
        ASSERT_TRUE(again) << pole << ": " << error;
        EXPECT_FALSE(again->offEarth) << pole;
        EXPECT_EQ(again->pointCount(), b.pointLines) << pole;
    }
}
