// Inner zones on literal rasters: '#' Band, '.' Background, 'V' Visited.
// Each picture has its outer outline already marked Visited, as the clockwise
// outer walk leaves it, and goes straight into traceInnerZones.
#include "builder/BoundaryTracer.h"
#include "builder/InnerZones.h"
#include "tests/builder/RasterPicture.h"
#include "platform/EventQueue.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace testing_support;

namespace {

struct Rect {
    int x0, y0, x1, y1; // inclusive
};

// A rectangular band with rectangular holes. The clockwise walk round a
// rectangle stands on every cell of its border, so the border is Visited.
std::vector<std::string> rectangleBand(int width, int height, Rect band, const std::vector<Rect>& holes)
{
    std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
    for (int y = band.y0; y <= band.y1; ++y)
        for (int x = band.x0; x <= band.x1; ++x)
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                (x == band.x0 || x == band.x1 || y == band.y0 || y == band.y1) ? 'V' : '#';
    for (const Rect& h : holes)
        for (int y = h.y0; y <= h.y1; ++y)
            for (int x = h.x0; x <= h.x1; ++x)
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '.';
    return rows;
}

// Records the status calls and, once `when` says so, asks the job to stop:
// the way the window's cancel button reaches a running build.
class CancelOn : public RecordingStatus {
public:
    std::function<bool(const std::string& line)> when = [](const std::string&) { return false; };
    std::function<bool(int progress)> whenProgress = [](int) { return false; };
    Potok* job = nullptr;

    void showStatus(StatusKind kind, const std::string& t) override
    {
        RecordingStatus::showStatus(kind, t);
        if (kind != StatusKind::Input && kind != StatusKind::Output)
            check();
    }
    void showProgress(int p) override
    {
        RecordingStatus::showProgress(p);
        if (whenProgress(p))
            job->Terminate();
    }

private:
    void check()
    {
        if (when(lines.back()))
            job->Terminate();
    }
};

struct Setup {
    int bandWidth = 2;
    bool filter = false;
    int strength = 2;
    bool verbose = false;
    // Run the outer walk (unfiltered) on the picture first, as Execute does;
    // the picture then holds no Visited cell of its own.
    bool outerWalk = false;
};

struct PointLine {
    CellPos cell;
    int code = 0;
    int last = 0;
    friend bool operator==(const PointLine&, const PointLine&) = default;
};

struct Traced {
    std::vector<PointLine> points;
    std::vector<std::string> status;
    std::vector<int> progress;
    std::int32_t stepCount = 0;
    int zones = 0;
    Potok::WalkReport cut; // the zone that ended the search early
    std::vector<std::string> picture; // the raster afterwards

    std::vector<CellPos> cells() const
    {
        std::vector<CellPos> c;
        for (const PointLine& p : points)
            c.push_back(p.cell);
        return c;
    }
};

// Resolution 1 and bounds at one degree make each point line a cell again:
// latitude = one degree + (height - row - bandWidth / 2) micro-degrees,
// longitude = one degree + (column - bandWidth / 2) micro-degrees.
constexpr std::int32_t Origin = 1000000;

Traced traceHoles(const std::vector<std::string>& picture, const Setup& setup = {}, CancelOn* status = nullptr)
{
    InlineMainThread main;
    CancelOn ownStatus;
    CancelOn& sink = status ? *status : ownStatus;
    Potok job(main, sink);
    sink.job = &job;
    job.bandWidth = setup.bandWidth;
    job.resolution = 1;
    job.earthCurvature = 0;
    job.buildInner = 1;
    job.filterInner = setup.filter ? 1 : 0;
    job.verbose = setup.verbose ? 1 : 0;
    job.trackBounds = TrackBounds{Origin, Origin + 1000, Origin, Origin + 1000};
    job.innerFilterStrength = setup.strength;
    job.outputFile = std::tmpfile();

    Raster raster = rasterFrom(picture);
    if (setup.outerWalk) {
        job.buildOuter = 1;
        job.filterOuter = 0;
        EXPECT_NE(job.traceOuterZone(raster).stepCount, 1) << "the outer walk failed";
    }
    const InnerZonesWalk& walked = job.traceInnerZones(raster);

    Traced t;
    std::rewind(job.outputFile);
    char buf[256];
    while (std::fgets(buf, sizeof buf, job.outputFile)) {
        int latDeg, latMicro, lonDeg, lonMicro;
        PointLine p;
        EXPECT_EQ(std::sscanf(buf, " %d.%d, %d.%d,%d, %d", &latDeg, &latMicro, &lonDeg, &lonMicro, &p.code, &p.last),
                  6)
            << buf;
        const std::int32_t lat = latDeg * 1000000 + latMicro - Origin;
        const std::int32_t lon = lonDeg * 1000000 + lonMicro - Origin;
        p.cell = {lon + setup.bandWidth / 2, raster.height() - setup.bandWidth / 2 - lat};
        t.points.push_back(p);
    }
    std::fclose(job.outputFile);
    EXPECT_EQ(static_cast<std::int64_t>(t.points.size()), job.pointLinesWritten);
    t.status = sink.lines;
    t.progress = sink.progress;
    t.stepCount = walked.stepCount;
    t.zones = job.innerZonesWritten;
    t.cut = walked.cut;
    EXPECT_EQ(job.innerWalk.end, walked.cut.end);
    // The rings the search returns are the zones' lines of the file, one
    // ring from each line with code 1 on.
    EXPECT_EQ(walked.rings.size(), static_cast<std::size_t>(t.zones));
    std::vector<CellPos> ringCells;
    for (const WalkedRing& ring : walked.rings) {
        EXPECT_EQ(ring.points.size(), ring.cells.size());
        ringCells.insert(ringCells.end(), ring.cells.begin(), ring.cells.end());
    }
    const std::vector<CellPos> lineCells = t.cells();
    if (ringCells.size() <= lineCells.size())
        EXPECT_EQ(ringCells, std::vector<CellPos>(lineCells.end() - static_cast<std::ptrdiff_t>(ringCells.size()),
                                                  lineCells.end()));
    else
        ADD_FAILURE() << "more ring vertices than point lines";
    t.picture = pictureOf(raster);
    return t;
}

std::vector<std::string> columnStatus(int fromColumn, int toColumn, int width)
{
    std::vector<std::string> lines;
    for (int x = fromColumn; x <= toColumn; ++x)
        lines.push_back(statusLine(StatusKind::Progress, texts::columnsDone(x * 100 / width)));
    return lines;
}

std::vector<std::string> withoutColumnStatus(const std::vector<std::string>& lines)
{
    std::vector<std::string> rest;
    for (const std::string& l : lines)
        if (!l.starts_with(statusLine(StatusKind::Progress, "")))
            rest.push_back(l);
    return rest;
}

// The band cells that share a side with a rectangular hole.
std::set<std::pair<int, int>> sideCells(Rect h)
{
    std::set<std::pair<int, int>> s;
    for (int x = h.x0; x <= h.x1; ++x) {
        s.insert({x, h.y0 - 1});
        s.insert({x, h.y1 + 1});
    }
    for (int y = h.y0; y <= h.y1; ++y) {
        s.insert({h.x0 - 1, y});
        s.insert({h.x1 + 1, y});
    }
    return s;
}

// Cells that turned from Band to Visited.
std::set<std::pair<int, int>> newlyVisited(const std::vector<std::string>& before,
                                           const std::vector<std::string>& after)
{
    std::set<std::pair<int, int>> s;
    for (std::size_t y = 0; y < before.size(); ++y)
        for (std::size_t x = 0; x < before[y].size(); ++x) {
            EXPECT_TRUE(before[y][x] == after[y][x] || (before[y][x] == '#' && after[y][x] == 'V'))
                << "cell " << x << ", " << y << " changed from " << before[y][x] << " to " << after[y][x];
            if (before[y][x] != after[y][x])
                s.insert({static_cast<int>(x), static_cast<int>(y)});
        }
    return s;
}

// ---------------------------------------------------------------------------
// The transition table

TEST(InnerTransitionTable, ListsExactlyTheFortyNineMasksAndEachMoveObeysTheRule)
{
    const std::set<int> listed = {11,  15,  22,  23,  31,  43,  47,  55,  63,  104, 105, 107, 109,
                                  110, 111, 118, 148, 150, 151, 159, 182, 183, 191, 203, 207, 208,
                                  211, 212, 214, 215, 224, 232, 233, 235, 236, 237, 238, 239, 240,
                                  241, 243, 244, 245, 246, 247, 248, 249, 252, 253};
    ASSERT_EQ(listed.size(), 49u);

    // Clockwise from N, with the neighbour's mask bit and offset.
    struct Neighbour {
        int bit, dx, dy;
    };
    const Neighbour clockwise[8] = {{2, 0, -1},  {4, 1, -1},  {16, 1, 0},  {128, 1, 1},
                                    {64, 0, 1},  {32, -1, 1}, {8, -1, 0},  {1, -1, -1}};
    // Where the rule admits two neighbours, the choice the table must make.
    const std::map<int, std::pair<int, int>> chosen = {
        {55, {-1, -1}},  {109, {0, 1}},  {110, {0, 1}},  {118, {0, -1}},  {182, {0, -1}},
        {183, {-1, -1}}, {203, {1, 1}},  {207, {1, 1}},  {211, {-1, -1}}, {236, {1, -1}},
        {237, {1, -1}},  {238, {1, 1}},  {241, {-1, -1}}, {243, {-1, -1}}, {245, {-1, -1}}};

    for (int mask = 0; mask < 256; ++mask) {
        const outline_walk::Move move = inner_zones::Transitions[static_cast<std::size_t>(mask)];
        ASSERT_EQ(move.listed, listed.count(mask) == 1) << "mask " << mask;
        if (!move.listed)
            continue;
        EXPECT_TRUE((mask & (2 | 8 | 16 | 64)) != (2 | 8 | 16 | 64)) << "mask " << mask << " has no clear side";
        std::vector<std::pair<int, int>> allowed;
        for (int i = 0; i < 8; ++i) {
            const Neighbour& n = clockwise[i];
            const Neighbour& before = clockwise[(i + 7) % 8];
            if ((mask & n.bit) && !(mask & before.bit))
                allowed.push_back({n.dx, n.dy});
        }
        const std::pair<int, int> actual{move.dx, move.dy};
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), actual), allowed.end())
            << "mask " << mask << " moves " << move.dx << ", " << move.dy << " against the rule";
        if (allowed.size() > 1) {
            ASSERT_EQ(chosen.count(mask), 1u) << "mask " << mask << " is ambiguous";
            EXPECT_EQ(actual, chosen.at(mask)) << "mask " << mask;
        }
    }
}

TEST(InnerTransitionTable, AgreesWithTheOuterTableWhereBothHaveARow)
{
    std::vector<int> both, innerOnly, outerOnly;
    for (int mask = 0; mask < 256; ++mask) {
        const outline_walk::Move in = inner_zones::Transitions[static_cast<std::size_t>(mask)];
        const outline_walk::Move out = outer_zone::Transitions[static_cast<std::size_t>(mask)];
        if (in.listed && out.listed) {
            both.push_back(mask);
            EXPECT_EQ(std::make_pair(in.dx, in.dy), std::make_pair(out.dx, out.dy)) << "mask " << mask;
        } else if (in.listed) {
            innerOnly.push_back(mask);
        } else if (out.listed) {
            outerOnly.push_back(mask);
        }
    }
    EXPECT_EQ(both.size(), 47u);
    EXPECT_EQ(innerOnly, (std::vector<int>{109, 238}));
    EXPECT_EQ(outerOnly, (std::vector<int>{7, 14, 20, 21, 30, 62, 119, 124, 143, 144, 155, 175, 187, 206, 213, 216,
                                           217, 221, 228}));
}

// ---------------------------------------------------------------------------
// Finding and tracing holes

// A band over columns 5 to 44 and rows 5 to 34 round one hole of columns 10
// to 29 and rows 10 to 19, in a 50 x 40 raster.
const Rect WorkedBand{5, 5, 44, 34};
const Rect WorkedHole{10, 10, 29, 19};

TEST(InnerZones, TracesTheHoleCounterClockwiseFromTheBandCellAboveItsTopLeftCell)
{
    const auto picture = rectangleBand(50, 40, WorkedBand, {WorkedHole});
    const Traced t = traceHoles(picture, {.bandWidth = 10, .verbose = true});

    ASSERT_EQ(t.points.size(), 60u);
    EXPECT_EQ(t.stepCount, 61);
    EXPECT_EQ(t.zones, 1);
    // Down the west side first: the trace keeps the band on its right.
    EXPECT_EQ(t.points.front(), (PointLine{{9, 10}, 1, 1}));
    EXPECT_EQ(t.points[1].cell, (CellPos{9, 11}));
    EXPECT_EQ(t.points.back(), (PointLine{{10, 9}, 0, 0}));
    for (std::size_t i = 1; i < t.points.size(); ++i)
        EXPECT_EQ(std::make_pair(t.points[i].code, t.points[i].last), std::make_pair(0, 0)) << "line " << i;
    // One verbose line per step, the mask and the cell before the move.
    const auto alerts = std::count_if(t.status.begin(), t.status.end(),
                                      [](const std::string& l) { return l.rfind("alert: x1=", 0) == 0; });
    EXPECT_EQ(alerts, 60);
    EXPECT_EQ(withoutColumnStatus(t.status).front(), "alert: x1=3f, x=10, y=9");
    // Every band cell that shares a side with the hole, and no corner cell.
    // The columns after the first meet the hole's Visited edge and do not
    // trace it again.
    EXPECT_EQ(newlyVisited(picture, t.picture), sideCells(WorkedHole));
    EXPECT_EQ(withoutColumnStatus(t.status).size(), 60u);
    EXPECT_EQ(t.progress.back(), 49 * 100 / 50);
}

TEST(InnerZones, ARectangularHoleTakesTwiceItsWidthPlusHeightSteps)
{
    const std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 4}, {4, 1}, {2, 2}, {7, 3}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const Rect hole{4, 4, 3 + w, 3 + h};
        const auto picture = rectangleBand(w + 8, h + 8, {1, 1, w + 6, h + 6}, {hole});
        const Traced t = traceHoles(picture);
        EXPECT_EQ(t.stepCount - 1, 2 * (w + h));
        ASSERT_EQ(t.points.size(), static_cast<std::size_t>(2 * (w + h)));
        EXPECT_EQ(t.points.front(), (PointLine{{3, 4}, 1, 1}));
        EXPECT_EQ(t.points.back().cell, (CellPos{4, 3}));
        EXPECT_EQ(newlyVisited(picture, t.picture), sideCells(hole));
        EXPECT_EQ(t.zones, 1);
    }
}

TEST(InnerZones, TheFilterKeepsTheEndsOfStraightRunsWithItsOwnRowTolerance)
{
    struct Case {
        int strength;
        std::vector<CellPos> cells;
    };
    // At strength 1 the east side is cut at (30, 17): upward a horizontal run
    // may stray strength + 2 rows (the outer zone's rule would cut at row 19).
    const std::vector<Case> cases = {
        {1, {{9, 10}, {10, 20}, {30, 17}, {29, 9}}},
        {2, {{9, 10}, {11, 20}, {30, 16}, {28, 9}}},
        {10, {{9, 10}, {19, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("strength " + std::to_string(c.strength));
        const Traced t = traceHoles(rectangleBand(50, 40, WorkedBand, {WorkedHole}),
                                    {.bandWidth = 10, .filter = true, .strength = c.strength});
        EXPECT_EQ(t.cells(), c.cells);
        EXPECT_EQ(std::make_pair(t.points.front().code, t.points.front().last), std::make_pair(1, 1));
        EXPECT_EQ(t.stepCount, 61);
        EXPECT_EQ(t.zones, 1);
    }
}

TEST(InnerZones, DownwardAHorizontalRunMayStrayOneRowMoreThanTheStrength)
{
    // The hole's top steps down five rows west of column 20. Going west along
    // row 9 the run (base (28, 9)) turns down column 19; at strength 2 it is
    // cut when a cell lies 4 rows below the base, so (19, 12) is written (the
    // outer zone's rule would write (19, 11)).
    const auto picture = rectangleBand(50, 40, WorkedBand, {{20, 10, 29, 19}, {10, 15, 19, 19}});
    const Traced t = traceHoles(picture, {.bandWidth = 10, .filter = true, .strength = 2});
    EXPECT_EQ(t.cells(), (std::vector<CellPos>{{9, 15}, {11, 20}, {30, 16}, {28, 9}, {19, 12}, {16, 14}}));
    EXPECT_EQ(t.zones, 1);
}

TEST(InnerZones, TwoHolesInTheSameColumnsAreBothTracedTopFirst)
{
    const Rect upper{8, 6, 15, 9}, lower{8, 14, 15, 18};
    const auto picture = rectangleBand(30, 30, {2, 2, 27, 27}, {upper, lower});
    const Traced t = traceHoles(picture);

    EXPECT_EQ(t.zones, 2);
    ASSERT_EQ(t.points.size(), 24u + 26u);
    EXPECT_EQ(t.points[0], (PointLine{{7, 6}, 1, 1}));
    EXPECT_EQ(t.points[23].cell, (CellPos{8, 5}));
    // The lower hole is found by the descent from the upper hole's lower edge,
    // in the same column.
    EXPECT_EQ(t.points[24], (PointLine{{7, 14}, 1, 1}));
    EXPECT_EQ(t.points.back().cell, (CellPos{8, 13}));
    EXPECT_EQ(t.stepCount, 1 + 26); // the steps of the last zone
    auto both = sideCells(upper);
    both.merge(sideCells(lower));
    EXPECT_EQ(newlyVisited(picture, t.picture), both);
}

TEST(InnerZones, WithoutAHoleNothingIsWrittenAndProgressStopsShortOfAHundred)
{
    struct Case {
        const char* name;
        std::vector<std::string> picture;
    };
    const std::vector<Case> cases = {
        {"band without holes", rectangleBand(12, 8, {1, 1, 10, 6}, {})},
        // The band reaches the last row and the last column: a Visited cell
        // in the last row opens no descent (the cell below lies outside).
        {"band on the bottom edge", rectangleBand(12, 7, {1, 1, 11, 6}, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Traced t = traceHoles(c.picture);
        EXPECT_TRUE(t.points.empty());
        EXPECT_EQ(t.stepCount, 0); // no zone traced
        EXPECT_EQ(t.zones, 0);
        EXPECT_EQ(t.picture, c.picture);
        EXPECT_EQ(t.status, columnStatus(1, 11, 12));
        std::vector<int> expected;
        for (int x = 1; x <= 11; ++x)
            expected.push_back(x * 100 / 12);
        EXPECT_EQ(t.progress, expected);
        EXPECT_EQ(t.progress.back(), 91);
    }
}

TEST(InnerZones, TheSearchStartsHalfABandWidthIn)
{
    // A hole in column 2 is not searched for with a band width of 6.
    const auto picture = rectangleBand(10, 8, {0, 1, 9, 6}, {{2, 3, 2, 4}});
    EXPECT_EQ(traceHoles(picture, {.bandWidth = 4}).zones, 1);
    const Traced t = traceHoles(picture, {.bandWidth = 6});
    EXPECT_EQ(t.zones, 0);
    EXPECT_EQ(t.status, columnStatus(3, 9, 10));
}

// ---------------------------------------------------------------------------
// Zones that end the search

TEST(InnerZones, AMaskWithoutARowOnTheFirstStepWritesTheStartCellAndEndsTheSearch)
{
    // The start cell (1, 1) has N NE W E SW: mask 62, a row of the outer walk
    // only.
    const std::vector<std::string> picture = {
        ".V#..",
        "###..",
        "#....",
        "#..##",
    };
    const Traced t = traceHoles(picture);
    ASSERT_EQ(t.points.size(), 1u);
    EXPECT_EQ(t.points[0], (PointLine{{1, 1}, 1, 1}));
    EXPECT_EQ(t.stepCount, 1);
    EXPECT_EQ(t.status, (std::vector<std::string>{statusLine(StatusKind::Outer, texts::TableError)}));
    EXPECT_TRUE(t.progress.empty());
}

// Regression: a zone that steps back onto one of its own cells can never
// return to its start; it used to circle to the step limit, writing a
// quarter of a million lines, and lose every hole further east. The larger
// hole is met first, in column 4; going west along its top edge the trace
// stands on (7, 4), where mask 55 (NW N NE E SW) sends it north-west, round
// the one-cell hole at (6, 4) diagonal to the larger one, and back.
TEST(InnerZones, AZoneThatStepsOntoItsOwnCellEndsAsATableError)
{
    const std::vector<std::string> picture = {
        ".............",
        ".VVVVVVVVVVV.",
        ".V#########V.",
        ".V#########V.",
        ".V####.####V.",
        ".V#####...#V.",
        ".V#######.#V.",
        ".V##......#V.",
        ".V#########V.",
        ".V#########V.",
        ".VVVVVVVVVVV.",
    };
    const Traced t = traceHoles(picture);
    EXPECT_EQ(t.stepCount, 1);
    EXPECT_EQ(t.zones, 1);
    EXPECT_EQ(t.cut.end, Potok::WalkEnd::TableError);
    EXPECT_EQ(t.cut.zone, 1);
    EXPECT_EQ(withoutColumnStatus(t.status),
              (std::vector<std::string>{statusLine(StatusKind::Outer, texts::TableError)}));
    EXPECT_EQ(t.status, (std::vector<std::string>{
                            statusLine(StatusKind::Progress, texts::columnsDone(7)),
                            statusLine(StatusKind::Progress, texts::columnsDone(15)),
                            statusLine(StatusKind::Progress, texts::columnsDone(23)),
                            statusLine(StatusKind::Outer, texts::TableError)}));
    ASSERT_GE(t.points.size(), 2u);
    EXPECT_LT(t.points.size(), 40u);
    EXPECT_EQ(t.points.front(), (PointLine{{3, 7}, 1, 1}));
    // Round the small hole: (7, 4) -> (6, 3) -> (5, 4) -> (6, 5), whose move
    // would lead back to (7, 4). That step does not move, and its cell is
    // written a second time.
    const std::vector<CellPos> cells = t.cells();
    const std::vector<CellPos> tail(cells.end() - 5, cells.end());
    EXPECT_EQ(tail, (std::vector<CellPos>{{7, 4}, {6, 3}, {5, 4}, {6, 5}, {6, 5}}));
}

TEST(InnerZones, TheStepLimitIsCountedAfreshForEachZone)
{
    struct Case {
        const char* name;
        std::vector<Rect> holes; // one row high each
        int width;
        std::int32_t stepCount;
        std::size_t lines;
        int zones;
        bool searchEnded;
    };
    const std::vector<Case> cases = {
        // 2 x (100000 + 1) steps each: both close, the search goes on.
        {"two zones of 200002 steps", {{4, 3, 100003, 3}, {4, 6, 100003, 6}}, 100010, 200003, 400004, 2, false},
        {"zone of 249998 steps", {{4, 3, 125001, 3}}, 125010, 249999, 249998, 1, false},
        // Back on its start at the 250000th step, but the limit is tested
        // first: the search ends.
        {"zone of 250000 steps", {{4, 3, 125002, 3}}, 125010, 250001, 250000, 1, true},
        {"zone of 250002 steps", {{4, 3, 125003, 3}}, 125010, 250001, 250000, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Traced t = traceHoles(rectangleBand(c.width, 10, {1, 1, c.width - 2, 8}, c.holes));
        EXPECT_EQ(t.stepCount, c.stepCount);
        EXPECT_EQ(t.points.size(), c.lines);
        EXPECT_EQ(t.zones, c.zones);
        // Each position once: a search that ends in the holes' first column
        // (the fourth) has shown 0 % only; one that goes on reaches 99 %.
        ASSERT_FALSE(t.progress.empty());
        EXPECT_EQ(t.progress.size(), c.searchEnded ? 1u : 100u);
        EXPECT_EQ(t.progress.back(), c.searchEnded ? 0 : 99);
        EXPECT_EQ(t.cut.end, c.searchEnded ? Potok::WalkEnd::StepLimit : Potok::WalkEnd::NotWalked);
        EXPECT_EQ(t.cut.steps, c.searchEnded ? 250000 : 0);
        EXPECT_EQ(t.cut.zone, c.searchEnded ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// Cancel

TEST(InnerZones, CancelInAZoneCompletesTheStepInProgressAndEndsTheSearch)
{
    CancelOn status;
    int alerts = 0;
    // The third step's verbose line: the flag is seen at the start of step 4.
    status.when = [&](const std::string& l) { return l.rfind("alert: ", 0) == 0 && ++alerts == 3; };
    const Traced t = traceHoles(rectangleBand(50, 40, WorkedBand, {WorkedHole}),
                                {.bandWidth = 10, .verbose = true}, &status);

    EXPECT_EQ(t.stepCount, 1);
    EXPECT_EQ(t.cut.end, Potok::WalkEnd::Cancelled);
    EXPECT_EQ(t.cells(), (std::vector<CellPos>{{9, 10}, {9, 11}, {9, 12}, {9, 13}}));
    // No column status for the column of the zone (column 10), nor after it.
    EXPECT_EQ(t.status.back(), "alert: x1=6b, x=9, y=12");
    EXPECT_EQ(t.progress.back(), 9 * 100 / 50);
    EXPECT_EQ(withoutColumnStatus(t.status).size(), 4u);
}

TEST(InnerZones, CancelAboveAnUntracedHoleInTheSameColumnLetsThatZoneMakeOneStep)
{
    const Rect upper{8, 6, 15, 9}, lower{8, 14, 15, 18};
    CancelOn status;
    int alerts = 0;
    // The last step of the upper hole's zone: it closes, and the row scan goes
    // on down the same column to the lower hole.
    status.when = [&](const std::string& l) { return l.rfind("alert: ", 0) == 0 && ++alerts == 24; };
    const Traced t = traceHoles(rectangleBand(30, 30, {2, 2, 27, 27}, {upper, lower}), {.verbose = true}, &status);

    EXPECT_EQ(t.stepCount, 1);
    EXPECT_EQ(t.zones, 2);
    ASSERT_EQ(t.points.size(), 25u);
    EXPECT_EQ(t.points[23].cell, (CellPos{8, 5}));
    EXPECT_EQ(t.points[24], (PointLine{{7, 14}, 1, 1}));
    EXPECT_EQ(t.progress.back(), 7 * 100 / 30);
}

TEST(InnerZones, CancelDuringTheScanIsSeenAtTheEndOfTheColumn)
{
    CancelOn status;
    // Asked while column 3's progress is shown, after that column's poll:
    // column 4 is still searched to its end, which sees the flag.
    status.whenProgress = [](int p) { return p == 3 * 100 / 12; };
    const Traced t = traceHoles(rectangleBand(12, 8, {1, 1, 10, 6}, {}), {}, &status);
    EXPECT_EQ(t.stepCount, 1);
    EXPECT_EQ(t.status, columnStatus(1, 3, 12));
    EXPECT_TRUE(t.points.empty());
}

// Cancel during the outer walk after its third step: the walk ends as done,
// not as failed, so the inner zones still run with the flag already set. They
// search their first column only; a zone met there makes one step.
TEST(InnerZones, CancelDuringTheOuterWalkLetsTheFirstColumnsZoneMakeOneStep)
{
    const std::vector<std::string> picture = {
        "########..", //
        "########..", //
        "########..", //
        "##..####..", //
        "##..####..", //
        "########..", //
        "########..", //
        "..........", //
    };
    CancelOn status;
    int alerts = 0;
    status.when = [&](const std::string& l) { return l.rfind("alert: x1=", 0) == 0 && ++alerts == 3; };
    // With band width 4 the search starts in column 2, which the outer walk
    // has marked up to (2, 0) when it stops.
    const Traced t = traceHoles(picture, {.bandWidth = 4, .verbose = true, .outerWalk = true}, &status);

    EXPECT_EQ(t.points, (std::vector<PointLine>{{{1, 0}, 0, 0}, {{2, 0}, 0, 0}, {{3, 0}, 0, 0}, {{1, 3}, 1, 1}}));
    EXPECT_EQ(t.stepCount, 1);
    EXPECT_EQ(t.zones, 1);
    EXPECT_EQ(t.status.back(), "alert: x1=3f, x=2, y=2");
    EXPECT_TRUE(t.progress.empty());
}

// The same cancel through a whole build: the build reports the inner zones as
// not completed.
TEST(InnerZones, ABuildCancelledDuringTheOuterWalkEndsWithTheInnerZonesIncomplete)
{
    TempDir dir;
    // A closed square round about 1.1 km by 0.6 km: a ring of band round one hole.
    const std::string eol = "\r\n";
    std::string plt = "OziExplorer Track Point File Version 2.1" + eol + "WGS 84" + eol + "Altitude is in Feet" + eol +
                      "Reserved 3" + eol + "0,2,255,Square,0,0,2,8421376" + eol + "5" + eol;
    for (const char* p : {"55.000000,  37.000000", "55.000000,  37.010000", "55.010000,  37.010000",
                          "55.010000,  37.000000", "55.000000,  37.000000"})
        plt += std::string("  ") + p + ",0, 0.0,45398.3069559, 16-Apr-24,07:22:01" + eol;
    const std::string input = dir.write("square.plt", plt);
    auto build = [&](bool cancel) {
        // Each build its own file: a cancelled one would keep an earlier file.
        const std::string output = dir.path(cancel ? "cancelled.plt" : "out.plt");
        platform::EventQueue queue;
        CancelOn status;
        Potok job(queue, status);
        status.job = &job;
        BuildParameters params;
        params.bandWidth = 10;
        params.resolution = 100;
        params.verbose = true;
        applyParameters(job, params);
        job.inputName = input;
        job.outputName = output;
        if (cancel)
            status.when = [](const std::string& l) { return l.rfind("alert: x1=", 0) == 0; };
        job.setOnTerminate([&](platform::Thread&) { queue.stop(); });
        job.Start();
        queue.run();
        return std::make_tuple(job.outcome(), withoutColumnStatus(status.lines), job.innerZonesWritten);
    };

    const auto [doneOutcome, doneLines, doneZones] = build(false);
    EXPECT_EQ(doneOutcome, Potok::Outcome::Completed);
    EXPECT_EQ(doneZones, 1);
    EXPECT_EQ(doneLines.back(), statusLine(StatusKind::Inner, texts::InnerDone));

    const auto [outcome, lines, zones] = build(true);
    EXPECT_EQ(outcome, Potok::Outcome::InnerIncomplete);
    EXPECT_EQ(zones, 0);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{statusLine(StatusKind::Outer, texts::OuterDone),
                                        statusLine(StatusKind::Inner, texts::InnerDone),
                                        statusLine(StatusKind::Inner, texts::InnerCut)}));
}

} // namespace

TEST(InnerZones, AWideRasterReportsEachChangeOnceWhateverItsWidth)
{
    // Two points half a degree apart at resolution 10: a raster of 50,000
    // columns. The hole search reports after every column, but a call that
    // would show what its label or the bar already shows is left out.
    TempDir dir;
    const std::string track = dir.write("wide.plt", "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\n"
                                                    "Altitude is in Feet\r\nReserved 3\r\n"
                                                    "0,2,255,Wide,0,0,2,8421376\r\n2\r\n"
                                                    "   0.000000,  37.000000,0,0,0,0,0\r\n"
                                                    "   0.000000,  37.500000,0,0,0,0,0\r\n");
    BuildParameters params;
    params.resolution = 10;
    const BuildResult r = runBuild(track, dir.path("out.plt"), params);
    ASSERT_EQ(r.outcome, Potok::Outcome::Completed);

    EXPECT_LE(r.lines.size() + r.progress.size(), 300u);
    ASSERT_FALSE(r.progress.empty());
    EXPECT_EQ(r.progress.front(), 0);
    EXPECT_EQ(r.progress.back(), 99);
    EXPECT_TRUE(std::adjacent_find(r.progress.begin(), r.progress.end(), std::greater_equal<>()) == r.progress.end())
        << "each position once, in order";
    std::vector<std::string> percents;
    for (const std::string& line : r.lines)
        if (line.starts_with(statusLine(StatusKind::Progress, "")))
            percents.push_back(line);
    ASSERT_EQ(percents.size(), 100u);
    EXPECT_EQ(percents.front(), statusLine(StatusKind::Progress, texts::columnsDone(0)));
    EXPECT_EQ(percents.back(), statusLine(StatusKind::Progress, texts::columnsDone(99)));
    EXPECT_EQ(r.lines.back(), statusLine(StatusKind::Inner, texts::InnerDone));
}
