// The rasterizer: first point, bounds, raster geometry, the round pen and
// the closing of one-cell gaps, and rasters too large to hold.
#include "builder/Potok.h"
#include "builder/TrackInput.h"
#include "platform/Memory.h"
#include "tests/builder/RasterPicture.h"
#include "tests/support/TestSupport.h"
#include "values/GroundScale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

using namespace testing_support;

namespace {

struct Drawn {
    std::int32_t firstIndex = 0;
    TrackBounds bounds;
    std::int32_t meanLatitude = 0;
    bool held = false;
    Raster raster;
};

struct DrawOptions {
    int bandWidth = 4;
    int resolution = 1;
    int earthCurvature = 0;
    int closeTrack = 0;
};

Drawn draw(const std::vector<TrackPoint>& points, const DrawOptions& o = {})
{
    InlineMainThread main;
    RecordingStatus status;
    Potok job(main, status);
    job.bandWidth = o.bandWidth;
    job.resolution = o.resolution;
    job.earthCurvature = o.earthCurvature;
    job.closeTrack = o.closeTrack;
    job.points = points;
    job.pointCount = static_cast<std::int32_t>(points.size());
    Drawn d;
    job.computeBounds();
    d.firstIndex = job.firstIndex;
    d.bounds = job.trackBounds;
    d.meanLatitude = job.meanLatitude;
    d.held = job.drawTrack(d.raster);
    return d;
}

Picture drawPicture(const std::vector<TrackPoint>& points, const DrawOptions& o = {})
{
    const Drawn d = draw(points, o);
    EXPECT_TRUE(d.held);
    return pictureOf(d.raster);
}

} // namespace

// ---- first point and bounds ----

TEST(ComputeBounds, DrawingStartsAfterTheRepeatsThatDirectlyFollowPointZero)
{
    const TrackPoint A{10, 10}, B{20, 10}, C{20, 20}, D{10, 20};
    const struct {
        const char* track;
        std::vector<TrackPoint> points;
        std::int32_t firstIndex;
        std::int32_t maxX;
    } cases[] = {
        {"A", {A}, 0, 10},
        {"A A A", {A, A, A}, 2, 10},
        {"A A A B C", {A, A, A, B, C}, 2, 20},
        {"A B C A", {A, B, C, A}, 0, 20},
        // A route that comes back to its start and waits there keeps B and C.
        {"A B C D A A A", {A, B, C, D, A, A, A}, 0, 20},
        {"A A B A A", {A, A, B, A, A}, 1, 20},
    };
    for (const auto& c : cases) {
        const Drawn d = draw(c.points);
        EXPECT_EQ(d.firstIndex, c.firstIndex) << c.track;
        EXPECT_EQ(d.bounds.minX, 10) << c.track;
        EXPECT_EQ(d.bounds.maxX, c.maxX) << c.track;
    }
}

// The returning track draws its whole square, not only the side from D.
TEST(ComputeBounds, ReturnToTheStartKeepsTheWholeRoute)
{
    const TrackPoint A{0, 0}, B{10, 0}, C{10, 10}, D{0, 10};
    EXPECT_EQ(show(drawPicture({A, B, C, D, A, A, A})), show({"..............",
                                                              ".#############",
                                                              ".#############",
                                                              ".#############",
                                                              ".###.......###",
                                                              ".###.......###",
                                                              ".###.......###",
                                                              ".###.......###",
                                                              ".###.......###",
                                                              ".###.......###",
                                                              ".###.......###",
                                                              ".#############",
                                                              ".#############",
                                                              ".#############"}));
}

TEST(ComputeBounds, MeanLatitudeIsTruncatedTowardZero)
{
    EXPECT_EQ(draw({{37000000, 55900000}}).meanLatitude, 55);
    EXPECT_EQ(draw({{37000000, -33900000}}).meanLatitude, -33);
    EXPECT_EQ(draw({{0, 55000000}, {0, 56999999}}, {4, 1000}).meanLatitude, 55);
    // Saturated coordinates do not overflow the sum.
    EXPECT_EQ(draw({{0, INT32_MAX}, {1, INT32_MAX - 1}}, {4, 1000000000}).meanLatitude, 2147);
}

// ---- geometry ----

TEST(DrawTrack, RasterSizeAndTheLongitudeScale)
{
    // 100000 micro-degrees of longitude at latitude 55.5, resolution 30,
    // band width 20.
    const std::vector<TrackPoint> track = {{37000000, 55500000}, {37100000, 55500000}};
    const Drawn plain = draw(track, {20, 30, 0, 0});
    EXPECT_EQ(plain.raster.width(), 3353);
    EXPECT_EQ(plain.raster.height(), 20);
    const Drawn scaled = draw(track, {20, 30, 1, 0});
    EXPECT_EQ(scaled.meanLatitude, 55);
    EXPECT_EQ(scaled.raster.width(), 1933); // 57397 / 30 + 20
    EXPECT_EQ(scaled.raster.height(), 20);  // rows never use the factor

    // The points lie in column 10 and W - 10, row H - 10; the strict round
    // pen reaches the last column and row but not column 0 or row 0.
    for (const Drawn* d : {&plain, &scaled}) {
        const Raster& r = d->raster;
        const std::int32_t w = r.width(), h = r.height();
        EXPECT_EQ(r.read(10, h - 10), Raster::Band);
        EXPECT_EQ(r.read(w - 10, h - 10), Raster::Band);
        EXPECT_EQ(r.read(w - 1, h - 10), Raster::Band);
        EXPECT_EQ(r.read(10, h - 1), Raster::Band);
        EXPECT_EQ(r.read(1, h - 10), Raster::Band);
        EXPECT_EQ(r.read(0, h - 10), Raster::Background);
        EXPECT_EQ(r.read(10, 0), Raster::Background);
    }
}

TEST(DrawTrack, SpansBeyondThirtyTwoBitsAreCarriedInSixtyFourBits)
{
    // The whole 32-bit range of longitude at a coarse resolution.
    const Drawn wide = draw({{INT32_MIN, 0}, {INT32_MAX, 0}}, {4, 10000, 0, 0});
    ASSERT_TRUE(wide.held);
    EXPECT_EQ(wide.raster.width(), 429496 + 4);
    EXPECT_EQ(wide.raster.height(), 4);
    EXPECT_EQ(wide.raster.read(2, 2), Raster::Band);
    EXPECT_EQ(wide.raster.read(wide.raster.width() / 2, 2), Raster::Band);
    EXPECT_EQ(wide.raster.read(wide.raster.width() - 2, 2), Raster::Band);
}

TEST(DrawTrack, RasterTooLargeIsRefusedWithoutDrawing)
{
    // More than 2^31 cells: refused before anything is allocated.
    const Drawn huge = draw({{-170000000, -80000000}, {170000000, 80000000}}, {20, 10, 1, 0});
    EXPECT_FALSE(huge.held);
    EXPECT_EQ(huge.raster.width(), 0);
    const Drawn saturated = draw({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}}, {42, 10, 1, 1});
    EXPECT_FALSE(saturated.held);
}

TEST(DrawTrack, RasterBeyondFreeMemoryIsRefused)
{
    // The allocator would hand out any size at once; filling it would then
    // swap or get the build killed. The raster checks what is free first.
    const auto available = platform::availableMemory();
    ASSERT_TRUE(available.has_value());
    const auto beyond = static_cast<std::int64_t>(*available) + (std::int64_t(1) << 30);
    EXPECT_FALSE(Raster::fitsInMemory(beyond));
    EXPECT_TRUE(Raster::fitsInMemory(Raster::CheckFrom - 1)); // small rasters are taken without looking
    if (beyond <= Raster::MaxCells) {
        Raster raster;
        EXPECT_FALSE(raster.setSize(beyond, 1));
        EXPECT_EQ(raster.width(), 0);
    }
}

TEST(DrawTrack, RasterTooLargeEndsTheBuildAsFailedKeepingTheHeader)
{
    TempDir dir;
    const std::string header = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
                               "Reserved 3\r\n0,2,255,Far apart,0,0,2,8421376\r\n2\r\n";
    const std::string input =
        dir.write("far.plt", header + "  -80.000000,-170.000000,0, 0.0,45000.0, 01-Jan-23,00:00:00\r\n"
                                      "  80.000000, 170.000000,0, 0.0,45000.0, 01-Jan-23,00:00:01\r\n");
    BuildParameters p;
    p.resolution = 10;
    const BuildResult r = runBuild(input, dir.path("out.plt"), p);
    EXPECT_EQ(r.outcome, Potok::Outcome::RasterTooLarge);
    EXPECT_TRUE(r.terminateCallbackRan);
    EXPECT_EQ(r.lines.back(), statusLine(StatusKind::Alert, texts::RasterTooLarge));
    EXPECT_EQ(r.pointLines, 0);
    const std::string written = readFile(dir.path("out.plt"));
    EXPECT_EQ(written, "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n" +
                           std::string(plt::DescriptionLine) + "\r\n2\r\n");
}

// ---- the pen ----

struct PenCase {
    const char* name;
    std::vector<TrackPoint> points;
    DrawOptions options;
    Picture expected;
};

class Pen : public ::testing::TestWithParam<PenCase> {};

TEST_P(Pen, DrawsThePicture)
{
    const PenCase& c = GetParam();
    EXPECT_EQ(show(drawPicture(c.points, c.options)), show(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Rasterizer, Pen,
    ::testing::Values(
        // A track that never leaves its first point is a dot, closed or not.
        PenCase{"OnePointIsADot", {{0, 0}}, {4, 1, 0, 0}, {"....", ".###", ".###", ".###"}},
        PenCase{"OnePointClosedIsADot", {{0, 0}}, {4, 1, 0, 1}, {"....", ".###", ".###", ".###"}},
        PenCase{"TwoPointsInOneCellAreADot", {{0, 0}, {5, 3}}, {4, 10, 0, 0}, {"....", ".###", ".###", ".###"}},
        // Cells whose centre lies exactly at half the width stay clear: no
        // one-cell tips at the disc's ends.
        PenCase{"DotOfWidthSix", // corners at distance sqrt(8) < 3
                {{0, 0}},
                {6, 1, 0, 1},
                {"......", ".#####", ".#####", ".#####", ".#####", ".#####"}},
        PenCase{"HorizontalLine",
                {{0, 0}, {6, 0}},
                {4, 1, 0, 0},
                {"..........", ".#########", ".#########", ".#########"}},
        PenCase{"DiagonalLine",
                {{0, 0}, {4, 4}},
                {4, 1, 0, 0},
                {"........", ".....###", "....####", "...#####", "..#####.", ".#####..", ".####...", ".###...."}},
        // Out and back one band width apart: the one-cell inlet between the
        // two stretches is closed from its end, cell by cell.
        PenCase{"InletBetweenStretchesIsClosed",
                {{0, 0}, {8, 0}, {8, 4}, {0, 4}},
                {4, 1, 0, 0},
                {"............",
                 ".###########",
                 ".###########",
                 ".###########",
                 ".###########",
                 ".###########",
                 ".###########",
                 ".###########"}},
        // Two cells apart, the gap stays.
        PenCase{"TwoCellGapStays",
                {{0, 0}, {8, 0}, {8, 5}, {0, 5}},
                {4, 1, 0, 0},
                {"............",
                 ".###########",
                 ".###########",
                 ".###########",
                 ".........###",
                 ".........###",
                 ".###########",
                 ".###########",
                 ".###########"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each line is exactly the cells whose centre lies strictly closer than half
// the band width to the segment, for any direction, length and width.
void expectExactLine(TrackPoint a, TrackPoint b, int width)
{
    // Closed: the closing line is the same segment, or, when b repeats a,
    // the only line, of zero length.
    const Drawn d = draw({a, b}, {width, 1, 0, 1});
    ASSERT_TRUE(d.held);
    const Raster& r = d.raster;
    auto cellOf = [&](TrackPoint p) {
        return std::pair<std::int64_t, std::int64_t>{static_cast<std::int64_t>(p.x) - d.bounds.minX + width / 2,
                                                     r.height() - width / 2 -
                                                         (static_cast<std::int64_t>(p.y) - d.bounds.minY)};
    };
    const auto [ax, ay] = cellOf(a);
    const auto [bx, by] = cellOf(b);
    const std::int64_t dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    const std::int64_t w2 = static_cast<std::int64_t>(width) * width;
    for (std::int32_t x = 0; x < r.width(); ++x)
        for (std::int32_t y = 0; y < r.height(); ++y) {
            const std::int64_t vx = x - ax, vy = y - ay, along = vx * dx + vy * dy;
            bool inside;
            if (length2 == 0 || along <= 0)
                inside = 4 * (vx * vx + vy * vy) < w2;
            else if (along >= length2)
                inside = 4 * ((x - bx) * (x - bx) + (y - by) * (y - by)) < w2;
            else
                inside = 4 * (vx * dy - vy * dx) * (vx * dy - vy * dx) < w2 * length2;
            ASSERT_EQ(r.read(x, y) == Raster::Band, inside)
                << "cell (" << x << ", " << y << ") of the line (" << ax << ", " << ay << ") to (" << bx << ", " << by
                << "), width " << width;
        }
}

TEST(DrawTrackPen, LineMatchesTheExactBandOfTheSegment)
{
    std::mt19937 rnd(7);
    std::uniform_int_distribution<int> coordinate(-60, 60);
    std::uniform_int_distribution<int> halfWidth(1, 21);
    for (int round = 0; round < 400; ++round) {
        const TrackPoint a{coordinate(rnd), coordinate(rnd)};
        TrackPoint b{coordinate(rnd), coordinate(rnd)};
        if (round % 10 == 0)
            b = {a.x + (round % 20 == 0 ? 0 : 1), a.y}; // dots and the shortest lines
        const int width = round % 7 == 0 ? 2 * halfWidth(rnd) - 1 : 2 * halfWidth(rnd);
        expectExactLine(a, b, width);
    }
    // Long shallow lines, where the estimate of each column's rows is
    // furthest from the cell grid.
    expectExactLine({0, 0}, {300007, 7}, 6);
    expectExactLine({0, 0}, {-5, 300011}, 10);
    expectExactLine({-150001, 3}, {150002, -4}, 4);
}

// ---- tracks across the antimeridian ----

namespace {

std::string trackFile(const std::vector<std::pair<double, double>>& latLon)
{
    std::string text = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                       "0,2,255,Across,0,0,2,8421376\r\n" +
                       std::to_string(latLon.size()) + "\r\n";
    for (const auto& [lat, lon] : latLon) {
        char line[96];
        std::snprintf(line, sizeof line, "  %.6f,  %.6f,0, 0.0,45000.0, 01-Jan-23,00:00:00\r\n", lat, lon);
        text += line;
    }
    return text;
}

// Longitudes of the point lines after the six header lines, micro-degrees.
std::vector<std::int64_t> writtenLongitudes(const std::string& text)
{
    std::vector<std::int64_t> lons;
    int line = 0;
    for (std::size_t at = 0; at < text.size(); ++line) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        double lat = 0, lon = 0;
        if (line >= 6 && std::sscanf(text.substr(at, end - at).c_str(), "%lf ,%lf", &lat, &lon) == 2)
            lons.push_back(static_cast<std::int64_t>(std::llround(lon * 1e6)));
        at = end;
    }
    return lons;
}

} // namespace

// Steps are taken the short way round: a short track from 179.95 E to
// 179.95 W is a short band across 180 degrees, not one round the latitude
// circle; its points are written back on -180..180, so the ring jumps.
TEST(Antimeridian, TrackAcrossIsBuiltTheShortWay)
{
    TempDir dir;
    const std::string in = dir.write(
        "across.plt", trackFile({{65.0, 179.95}, {65.004, 179.985}, {65.004, -179.985}, {65.0, -179.95}}));
    const BuildResult r = runBuild(in, dir.path("out.plt"));
    ASSERT_EQ(r.outcome, Potok::Outcome::Completed);
    // The bounds run on past 180 from the first point.
    ASSERT_TRUE(r.bounds);
    EXPECT_EQ(r.bounds->minX, plt::toMicroDegrees(179.95));
    EXPECT_EQ(r.bounds->maxX, plt::toMicroDegrees(-179.95) + 360000000);
    const std::vector<std::int64_t> lons = writtenLongitudes(readFile(dir.path("out.plt")));
    ASSERT_GT(lons.size(), 8u);
    bool east = false, west = false;
    for (std::int64_t lon : lons) {
        EXPECT_LE(std::abs(lon), 180000000);
        EXPECT_GE(std::abs(lon), 179900000) << lon; // within 0.1 degree of 180
        (lon > 0 ? east : west) = true;
    }
    EXPECT_TRUE(east && west);

    // The same track starting in the west runs on past -180.
    const std::string back = dir.write(
        "back.plt", trackFile({{65.0, -179.95}, {65.004, -179.985}, {65.004, 179.985}, {65.0, 179.95}}));
    const BuildResult b = runBuild(back, dir.path("back-out.plt"));
    ASSERT_EQ(b.outcome, Potok::Outcome::Completed);
    ASSERT_TRUE(b.bounds);
    EXPECT_EQ(b.bounds->maxX, plt::toMicroDegrees(-179.95));
    EXPECT_EQ(b.bounds->minX, plt::toMicroDegrees(179.95) - 360000000);
}

// A track that truly goes round the globe gains nothing from the other way:
// it keeps its longitudes and still asks for a raster too large.
TEST(Antimeridian, TrackRoundTheGlobeKeepsItsLongitudes)
{
    std::vector<TrackPoint> round;
    for (int i = 0; i <= 6; ++i)
        round.push_back({static_cast<std::int32_t>(ground::wrapLongitude(i * 60000000LL)), (i % 2) * 5000000});
    const Drawn d = draw(round, {20, 10, 1, 0});
    EXPECT_EQ(d.bounds.minX, -120000000);
    EXPECT_EQ(d.bounds.maxX, 180000000);
    EXPECT_FALSE(d.held);

    TempDir dir;
    std::vector<std::pair<double, double>> latLon;
    for (const TrackPoint& p : round)
        latLon.push_back({p.y / 1e6, p.x / 1e6});
    BuildParameters params;
    params.resolution = 10;
    const BuildResult r = runBuild(dir.write("round.plt", trackFile(latLon)), dir.path("out.plt"), params);
    EXPECT_EQ(r.outcome, Potok::Outcome::RasterTooLarge);
    EXPECT_EQ(r.lines.back(), statusLine(StatusKind::Alert, texts::RasterTooLarge));
}

// The frame maps a point to its cell and the cell back to the south-western
// corner of what it holds: the point lies at or north-east of that corner,
// within one cell of it along the latitude (and without the curvature
// correction along the longitude as well).
TEST(RasterFrame, ACellMapsBackToTheCornerOfThePointsItHolds)
{
    std::vector<TrackPoint> points{{37000000, 55000000}, {37012345, 55006789}, {36990001, 54999999}};
    const TrackExtent extent = trackExtent(points, static_cast<std::int32_t>(points.size()));
    for (const bool curvature : {false, true}) {
        SCOPED_TRACE(curvature ? "curvature" : "flat");
        const std::int32_t resolution = 30, bandWidth = 20;
        std::int64_t width = 0, height = 0;
        rasterSizeFor(extent, resolution, bandWidth, curvature, width, height);
        const RasterFrame frame(extent, resolution, bandWidth, curvature, height);
        for (const TrackPoint& p : points) {
            const std::int64_t column = frame.column(p.x), row = frame.row(p.y);
            EXPECT_TRUE(column >= bandWidth / 2 && column <= width - bandWidth / 2) << column;
            EXPECT_TRUE(row >= bandWidth / 2 && row <= height - bandWidth / 2) << row;
            EXPECT_LE(frame.latitude(row), p.y);
            EXPECT_GT(frame.latitude(row) + resolution, p.y);
            EXPECT_LE(frame.longitude(column), p.x);
            if (!curvature) {
                EXPECT_GT(frame.longitude(column) + resolution, p.x);
            }
        }
    }
}
