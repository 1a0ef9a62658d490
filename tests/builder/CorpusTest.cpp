// Generated vehicle tracks through the build's steps: every outline the
// rasterizer draws must be walkable by the outer table, and every hole of the
// band must be traced exactly once as an inner zone. One shard per kind
// of track; across each shard every even band width from 4 to 42 and
// resolutions from 10 to 200 occur, and a twentieth of the builds use the
// window's defaults (band width 20, resolution 30) where the track allows.
#include "builder/Potok.h"
#include "tests/builder/InnerZoneAudit.h"
#include "tests/support/TestSupport.h"
#include "tools/trackgen/TrackGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

using namespace testing_support;

namespace {

constexpr int TracksPerKind = 100;

struct Case {
    trackgen::TrackOptions track;
    BuildParameters params;
};

// Deterministic parameters for track i of a kind. The resolution is kept
// coarse enough that the raster stays at a few million cells and the outline
// well below the walk's step limit; within that it sweeps 10 to 200.
Case makeCase(trackgen::TrackKind kind, int i, const std::vector<trackgen::Fix>* fixes = nullptr)
{
    const int k = static_cast<int>(kind);
    std::mt19937 rnd(static_cast<std::uint32_t>(1000 * k + i + 1));
    auto unit = [&] { return static_cast<double>(rnd()) / 4294967296.0; };
    Case c;
    c.track.kind = kind;
    c.track.seed = static_cast<std::uint64_t>(1000 * k + i + 1);
    c.track.pointCount = static_cast<int>(std::exp(std::log(100.0) + unit() * std::log(50.0)));
    c.track.spanDegrees = std::exp(std::log(0.005) + unit() * std::log(60.0));
    c.track.latitude = (unit() < 0.5 ? -1 : 1) * (40 + 30 * unit());
    c.track.longitude = -179 + 358 * unit();
    BuildParameters& p = c.params;
    p.bandWidth = 4 + 2 * (i % 20);
    p.resolution = 10 + 2 * ((i * 37 + k * 11) % 96);
    p.earthCurvature = i % 5 != 0;
    p.closeTrack = i % 4 == 1;
    p.filterOuter = i % 3 != 0;
    p.outerStrength = 1 + i % 10;
    p.innerStrength = 1 + (i + 3) % 10;
    if (i % 20 == 8) // band width 20: the window's defaults
        p.resolution = 30;
    if (fixes) {
        double length = 0, lonSpan = 0, latSpan = 0;
        double minLon = fixes->front().longitude, maxLon = minLon;
        double minLat = fixes->front().latitude, maxLat = minLat;
        const double lonScale = p.earthCurvature ? std::cos(c.track.latitude * 3.14159265 / 180) : 1.0;
        for (std::size_t n = 1; n < fixes->size(); ++n) {
            const auto& a = (*fixes)[n - 1];
            const auto& b = (*fixes)[n];
            length += std::hypot((b.longitude - a.longitude) * 1e6 * lonScale, (b.latitude - a.latitude) * 1e6);
            minLon = std::min(minLon, b.longitude), maxLon = std::max(maxLon, b.longitude);
            minLat = std::min(minLat, b.latitude), maxLat = std::max(maxLat, b.latitude);
        }
        lonSpan = (maxLon - minLon) * 1e6 * lonScale;
        latSpan = (maxLat - minLat) * 1e6;
        const double least =
            std::max({length / 30000, std::max(lonSpan, latSpan) / 3000, std::sqrt(lonSpan * latSpan / 4e6)});
        while (p.resolution < least)
            p.resolution += 2;
    }
    return c;
}

struct Tally {
    int builds = 0;
    int outerClosed = 0;
    int completed = 0; // outer closed and, where built, the inner zones too
    std::int64_t holes = 0, zones = 0;
    std::int64_t steps = 0;
    int resolutionMin = 1000, resolutionMax = 0;
    std::vector<bool> widths = std::vector<bool>(43, false);
};

// Every hole of the band (a 4-connected region of Background cells that does
// not reach the raster's edge) is traced exactly once, as a zone that starts
// on the Band cell above one of the hole's cells and comes back to it, in as
// many moves as a walk by the inner table takes from there; no zone ends in
// a table error or at the step limit.
void checkInnerZones(const Raster& raster, const Potok& job, const InnerZonesWalk& walked,
                     const std::vector<std::string>& lines, Tally& tally)
{
    const inner_audit::Holes holes(raster);
    tally.holes += holes.count();
    tally.zones += static_cast<std::int64_t>(walked.zones.size());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), statusLine(StatusKind::Outer, texts::TableError)), 0)
        << "table error in a zone, mask " << walked.lastMask << " at (" << walked.last.x << ", " << walked.last.y
        << ")";
    EXPECT_NE(walked.stepCount, 1);
    EXPECT_LE(walked.stepCount, inner_zones::StepLimit) << "step limit";
    EXPECT_EQ(walked.cut.end, WalkEnd::NotWalked);
    EXPECT_EQ(job.innerZonesWritten, static_cast<int>(walked.zones.size()));
    EXPECT_EQ(walked.rings.size(), walked.zones.size());

    std::vector<int> zonesOfHole(holes.count() + 1, 0);
    for (const ZoneTrace& z : walked.zones) {
        const std::string where = "zone from (" + std::to_string(z.start.x) + ", " + std::to_string(z.start.y) + ")";
        EXPECT_EQ(z.end, WalkEnd::Closed) << where << " did not close after " << z.moves << " moves";
        EXPECT_EQ(inner_audit::replayZone(raster, z.start), z.moves) << where;
        const std::uint32_t hole = holes.at({z.start.x, z.start.y + 1});
        EXPECT_NE(hole, 0u) << where << " starts outside the outline";
        ++zonesOfHole[hole];
    }
    for (std::uint32_t h = 1; h <= holes.count(); ++h) {
        const CellPos c = holes.first(h);
        EXPECT_EQ(zonesOfHole[h], 1) << "hole at (" << c.x << ", " << c.y << ")";
    }
}

// A build run step by step in Execute's order, up to the outer walk;
// traceInner() then runs the hole search, whose returned zones the audit
// checks. A step runs only when the one before it went through.
struct StepwiseBuild {
    InlineMainThread main;
    RecordingStatus status;
    Potok job{main, status};
    Raster raster;
    int pointsRead = 0;
    bool drawn = false;
    OuterZoneWalk outer;

    StepwiseBuild(const std::string& input, const std::string& output, const BuildParameters& params)
    {
        applyParameters(job, params);
        job.inputName = input;
        job.inputFile = std::fopen(input.c_str(), "rb");
        job.outputFile = std::fopen(output.c_str(), "wb");
        if (!job.inputFile || !job.outputFile)
            return;
        std::int32_t allocated = 0;
        pointsRead = job.readTrack(allocated);
        if (pointsRead <= 0)
            return;
        job.computeBounds();
        drawn = job.drawTrack(raster);
        if (drawn)
            outer = job.traceOuterZone(raster);
    }
    ~StepwiseBuild()
    {
        if (job.inputFile)
            std::fclose(job.inputFile);
        if (job.outputFile)
            std::fclose(job.outputFile);
    }
    StepwiseBuild(const StepwiseBuild&) = delete;
    StepwiseBuild& operator=(const StepwiseBuild&) = delete;

    bool outerClosed() const { return outer.closed() && outer.last == outer.start; }
    const InnerZonesWalk& traceInner() { return job.traceInnerZones(raster); }
};

} // namespace

class Corpus : public ::testing::TestWithParam<trackgen::TrackKind> {};

TEST_P(Corpus, EveryOuterWalkClosesAndEveryHoleIsTracedOnce)
{
    const trackgen::TrackKind kind = GetParam();
    TempDir dir;
    Tally tally;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < TracksPerKind; ++i) {
        const Case plain = makeCase(kind, i);
        const std::vector<trackgen::Fix> fixes = trackgen::generateTrack(plain.track);
        const Case c = makeCase(kind, i, &fixes);
        const std::string name = std::string(trackgen::kindName(kind)) + "-" + std::to_string(i);
        const std::string input = dir.path(name + ".plt");
        ASSERT_TRUE(trackgen::writePlt(input, fixes, name));
        SCOPED_TRACE(name + ": " + std::to_string(c.track.pointCount) + " points, span " +
                     std::to_string(c.track.spanDegrees) + ", latitude " + std::to_string(c.track.latitude) +
                     ", band width " + std::to_string(c.params.bandWidth) + ", resolution " +
                     std::to_string(c.params.resolution));

        StepwiseBuild build(input, dir.path("out.plt"), c.params);
        ASSERT_EQ(build.pointsRead, c.track.pointCount);
        ASSERT_TRUE(build.drawn);
        const Potok& job = build.job;
        const OuterZoneWalk& outer = build.outer;
        const std::vector<std::string>& lines = build.status.lines;

        ++tally.builds;
        tally.steps += outer.stepCount;
        tally.resolutionMin = std::min(tally.resolutionMin, c.params.resolution);
        tally.resolutionMax = std::max(tally.resolutionMax, c.params.resolution);
        tally.widths[static_cast<std::size_t>(c.params.bandWidth)] = true;
        const bool tableError = std::find(lines.begin(), lines.end(),
                                          statusLine(StatusKind::Outer, texts::TableError)) != lines.end();
        EXPECT_FALSE(tableError) << "at (" << outer.last.x << ", " << outer.last.y << "), mask " << outer.lastMask;
        EXPECT_NE(outer.stepCount, 1);
        EXPECT_LE(outer.stepCount, 150000) << "step limit";
        EXPECT_TRUE(build.outerClosed()) << "the walk did not close";
        EXPECT_GT(job.outerPointLines, 0);
        EXPECT_EQ(static_cast<std::int64_t>(outer.ring.points.size()), job.outerPointLines);
        const bool outerClosed = !tableError && outer.stepCount > 1 && outer.stepCount <= 150000;
        tally.outerClosed += outerClosed;
        bool innerCompleted = true;
        if (outerClosed && job.buildInner == 1) {
            // The zones the hole search returns, against the band's holes.
            const std::size_t linesBefore = lines.size();
            const InnerZonesWalk& inner = build.traceInner();
            checkInnerZones(build.raster, job, inner, {lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), lines.end()},
                            tally);
            innerCompleted = inner.stepCount != 1;
        }
        tally.completed += outerClosed && innerCompleted;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (int w = 4; w <= 42; w += 2)
        EXPECT_TRUE(tally.widths[static_cast<std::size_t>(w)]) << "band width " << w << " not covered";
    std::printf("corpus %s: %d builds, outer walks closed %d, builds completed %d (%.1f%%), resolutions %d..%d, "
                "%lld outer steps, holes %lld, inner zones %lld, %.2f s\n",
                trackgen::kindName(kind), tally.builds, tally.outerClosed, tally.completed,
                100.0 * tally.completed / std::max(1, tally.builds), tally.resolutionMin, tally.resolutionMax,
                static_cast<long long>(tally.steps), static_cast<long long>(tally.holes),
                static_cast<long long>(tally.zones), seconds);
}

// A long track with loops along a parallel makes a raster of 140 rows and
// 40,000 columns, whose tiles are lower than 64 rows; along a meridian, one
// of 140 columns, whose tiles are narrower than 64 columns. The searches that read columns a chunk
// of rows at a time must find every hole there too.
TEST(CorpusShapes, LowAndNarrowRastersHaveEveryHoleTracedOnce)
{
    TempDir dir;
    for (const bool alongParallel : {true, false}) {
        std::vector<trackgen::Fix> fixes;
        for (int i = 1; i <= 1750; ++i) {
            const double along = 0.0004 * i;
            fixes.push_back({0, along});
            if (i % 60 == 0)
                for (int a = 0; a <= 360; a += 10) {
                    const double r = a * 3.14159265358979 / 180;
                    fixes.push_back({0.0006 * std::sin(r), along + 0.002 * (1 - std::cos(r))});
                }
        }
        for (trackgen::Fix& f : fixes) {
            const double across = f.latitude, along = f.longitude;
            f.latitude = alongParallel ? 55.75 + across : 50.0 + 0.6 * along;
            f.longitude = alongParallel ? 37.0 + along : 37.0 + 1.56 * across; // 1 / cos(50.2 degrees)
        }
        const std::string input = dir.path(alongParallel ? "low.plt" : "narrow.plt");
        ASSERT_TRUE(trackgen::writePlt(input, fixes, "shape"));
        SCOPED_TRACE(input);

        BuildParameters params;
        params.resolution = 10;
        StepwiseBuild build(input, dir.path("out.plt"), params);
        ASSERT_EQ(build.pointsRead, static_cast<int>(fixes.size()));
        ASSERT_TRUE(build.drawn);
        const Raster& raster = build.raster;
        if (alongParallel)
            EXPECT_LT(raster.tileHeight(), 64) << raster.width() << " x " << raster.height();
        else
            EXPECT_LT(raster.tileWidth(), 64) << raster.width() << " x " << raster.height();
        ASSERT_TRUE(build.outerClosed()) << "the outer walk did not close";
        const InnerZonesWalk& inner = build.traceInner();
        Tally tally;
        checkInnerZones(raster, build.job, inner, build.status.lines, tally);
        EXPECT_GE(tally.holes, 25);
    }
}

INSTANTIATE_TEST_SUITE_P(Tracks, Corpus, ::testing::ValuesIn(trackgen::AllKinds), [](const auto& info) {
    std::string name = trackgen::kindName(info.param);
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    return name;
});
