// The outer walk on literal pictures: start search, the transition table,
// the stop rules, the marks for the inner zones, cancel, and the messages
// after the walk.
#include "builder/BoundaryTracer.h"
#include "builder/Potok.h"
#include "builder/TrackInput.h"
#include "builder/WalkStep.h"
#include "platform/Beep.h"
#include "tests/builder/RasterPicture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using namespace testing_support;

namespace {

const std::string TableError = statusLine(StatusKind::Outer, texts::TableError);
const std::string OuterDone = statusLine(StatusKind::Outer, texts::OuterDone);

struct WalkOptions {
    int buildInner = 1;
    int buildOuter = 1;
    int verbose = 0;
    int filterOuter = 0;
    int strength = 2;
    int resolution = 1;
    TrackBounds bounds{};
    // Called on each verbose line with the number of lines so far.
    std::function<void(Potok&, int)> onVerboseLine;
};

struct Walk {
    std::int32_t stepCount = 0;
    CellPos start;
    std::vector<CellPos> written; // the cells of the point lines, in order
    std::vector<std::string> status;
    Picture after;
    int beeps = 0;
    Potok::WalkReport end;
};

// A status sink that can act on the walk's verbose lines.
class HookedStatus : public RecordingStatus {
public:
    std::function<void(int)> onAlert;
    int alerts = 0;
    void showStatus(StatusKind kind, const std::string& t) override
    {
        RecordingStatus::showStatus(kind, t);
        if (onAlert && kind == StatusKind::Alert && t.rfind("x1=", 0) == 0)
            onAlert(++alerts);
    }
};

// Runs traceOuterZone on the picture. With resolution 1, band width 0, no
// curvature and bounds at 0, a cell (x, y) is written as latitude H - y and
// longitude x micro-degrees, so the point lines decode back into cells.
Walk walk(const Picture& picture, const WalkOptions& o = {})
{
    InlineMainThread main;
    HookedStatus status;
    Potok job(main, status);
    job.buildInner = o.buildInner;
    job.buildOuter = o.buildOuter;
    job.verbose = o.verbose;
    job.filterOuter = o.filterOuter;
    job.resolution = o.resolution;
    job.bandWidth = 0;
    job.earthCurvature = 0;
    job.outerFilterStrength = o.strength;
    job.trackBounds = o.bounds;
    if (o.onVerboseLine)
        status.onAlert = [&](int n) { o.onVerboseLine(job, n); };
    Walk w;
    platform::setBeepHandler([&](int hz, int ms) {
        EXPECT_EQ(hz, 500);
        EXPECT_EQ(ms, 50);
        ++w.beeps;
    });
    job.outputFile = std::tmpfile();
    Raster raster = rasterFrom(picture);
    const OuterZoneWalk& walked = job.traceOuterZone(raster);
    platform::setBeepHandler(nullptr);

    w.stepCount = walked.stepCount;
    w.end = walked.report;
    EXPECT_EQ(job.outerWalk.end, walked.report.end);
    w.start = walked.start;
    w.status = status.lines;
    w.after = pictureOf(raster);
    std::rewind(job.outputFile);
    char line[128];
    while (std::fgets(line, sizeof line, job.outputFile)) {
        double lat = 0, lon = 0;
        EXPECT_EQ(std::sscanf(line, "%lf,%lf", &lat, &lon), 2) << line;
        const auto lonMicro = static_cast<std::int32_t>(std::lround(lon * 1e6)) - o.bounds.minX;
        const auto latMicro = static_cast<std::int32_t>(std::lround(lat * 1e6)) - o.bounds.minY;
        w.written.push_back({lonMicro / o.resolution, raster.height() - latMicro / o.resolution});
    }
    EXPECT_EQ(job.outerPointLines, static_cast<std::int64_t>(w.written.size()));
    // The ring the walk returns is the one the file holds.
    EXPECT_EQ(walked.ring.cells, w.written);
    EXPECT_EQ(walked.ring.points.size(), w.written.size());
    std::fclose(job.outputFile);
    return w;
}

// The vertices a walk hands on, and a walk's status lines dropped.
class RecordingZones : public ZoneSink {
public:
    std::vector<ZoneVertex> vertices;
    void vertex(const ZoneVertex& v) override { vertices.push_back(v); }
};
class QuietWalk : public WalkStatus {
public:
    void show(StatusKind, const std::string&) override {}
    void columnsDone(int) override {}
};

bool has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string cells(const std::vector<CellPos>& cs)
{
    std::string s;
    for (const CellPos& c : cs)
        s += "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
    return s;
}

} // namespace

// ---- the table ----

TEST(OuterTransitions, EveryRowFollowsTheClockwiseRuleAndExactlyTheListedMasksHaveRows)
{
    // Neighbours in clockwise order from N, with their mask bits and moves.
    const struct {
        unsigned bit;
        int dx, dy;
    } clockwise[8] = {{2, 0, -1}, {4, 1, -1},  {16, 1, 0}, {128, 1, 1},
                      {64, 0, 1}, {32, -1, 1}, {8, -1, 0}, {1, -1, -1}};
    const std::set<unsigned> listed = {7,   11,  14,  15,  20,  21,  22,  23,  30,  31,  43,  47,  55,  62,
                                       63,  104, 105, 107, 110, 111, 118, 119, 124, 143, 144, 148, 150, 151,
                                       155, 159, 175, 182, 183, 187, 191, 203, 206, 207, 208, 211, 212, 213,
                                       214, 215, 216, 217, 221, 224, 228, 232, 233, 235, 236, 237, 239, 240,
                                       241, 243, 244, 245, 246, 247, 248, 249, 252, 253};
    ASSERT_EQ(listed.size(), 66u);
    for (unsigned mask = 0; mask < 256; ++mask) {
        const outline_walk::Move m = outer_zone::Transitions[mask];
        EXPECT_EQ(m.listed, listed.count(mask) == 1) << "mask " << mask;
        if (!m.listed)
            continue;
        int k = 0;
        while (k < 8 && !(clockwise[k].dx == m.dx && clockwise[k].dy == m.dy))
            ++k;
        ASSERT_LT(k, 8) << "mask " << mask << " moves nowhere";
        EXPECT_TRUE(mask & clockwise[k].bit) << "mask " << mask << " moves onto a clear cell";
        EXPECT_FALSE(mask & clockwise[(k + 7) % 8].bit) << "mask " << mask << ": the cell before the move is set";
        EXPECT_NE(mask & (2 | 16 | 64 | 8), 2u | 16 | 64 | 8) << "mask " << mask << " has no clear side";
    }
    // Where the rule allows two moves, the table's choice.
    EXPECT_EQ(outer_zone::Transitions[14].dx, -1);  // N NE W: west, not north
    EXPECT_EQ(outer_zone::Transitions[203].dx, +1); // SE, not west
    EXPECT_EQ(outer_zone::Transitions[143].dx, -1); // west, not south-east
    EXPECT_FALSE(outer_zone::Transitions[41].listed);
    EXPECT_FALSE(outer_zone::Transitions[254].listed);
}

// ---- walks ----

struct WalkCase {
    const char* name;
    Picture before;
    CellPos start;
    std::int32_t stepCount; // 1: a table error
    std::vector<CellPos> written;
    Picture after;
};

class Walks : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walks, WalkMarksAndWrites)
{
    const WalkCase& c = GetParam();
    const Walk w = walk(c.before);
    EXPECT_EQ(w.start, c.start);
    EXPECT_EQ(w.stepCount, c.stepCount);
    EXPECT_EQ(cells(w.written), cells(c.written));
    EXPECT_EQ(show(w.after), show(c.after));
    EXPECT_EQ(has(w.status, TableError), c.stepCount == 1);
    EXPECT_EQ(has(w.status, OuterDone), c.stepCount != 1);
    EXPECT_EQ(w.beeps, c.stepCount != 1 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Outer, Walks,
    ::testing::Values(
        WalkCase{"Empty", {"...", "..."}, {3, 2}, 1, {{3, 2}}, {"...", "..."}},
        WalkCase{"SingleCell", {"...", ".#.", "..."}, {1, 1}, 1, {{1, 1}}, {"...", ".V.", "..."}},
        WalkCase{"OneCellLineMask16", {".....", ".###.", "....."}, {1, 1}, 1, {{1, 1}}, {".....", ".V##.", "....."}},
        WalkCase{"OneCellRingMask80",
                 {".....", ".###.", ".#.#.", ".###.", "....."},
                 {1, 1},
                 1,
                 {{1, 1}},
                 {".....", ".V##.", ".#.#.", ".###.", "....."}},
        WalkCase{"Block2x2", {"....", ".##.", ".##.", "...."}, {1, 1}, 5, {{2, 1}, {2, 2}, {1, 2}, {1, 1}},
                 {"....", ".VV.", ".VV.", "...."}},
        WalkCase{"Block3x3",
                 {".....", ".###.", ".###.", ".###.", "....."},
                 {1, 1},
                 9,
                 {{2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {1, 1}},
                 {".....", ".VVV.", ".V#V.", ".VVV.", "....."}},
        // Neighbours outside the raster read as clear.
        WalkCase{"Block3x3InTheCorner",
                 {"###.", "###.", "###.", "...."},
                 {0, 0},
                 9,
                 {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}},
                 {"VVV.", "V#V.", "VVV.", "...."}},
        // The start is the topmost band cell of the leftmost band column
        // (mask 212), and the first move goes round the notch diagonally.
        WalkCase{"BlockWithANotch",
                 {"......", "..###.", ".####.", ".####.", "......"},
                 {1, 2},
                 10,
                 {{2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}, {3, 3}, {2, 3}, {1, 3}, {1, 2}},
                 {"......", "..VVV.", ".V##V.", ".VVVV.", "......"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OuterWalk, WithoutBuildInnerNoCellChangesAndTheWalkIsTheSame)
{
    const Picture block = {"......", ".####.", ".####.", ".###..", "......"};
    WalkOptions off;
    off.buildInner = 0;
    const Walk without = walk(block, off);
    const Walk with = walk(block);
    EXPECT_EQ(show(without.after), show(block));
    EXPECT_EQ(cells(without.written), cells(with.written));
    EXPECT_EQ(without.stepCount, with.stepCount);
    EXPECT_NE(show(with.after), show(block));
}

TEST(OuterWalk, VerboseShowsMaskAndCellBeforeEachMove)
{
    WalkOptions o;
    o.verbose = 1;
    const Walk w = walk({"....", ".##.", ".##.", "...."}, o);
    const std::vector<std::string> expected = {"alert:  ",
                                               "inner:  ",
                                               "alert: x1=d0, x=1, y=1",
                                               "alert: x1=68, x=2, y=1",
                                               "alert: x1=b, x=2, y=2",
                                               "alert: x1=16, x=1, y=2",
                                               OuterDone};
    EXPECT_EQ(w.status, expected); // and no resolution hints in verbose mode
}

// A move depends only on the cell's neighbourhood, so a walk that stands on
// a cell a second time repeats itself and never closes. Here mask 175 (at the
// tip of a one-cell inlet, (4, 3)) sends the walk round a one-cell hole
// diagonal to the tip; back on the tip, it ends as a table error instead of
// circling to the step limit and passing for a success.
TEST(OuterWalk, RepeatedCellEndsTheWalkAsATableError)
{
    const Walk w = walk({".........",
                         ".#######.",
                         ".#######.",
                         ".####....",
                         ".###.###.",
                         ".#######.",
                         ".#######.",
                         "........."});
    EXPECT_EQ(w.stepCount, 1);
    EXPECT_EQ(w.end.end, Potok::WalkEnd::TableError);
    EXPECT_EQ(w.end.steps, 13);
    EXPECT_TRUE(has(w.status, TableError));
    EXPECT_FALSE(has(w.status, OuterDone));
    EXPECT_EQ(w.beeps, 0);
    // Round the hole (3,4) (4,5) (5,4), then the move back onto (4,3) is
    // refused and the unmoved cell is written once more.
    ASSERT_EQ(w.written.size(), 14u);
    EXPECT_EQ(cells({w.written.end() - 5, w.written.end()}), "(4,3)(3,4)(4,5)(5,4)(5,4)");
    EXPECT_EQ(show(w.after), show({".........",
                                   ".VVVVVVV.",
                                   ".####VVV.",
                                   ".###V....",
                                   ".##V.V##.",
                                   ".###V###.",
                                   ".#######.",
                                   "........."}));
}

TEST(OuterWalk, CancelEndsTheWalkBeforeTheNextStep)
{
    const Picture block = {".....", ".###.", ".###.", ".###.", "....."};
    WalkOptions o;
    o.verbose = 1;
    o.onVerboseLine = [](Potok& job, int n) {
        if (n == 3)
            job.Terminate();
    };
    const Walk w = walk(block, o);
    EXPECT_EQ(w.stepCount, 4); // three steps done
    EXPECT_EQ(w.end.end, Potok::WalkEnd::Cancelled);
    EXPECT_EQ(w.end.steps, 3);
    EXPECT_EQ(cells(w.written), "(2,1)(3,1)(3,2)");
    EXPECT_TRUE(has(w.status, OuterDone));
    EXPECT_EQ(w.beeps, 1);

    // Before the first step: the start was found (stepCount 1), nothing else.
    o.onVerboseLine = nullptr;
    InlineMainThread main;
    RecordingStatus status;
    Potok job(main, status);
    job.buildInner = 1;
    job.buildOuter = 1;
    job.outputFile = std::tmpfile();
    job.Terminate();
    Raster raster = rasterFrom(block);
    const OuterZoneWalk& walked = job.traceOuterZone(raster);
    EXPECT_EQ(walked.stepCount, 1);
    // Told as a cancel, not as the table error a step count of 1 also means.
    EXPECT_EQ(walked.report.end, Potok::WalkEnd::Cancelled);
    EXPECT_EQ(job.outerWalk.end, Potok::WalkEnd::Cancelled);
    EXPECT_TRUE(walked.ring.cells.empty());
    EXPECT_EQ(job.outerPointLines, 0);
    EXPECT_EQ(show(pictureOf(raster)), show(block));
    std::fclose(job.outputFile);
}

TEST(OuterWalk, StepLimitEndsALongWalkAsDoneWithAWarning)
{
    // A serpentine band, three cells thick, whose outline is far longer than
    // 150000 steps.
    const int width = 700, lanes = 140;
    Picture snake(static_cast<std::size_t>(lanes * 5 + 2), std::string(width, '.'));
    for (int lane = 0; lane < lanes; ++lane) {
        const int top = 1 + lane * 5;
        for (int y = top; y < top + 3; ++y)
            for (int x = 1; x < width - 1; ++x)
                snake[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
        if (lane + 1 < lanes) {
            const int x0 = lane % 2 == 0 ? width - 4 : 1;
            for (int y = top + 3; y < top + 5; ++y)
                for (int x = x0; x < x0 + 3; ++x)
                    snake[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
        }
    }
    WalkOptions o;
    o.buildOuter = 0; // nothing written; the walk still runs and marks
    const Walk w = walk(snake, o);
    EXPECT_EQ(w.stepCount, 150001);
    // Cut: the zone written would close straight back to its start.
    EXPECT_EQ(w.end.end, Potok::WalkEnd::StepLimit);
    EXPECT_EQ(w.end.steps, 150000);
    EXPECT_TRUE(w.written.empty());
    EXPECT_EQ(w.status.back(), statusLine(StatusKind::Outer, texts::OuterOziErrors));
    EXPECT_FALSE(has(w.status, OuterDone)); // buildOuter off

    o.buildOuter = 1;
    o.filterOuter = 1;
    const Walk written = walk(snake, o);
    ASSERT_GE(written.status.size(), 2u);
    EXPECT_EQ(written.status[written.status.size() - 2], OuterDone);
    EXPECT_EQ(written.status.back(), statusLine(StatusKind::Outer, texts::OuterOziErrors));
    EXPECT_EQ(written.beeps, 1);
}

TEST(OuterWalk, WithoutBuildOuterNothingIsWrittenOrAnnounced)
{
    WalkOptions o;
    o.buildOuter = 0;
    const Walk w = walk({".....", ".###.", ".###.", ".###.", "....."}, o);
    EXPECT_EQ(w.stepCount, 9);
    EXPECT_EQ(w.end.end, Potok::WalkEnd::Closed);
    EXPECT_EQ(w.end.steps, 8);
    EXPECT_TRUE(w.written.empty());
    EXPECT_EQ(w.status, (std::vector<std::string>{"alert:  ", "inner:  "}));
    EXPECT_EQ(w.beeps, 0);
}

// ---- resolution hints after the walk ----

TEST(OuterWalk, ResolutionHintsForLargeTracks)
{
    const auto hint = [](int resolution) { return statusLine(StatusKind::Alert, texts::useResolution(resolution)); };
    const struct {
        std::int32_t spanX, spanY;
        int resolution;
        int verbose;
        std::vector<std::string> alerts; // after the two blanking lines
    } cases[] = {
        {200000, 200000, 40, 0, {}},
        {200001, 0, 40, 0, {hint(50)}},
        {0, 200001, 40, 0, {hint(50)}},
        {300001, 0, 40, 0, {hint(50), hint(100)}},
        {0, 300001, 60, 0, {hint(100)}},
        {300001, 300001, 100, 0, {}},
        {300001, 300001, 40, 1, {}},
    };
    for (const auto& c : cases) {
        WalkOptions o;
        o.resolution = c.resolution;
        o.verbose = c.verbose;
        o.bounds = {-1000, -1000 + c.spanX, 55000000, 55000000 + c.spanY};
        const Walk w = walk({"....", ".##.", ".##.", "...."}, o);
        std::vector<std::string> alerts;
        for (const std::string& line : w.status)
            if (line.rfind("alert: ", 0) == 0 && line.rfind("alert: x1=", 0) != 0 && line != "alert:  ")
                alerts.push_back(line);
        EXPECT_EQ(alerts, c.alerts) << c.spanX << " x " << c.spanY << " at " << c.resolution;
        EXPECT_EQ(w.stepCount, 5);
    }
}

// ---- the straight-run filter on the outer outline ----

TEST(OuterFilter, BlockKeepsTheEndsOfItsStraightRuns)
{
    // Band at columns 2 to 21 and rows 3 to 12: a 56-step walk from (2, 3).
    Picture block(15, std::string(24, '.'));
    for (int y = 3; y <= 12; ++y)
        for (int x = 2; x <= 21; ++x)
            block[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
    const struct {
        int strength;
        std::vector<CellPos> written;
    } cases[] = {
        {1, {{3, 3}, {21, 4}, {20, 12}, {2, 11}}},
        {2, {{3, 3}, {21, 5}, {19, 12}, {2, 10}}},
        // No cell strays more than 10 rows from the base row.
        {10, {{3, 3}}},
    };
    for (const auto& c : cases) {
        WalkOptions o;
        o.filterOuter = 1;
        o.strength = c.strength;
        const Walk w = walk(block, o);
        EXPECT_EQ(w.stepCount, 57);
        EXPECT_EQ(cells(w.written), cells(c.written)) << "strength " << c.strength;
    }
}

TEST(OuterFilter, SmallBlockWritesOnlyItsFirstCell)
{
    WalkOptions o;
    o.filterOuter = 1;
    EXPECT_EQ(cells(walk({".....", ".###.", ".###.", ".###.", "....."}, o).written), "(2,1)");
}

TEST(OuterFilter, RunOfAThousandCellsIsCutAtIndex999)
{
    NoZoneOutput sink;
    QuietWalk status;
    const WalkSetup setup;
    WalkedRing ring;
    ZoneWalk walk(setup, sink, status);
    walk.ring = &ring;
    std::vector<CellPos> written;
    std::size_t lines = 0;
    for (int x = 0; x <= 2000; ++x) {
        walk.filterRunCell({x, 0}, 2, 2, 2, 0);
        if (ring.cells.size() != lines) {
            lines = ring.cells.size();
            written.push_back({x, 0});
        }
    }
    // The first cell, the cell stored at index 999, and the one stored at
    // index 999 of the next run, whose base is the cut cell.
    EXPECT_EQ(cells(written), "(0,0)(999,0)(1998,0)");
    EXPECT_EQ(cells(ring.cells), cells(written));
}

// ---- cell to coordinate ----

TEST(CellPoint, ConvertsBackWithTheRasterizersGeometry)
{
    // Band width 10, resolution 20, a raster of 100 rows; the track's bounds
    // from 37 and 55 degrees, mean latitude 55.
    const TrackExtent extent{0, {37000000, 37100000, 55000000, 55100000}, 55};
    // The vertex as its point line carries it, read back.
    auto written = [&](bool curvature, CellPos cell) {
        WalkSetup setup;
        setup.frame = RasterFrame(extent, 20, 10, curvature, 100);
        RecordingZones sink;
        QuietWalk status;
        WalkedRing ring;
        ZoneWalk walk(setup, sink, status);
        walk.ring = &ring;
        walk.writeCellPoint(cell, 0);
        EXPECT_EQ(sink.vertices.size(), 1u);
        EXPECT_EQ(ring.points, (Ring{sink.vertices.at(0).point}));
        const ZoneVertex& v = sink.vertices.at(0);
        EXPECT_EQ(v.cell, cell);
        const std::string line = plt::formatPointLine(v.point.lat, v.point.lon, v.breakCode, v.lastValue);
        double lat = 0, lon = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "%lf,%lf", &lat, &lon), 2) << line;
        return std::pair{std::lround(lat * 1e6), std::lround(lon * 1e6)};
    };
    // Column 105: D = (105 - 5) * 20 = 2000 micro-degrees east of minX,
    // divided by cos(55 * 3.14 / 180) = 0.57398 -> 3484.47, truncated.
    EXPECT_EQ(written(true, {105, 50}).second, 37000000 + 3484);
    EXPECT_EQ(written(false, {105, 50}).second, 37000000 + 2000);
    // Row H - bandWidth / 2 holds the southernmost points; each row up adds
    // one resolution step.
    EXPECT_EQ(written(false, {105, 95}).first, 55000000);
    EXPECT_EQ(written(false, {105, 94}).first, 55000000 + 20);
    EXPECT_EQ(written(false, {105, 5}).first, 55000000 + 90 * 20);
}
