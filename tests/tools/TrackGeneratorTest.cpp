// The track generator: deterministic, the requested size and place, and
// PLT text that the build reads back fix for fix.
#include "tests/support/TestSupport.h"
#include "tools/trackgen/TrackGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace testing_support;

TEST(TrackGenerator, SameOptionsGiveTheSameTrack)
{
    // The seed is the one option changed here, so equal text shows that nothing else, such as the
    // clock, enters the track.
    trackgen::TrackOptions o;
    o.seed = 42;
    const std::string a = trackgen::formatPlt(trackgen::generateTrack(o), "t");
    EXPECT_EQ(a, trackgen::formatPlt(trackgen::generateTrack(o), "t"));
    o.seed = 43;
    EXPECT_NE(a, trackgen::formatPlt(trackgen::generateTrack(o), "t"));
}

TEST(TrackGenerator, EveryKindHasTheRequestedCountSpanAndPlace)
{
    // The places lie in different hemispheres, and the last is close to the 180th meridian and far
    // north, where a degree of longitude is short.
    const struct {
        int points;
        double span, latitude, longitude;
    } sizes[] = {{100, 0.005, 40.5, -73.9}, {1234, 0.05, -55.7, 37.6}, {5000, 0.3, 69.9, 179.0}};
    for (trackgen::TrackKind kind : trackgen::AllKinds)
        for (const auto& s : sizes) {
            trackgen::TrackOptions o;
            o.kind = kind;
            o.pointCount = s.points;
            o.spanDegrees = s.span;
            o.latitude = s.latitude;
            o.longitude = s.longitude;
            o.seed = 3;
            const auto fixes = trackgen::generateTrack(o);
            SCOPED_TRACE(std::string(trackgen::kindName(kind)) + " " + std::to_string(s.points));
            ASSERT_EQ(fixes.size(), static_cast<std::size_t>(s.points));
            // The limits start outside the possible values, so the first fix replaces all four.
            double minLat = 90, maxLat = -90, minLon = 360, maxLon = -360;
            for (const auto& f : fixes) {
                minLat = std::min(minLat, f.latitude), maxLat = std::max(maxLat, f.latitude);
                minLon = std::min(minLon, f.longitude), maxLon = std::max(maxLon, f.longitude);
            }
            // The route is scaled to the span; receiver noise of a few metres
            // may widen it a little.
            const double extent = std::max(maxLat - minLat, maxLon - minLon);
            EXPECT_NEAR(extent, s.span, 0.05 * s.span + 0.0003);
            EXPECT_NEAR((minLat + maxLat) / 2, s.latitude, 0.05 * s.span + 0.0003);
            // A degree of longitude shrinks with the cosine of the latitude, so the tolerance
            // grows by it: for span 0.3 at 69.9 degrees, 0.015 / 0.344 + 0.001 is about 0.045.
            EXPECT_NEAR((minLon + maxLon) / 2, s.longitude,
                        0.05 * s.span / std::cos(s.latitude * 3.1416 / 180) + 0.001);
            // Times may repeat but may not go back.
            for (std::size_t i = 1; i < fixes.size(); ++i)
                EXPECT_GE(fixes[i].timeDays, fixes[i - 1].timeDays);
        }
}

TEST(TrackGenerator, StopsRepeatFixesAndSomeLoopsEndExactlyAtTheStart)
{
    int exactLoops = 0, repeats = 0;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        trackgen::TrackOptions o;
        o.seed = seed;
        o.kind = trackgen::TrackKind::Loop;
        const auto loop = trackgen::generateTrack(o);
        // Compared exactly, without a tolerance: a loop that ends merely near its start counts as
        // 0.
        exactLoops += loop.front().latitude == loop.back().latitude && loop.front().longitude == loop.back().longitude;
        o.kind = trackgen::TrackKind::Parking;
        const auto parked = trackgen::generateTrack(o);
        for (std::size_t i = 1; i < parked.size(); ++i)
            repeats += parked[i].latitude == parked[i - 1].latitude && parked[i].longitude == parked[i - 1].longitude;
    }
    // Between one and nine of the ten loops must close exactly, so both sorts of loop occur.
    EXPECT_GT(exactLoops, 0);
    EXPECT_LT(exactLoops, 10);
    // Counted over all ten tracks, so this asks for more than ten repeated fixes a track on
    // average.
    EXPECT_GT(repeats, 100);
}

TEST(TrackGenerator, PltTextHasTheUsualHeaderAndReadsBack)
{
    trackgen::TrackOptions o;
    o.kind = trackgen::TrackKind::CityGrid;
    o.pointCount = 300;
    o.latitude = -45.25;
    o.longitude = -70.5;
    const auto fixes = trackgen::generateTrack(o);
    TempDir dir;
    const std::string path = dir.path("t.plt");
    ASSERT_TRUE(trackgen::writePlt(path, fixes, "Grid"));
    const std::string text = readFile(path);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the text without comparing the fixes.
    EXPECT_EQ(text.rfind("OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                         "0,2,255,Grid,0,0,2,8421376\r\n300\r\n",
                         0),
              0u);
    // Six header lines and 300 fixes make 306 lines. The equal count of carriage returns goes with
    // each line ending in CR LF, the last one included.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 306);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 306);

    InlineMainThread main;
    RecordingStatus status;
    Potok job(main, status);
    // The job gets both files already open, and the test closes them at the end.
    job.inputFile = std::fopen(path.c_str(), "rb");
    job.outputFile = std::tmpfile();
    std::int32_t allocated = 0;
    ASSERT_EQ(job.readTrack(allocated), 300);
    // The job keeps degrees in millionths, longitude in x and latitude in y: -45.25 comes back as
    // about -45250000.
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        EXPECT_NEAR(job.points[i].y / 1e6, fixes[i].latitude, 2e-6);  // printed to 6 places, read back truncated
        EXPECT_NEAR(job.points[i].x / 1e6, fixes[i].longitude, 2e-6); // printed to 6 places, read back truncated
    }
    std::fclose(job.inputFile);
    std::fclose(job.outputFile);
}
