// The measured corridor: the grid search against all pairs, and the sample's
// summary against a brute-force computation from the files alone.
#include "builder/Texts.h"
#include "builder/TrackInput.h"
#include "results/Corridor.h"
#include "tests/cli/CliProcess.h"
#include "tools/trackgen/TrackGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace testing_support;

namespace {

double bruteForce(const std::vector<PlanePoint>& track, bool closed, PlanePoint p)
{
    double best = std::numeric_limits<double>::infinity();
    const std::size_t n = track.size();
    const std::size_t segments = n < 2 ? n : closed ? n : n - 1;
    for (std::size_t s = 0; s < segments; ++s)
        best = std::min(best, squaredDistanceToSegment(p, track[s], track[(s + 1) % n]));
    return std::sqrt(best);
}

std::vector<PlanePoint> inPlane(const std::vector<TrackPoint>& track, const PlaneFrame& frame)
{
    std::vector<PlanePoint> plane;
    for (const TrackPoint& p : track)
        plane.push_back(frame({p.x, p.y}));
    return plane;
}

// A small deterministic generator for query points and jumping tracks.
struct Lcg {
    std::uint64_t state;
    double next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    }
};

std::vector<TrackPoint> generated(trackgen::TrackKind kind, int points, std::uint64_t seed)
{
    trackgen::TrackOptions options;
    options.kind = kind;
    options.pointCount = points;
    options.seed = seed;
    std::vector<TrackPoint> track;
    for (const trackgen::Fix& f : trackgen::generateTrack(options))
        track.push_back({plt::toMicroDegrees(f.longitude), plt::toMicroDegrees(f.latitude)});
    return track;
}

} // namespace

TEST(Corridor, SquaredDistanceToSegment)
{
    const struct {
        PlanePoint p, a, b;
        double expected;
    } cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, 9},    // beside the segment: the perpendicular
        {{-3, 4}, {0, 0}, {10, 0}, 25},  // before its start: the start point
        {{13, -4}, {0, 0}, {10, 0}, 25}, // past its end: the end point
        {{3, 4}, {0, 0}, {0, 0}, 25},    // a segment of zero length is a point
        {{1, 1}, {0, 0}, {2, 2}, 0},     // on a slanted segment
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(squaredDistanceToSegment(c.p, c.a, c.b), c.expected) << c.p.x << "," << c.p.y;
}

// The grid finds exactly the distance that comparing every segment finds:
// realistic tracks of each kind (with their long stops), open and closed, a
// track that jumps across its whole box (long segments through many cells),
// and cells far smaller and far larger than the distances asked for.
TEST(Corridor, GridAgreesWithBruteForce)
{
    struct Case {
        std::string name;
        std::vector<TrackPoint> track;
        double cellSize;
    };
    std::vector<Case> cases;
    for (const trackgen::TrackKind kind : trackgen::AllKinds)
        cases.push_back({trackgen::kindName(kind), generated(kind, 3000, 3), 300});
    Lcg jump{11};
    std::vector<TrackPoint> jumping;
    for (int i = 0; i < 500; ++i)
        jumping.push_back({37000000 + static_cast<std::int32_t>(jump.next() * 80000),
                           55000000 + static_cast<std::int32_t>(jump.next() * 20000)});
    cases.push_back({"jumping", jumping, 300});
    cases.push_back({"road, tiny cells", generated(trackgen::TrackKind::Road, 2000, 5), 1});
    cases.push_back({"road, one cell", generated(trackgen::TrackKind::Road, 2000, 5), 1e9});
    cases.push_back({"two points", {{37000000, 55000000}, {37001000, 55000000}}, 300});

    Lcg random{7};
    for (const Case& c : cases) {
        PlaneFrame frame{c.track[0].x, c.track[0].y, 0.574, {}};
        for (const TrackPoint& p : c.track) {
            frame.minX = std::min(frame.minX, p.x);
            frame.minY = std::min(frame.minY, p.y);
        }
        const std::vector<PlanePoint> plane = inPlane(c.track, frame);
        double maxX = 0, maxY = 0;
        for (const PlanePoint& p : plane) {
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        for (const bool closed : {false, true}) {
            TrackDistance distance(c.track, frame, closed, c.cellSize);
            // Near the track, as the zones' vertices lie, and anywhere in and
            // well around its box.
            for (int i = 0; i < 400; ++i) {
                const PlanePoint& near = plane[static_cast<std::size_t>(random.next() * plane.size())];
                const PlanePoint q = i % 2 ? PlanePoint{near.x + (random.next() - 0.5) * 800,
                                                        near.y + (random.next() - 0.5) * 800}
                                           : PlanePoint{(random.next() * 1.6 - 0.3) * (maxX + 1),
                                                        (random.next() * 1.6 - 0.3) * (maxY + 1)};
                ASSERT_EQ(distance(q), bruteForce(plane, closed, q))
                    << c.name << (closed ? ", closed" : "") << ", query " << q.x << "," << q.y;
            }
        }
    }
}

TEST(Corridor, ClosingSegmentAndSinglePoint)
{
    const PlaneFrame frame{0, 0, 1.0, {}};
    // A U: the vertex in its mouth is near only the segment that closes it.
    const std::vector<TrackPoint> u = {{0, 1000}, {0, 0}, {1000, 0}, {1000, 1000}};
    const std::vector<PlanePoint> vertex = {{500, 1010}};
    EXPECT_DOUBLE_EQ(measureCorridor(u, frame, true, vertex, 100, 1.0)->farthestMetres, 10);
    EXPECT_DOUBLE_EQ(measureCorridor(u, frame, false, vertex, 100, 1.0)->farthestMetres, std::hypot(500, 10));

    const std::vector<TrackPoint> one = {{10, 10}};
    const auto single = measureCorridor(one, frame, false, {{13, 14}, {10, 20}}, 100, 2.0);
    ASSERT_TRUE(single);
    EXPECT_DOUBLE_EQ(single->nearestMetres, 10);
    EXPECT_DOUBLE_EQ(single->farthestMetres, 20);

    EXPECT_FALSE(measureCorridor(u, frame, false, {}, 100, 1.0));
}

// The sample's summary carries its corridor, and the figures are what
// comparing every vertex with every segment gives, worked out here from the
// input track and the written file alone.
TEST(Corridor, SampleSummaryAgreesWithBruteForce)
{
    TempDir dir;
    const std::string out = dir.path("out.plt");
    const cli_process::Result r = cli_process::run(dir, {cli_process::sample(), out});
    ASSERT_EQ(r.status, 0) << r.err;

    // The drawn track: points as the build reads them, from the last repeat
    // of the first point on; bounds and mean latitude as the build takes them.
    std::vector<std::pair<std::int32_t, std::int32_t>> points; // lon, lat micro-degrees
    {
        std::istringstream in(readFile(cli_process::sample()));
        std::string line;
        for (int i = 0; i < 6; ++i)
            std::getline(in, line);
        double lat = 0, lon = 0;
        int code = 0;
        while (std::getline(in, line)) {
            plt::parsePointLine(line, lat, lon, code);
            points.push_back({plt::toMicroDegrees(lon), plt::toMicroDegrees(lat)});
        }
    }
    ASSERT_EQ(points.size(), 1500u);
    std::size_t first = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        first += points[i] == points[0];
    std::int32_t minX = points[0].first, minY = points[0].second, maxY = minY;
    for (std::size_t i = first; i < points.size(); ++i) {
        minX = std::min(minX, points[i].first);
        minY = std::min(minY, points[i].second);
        maxY = std::max(maxY, points[i].second);
    }
    const int meanLatitude = (maxY + minY) / 2000000;
    const double factor = std::cos(static_cast<double>(meanLatitude * 3.14L / 180.0L));
    const auto plane = [&](std::int32_t lon, std::int32_t lat) {
        return PlanePoint{(static_cast<double>(lon) - minX) * factor, static_cast<double>(lat) - minY};
    };
    std::vector<PlanePoint> track;
    for (std::size_t i = first; i < points.size(); ++i)
        track.push_back(plane(points[i].first, points[i].second));

    // The outer zone: the written lines before the first with code 1.
    std::istringstream in(readFile(out));
    std::string line;
    for (int i = 0; i < 6; ++i)
        std::getline(in, line);
    double nearest = std::numeric_limits<double>::infinity(), farthest = 0;
    int vertices = 0;
    while (std::getline(in, line)) {
        double lat = 0, lon = 0;
        int code = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf ,%lf ,%d", &lat, &lon, &code), 3);
        if (code == 1)
            break;
        const double d = bruteForce(track, false, plane(static_cast<std::int32_t>(std::llround(lon * 1e6)),
                                                        static_cast<std::int32_t>(std::llround(lat * 1e6))));
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
        ++vertices;
    }
    ASSERT_GT(vertices, 10);
    const double metresPerMicroDegree = 3.14 / 180 * 6.378e6 * 1e-6;
    char expected[128];
    std::snprintf(expected, sizeof expected, "; corridor %.1f to %.1f m from the track, permitted deviation 33 m\n",
                  nearest * metresPerMicroDegree, farthest * metresPerMicroDegree);
    EXPECT_TRUE(cli_process::contains(r.err, ", file " + out + "; " + texts::trackSize(1500, 1) + expected))
        << r.err << "\nexpected" << expected;
    // The band is 33 m wide each side; the filtered outline keeps the
    // vertices around that distance.
    EXPECT_GT(nearest * metresPerMicroDegree, 20);
    EXPECT_LT(farthest * metresPerMicroDegree, 45);
}

TEST(Corridor, SummaryWithoutOuterZone)
{
    TempDir dir;
    const cli_process::Result r = cli_process::run(dir, {"--no-outer", cli_process::sample(), dir.path("o.plt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(cli_process::contains(r.err, "; corridor not measured (no outer zone), permitted deviation 33 m\n"))
        << r.err;
}
