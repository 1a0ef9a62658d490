// Trips against the zones: the judgement of each fix against GEOS's on the
// very rings written, and alarms where a trip leaves its route.
#include "results/ExactOrientation.h"
#include "builder/Types.h"
#include "results/TripCheck.h"
#include "tests/cli/CliProcess.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <random>

using namespace testing_support;

namespace {

TEST(ExactOrientation, AgreesWithIntegerArithmeticWhereRoundedProductsCannotTell)
{
    // Whole numbers below 2^51, which doubles hold exactly, on or a unit
    // beside a line through two of them: the products reach 2^98, where a
    // double's rounding is far larger than the determinant, and 128-bit
    // integers give its exact sign.
    std::mt19937_64 random(11);
    std::uniform_int_distribution<std::int64_t> start(-(std::int64_t(1) << 50), std::int64_t(1) << 50);
    // A step of at most 2^20 taken at most 2^29 times moves at most 2^49, so from a start within
    // 2^50, nudge included, every coordinate stays below 2^51.
    std::uniform_int_distribution<std::int64_t> direction(-(1 << 20), 1 << 20), steps(1, 1 << 29);
    std::uniform_int_distribution<int> nudge(-1, 1);
    int collinear = 0, roundedWrong = 0;
    for (int i = 0; i < 100000; ++i) {
        const std::int64_t ax = start(random), ay = start(random), dx = direction(random), dy = direction(random);
        const std::int64_t kb = steps(random), kp = steps(random);
        const std::int64_t bx = ax + kb * dx, by = ay + kb * dy;
        const std::int64_t px = ax + kp * dx + nudge(random), py = ay + kp * dy + nudge(random);
        // The kp terms cancel and leave kb * (dx * ny - dy * nx) for nudges nx and ny: zero
        // whenever both nudges are zero, about one case in nine, and otherwise at most 2^50 in
        // size. The cast comes before the multiplication because the products can overflow 64
        // bits.
        const Wide det = static_cast<Wide>(bx - ax) * (py - ay) - static_cast<Wide>(by - ay) * (px - ax);
        // The sign as -1, 0 or 1; orientation must return that very value, not merely one of the
        // same sign.
        const int expected = (det > 0) - (det < 0);
        const auto d = [](std::int64_t v) { return static_cast<double>(v); };
        ASSERT_EQ(exact::orientation(d(ax), d(ay), d(bx), d(by), d(px), d(py)), expected) << i;
        // The differences are whole numbers under 2^53 and so exact in a double; the error comes
        // from rounding the two products, which nearly cancel.
        const double rounded = (d(bx) - d(ax)) * (d(py) - d(ay)) - (d(by) - d(ay)) * (d(px) - d(ax));
        collinear += expected == 0;
        roundedWrong += ((rounded > 0) - (rounded < 0)) != expected;
    }
    // The cases meant something: many collinear, many the rounded sum misjudged.
    EXPECT_GT(collinear, 1000);
    EXPECT_GT(roundedWrong, 100);
}

// The sample built by the command line, its zone file read back.
struct SampleZones {
    // Members are initialised in this order, and plt takes its path from dir, so dir must stay
    // first.
    TempDir dir{"kordava-trips"};
    std::string plt = dir.path("zones.plt");
    ZonePolygons zones;
    SampleZones()
    {
        const auto r = cli_process::run(dir, {cli_process::sample(), plt});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string error;
        // EXPECT rather than ASSERT, since gtest's fatal assertions return from the function and
        // cannot stand in a constructor. A test therefore carries on after a failure here.
        EXPECT_TRUE(readZoneFile(plt, zones, error)) << error;
    }
};

// Owns one GEOS context and every polygon made in it. The pointers that polygon() hands out are
// borrowed and die with this object.
class Geos {
public:
    Geos() : h_(GEOS_init_r()) {}
    ~Geos()
    {
        // A prepared geometry refers to the geometry it was made from, and both need the context
        // to be freed, so they go in that order.
        for (auto* p : prepared_)
            GEOSPreparedGeom_destroy_r(h_, p);
        for (auto* g : geoms_)
            GEOSGeom_destroy_r(h_, g);
        GEOS_finish_r(h_);
    }
    const GEOSPreparedGeometry* polygon(const DegreeRing& ring)
    {
        // Rings are held without a repeated last point, while GEOS wants the first one again at
        // the end. A triangle gives four coordinates, the index 3 wrapping to 0. The ring must not
        // be empty, as the wrap divides by its size.
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(ring.size() + 1), 2);
        for (std::size_t i = 0; i <= ring.size(); ++i) {
            const DegreePoint& p = ring[i % ring.size()];
            GEOSCoordSeq_setXY_r(h_, seq, static_cast<unsigned>(i), p.lon, p.lat);
        }
        // The ring takes over the sequence and the polygon takes over the ring, so only the
        // polygon is kept for freeing.
        GEOSGeometry* shell = GEOSGeom_createLinearRing_r(h_, seq);
        GEOSGeometry* polygon = GEOSGeom_createPolygon_r(h_, shell, nullptr, 0);
        geoms_.push_back(polygon);
        prepared_.push_back(GEOSPrepare_r(h_, polygon));
        return prepared_.back();
    }
    // Counts the boundary as covered, where containsProperly wants the point strictly inside.
    bool covers(const GEOSPreparedGeometry* polygon, double lat, double lon) { return test(polygon, lat, lon, false); }
    bool containsProperly(const GEOSPreparedGeometry* polygon, double lat, double lon)
    {
        return test(polygon, lat, lon, true);
    }

private:
    bool test(const GEOSPreparedGeometry* polygon, double lat, double lon, bool interior)
    {
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h_, lon, lat);
        // GEOS answers 1 for true, 0 for false and 2 for an exception, so a failed call reads as
        // false.
        const char r = interior ? GEOSPreparedContainsProperly_r(h_, polygon, point)
                                : GEOSPreparedCovers_r(h_, polygon, point);
        GEOSGeom_destroy_r(h_, point);
        return r == 1;
    }
    GEOSContextHandle_t h_;
    std::vector<GEOSGeometry*> geoms_;
    std::vector<const GEOSPreparedGeometry*> prepared_;
};

TEST(TripCheck, EveryFixIsJudgedAsGeosJudgesItOnTheWrittenRings)
{
    SampleZones sample;
    ASSERT_TRUE(sample.zones.hasPermitted);
    ASSERT_FALSE(sample.zones.forbidden.empty());
    const ZoneIndex index(sample.zones);
    Geos geos;
    const auto* permitted = geos.polygon(sample.zones.permitted);
    std::vector<const GEOSPreparedGeometry*> forbidden;
    for (const DegreeRing& ring : sample.zones.forbidden)
        forbidden.push_back(geos.polygon(ring));
    // The permitted zone is asked first, so a fix outside it is Outside whatever forbidden ring it
    // may also be in. Covers for the one and containsProperly for the others make the edges of
    // both kinds Allowed.
    auto geosPlace = [&](double lat, double lon) {
        if (!geos.covers(permitted, lat, lon))
            return FixPlace::Outside;
        for (const auto* f : forbidden)
            if (geos.containsProperly(f, lat, lon))
                return FixPlace::Forbidden;
        return FixPlace::Allowed;
    };

    // Fixes at random over the zones' box and a little beyond, on every
    // vertex, halfway along every edge and a hair either side of those.
    std::vector<DegreePoint> fixes;
    // Starting values beyond any degree, so the first vertex replaces them all; edgesOf then
    // widens the box while it gathers fixes.
    double minLon = 1e9, maxLon = -1e9, minLat = 1e9, maxLat = -1e9;
    auto edgesOf = [&](const DegreeRing& ring) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const DegreePoint a = ring[i], b = ring[(i + 1) % ring.size()];
            minLon = std::min(minLon, a.lon), maxLon = std::max(maxLon, a.lon);
            minLat = std::min(minLat, a.lat), maxLat = std::max(maxLat, a.lat);
            const DegreePoint mid{(a.lon + b.lon) / 2, (a.lat + b.lat) / 2};
            // Together with the two below, each edge adds eight fixes: its first vertex and its
            // middle at three latitudes, 1e-9 degree being about a tenth of a millimetre.
            for (const DegreePoint p : {a, mid})
                for (double dLat : {-1e-9, 0.0, 1e-9})
                    fixes.push_back({p.lon, p.lat + dLat});
            // The next double to the east, then to the south: the smallest moves there are.
            // Halving may round the middle itself off the edge, so no answer is assumed here and
            // GEOS decides.
            fixes.push_back({std::nextafter(mid.lon, 1e9), mid.lat});
            fixes.push_back({mid.lon, std::nextafter(mid.lat, -1e9)});
        }
    };
    edgesOf(sample.zones.permitted);
    for (const DegreeRing& ring : sample.zones.forbidden)
        edgesOf(ring);
    std::mt19937_64 random(7);
    // Built only after edgesOf has seen every ring, since the box is not complete before that.
    std::uniform_real_distribution<double> lon(minLon - 0.001, maxLon + 0.001), lat(minLat - 0.001, maxLat + 0.001);
    for (int i = 0; i < 20000; ++i)
        fixes.push_back({lon(random), lat(random)});

    std::size_t counts[3] = {};
    for (const DegreePoint& f : fixes) {
        // place takes latitude first, while a DegreePoint holds longitude first.
        const FixPlace ours = index.place(f.lat, f.lon);
        // Seventeen digits are enough to give back the exact double of a fix that fails.
        ASSERT_EQ(ours, geosPlace(f.lat, f.lon)) << std::setprecision(17) << f.lat << "," << f.lon;
        ++counts[static_cast<int>(ours)];
    }
    // Every kind of place was met, so the comparison meant something.
    EXPECT_GT(counts[0], 1000u);
    EXPECT_GT(counts[1], 1000u);
    EXPECT_GT(counts[2], 100u);
}

// The sample's own fixes replayed, then with a stretch moved off the route.
TEST(TripCheck, TheRouteItselfNeverAlarmsAndADetourAlarmsExactlyWhereItLeaves)
{
    SampleZones sample;
    const ZoneIndex index(sample.zones);
    std::vector<TripFix> trip;
    std::string error;
    ASSERT_TRUE(readTrip(cli_process::sample(), {}, [&](const TripFix& f) { trip.push_back(f); }, error)) << error;
    ASSERT_EQ(trip.size(), 1500u);
    ASSERT_TRUE(trip[0].days.has_value());

    // With one fix enough to confirm, a single stray fix would raise an alarm, so this is the
    // strictest setting for the route.
    TripChecker route(index, 1);
    for (const TripFix& f : trip)
        route.add(f);
    const TripResult onRoute = route.finish();
    EXPECT_EQ(onRoute.fixes, 1500);
    EXPECT_EQ(onRoute.outside + onRoute.forbidden, 0);
    EXPECT_TRUE(onRoute.alarms.empty());

    // Fixes 701..720 five kilometres north, beyond the whole route: each
    // alarms; with 21 to confirm, none does.
    std::vector<TripFix> detour = trip;
    // Indexes count from 0 and fixes from 1, so 700 to 719 here are 701 to 720 in the alarm.
    for (int i = 700; i < 720; ++i)
        detour[static_cast<std::size_t>(i)].lat += 0.05;
    // Confirmed at once, by the last fix of the stretch, and by one more than it has.
    for (int confirm : {1, 20, 21}) {
        TripChecker checker(index, confirm);
        for (const TripFix& f : detour)
            checker.add(f);
        const TripResult r = checker.finish();
        SCOPED_TRACE(confirm);
        // Fixes off the route are counted whether or not an alarm is confirmed.
        EXPECT_EQ(r.outside + r.forbidden, 20);
        if (confirm > 20) {
            EXPECT_TRUE(r.alarms.empty());
            continue;
        }
        ASSERT_EQ(r.alarms.size(), 1u);
        // The alarm begins where the trip left, not where it was confirmed: with 20 to confirm,
        // that comes at fix 720, yet first is still 701.
        EXPECT_EQ(r.alarms[0].first, 701);
        EXPECT_EQ(r.alarms[0].last, 720);
        EXPECT_EQ(r.alarms[0].kind, FixPlace::Outside);
        EXPECT_EQ(*r.alarms[0].firstDays, *trip[700].days);
        EXPECT_EQ(*r.alarms[0].lastDays, *trip[719].days);
        EXPECT_GT(r.maxExcursionMetres, 2000.0);
        // Compared exactly, because the one alarm spans every fix that is off the route and both
        // maxima are taken over the same distances.
        EXPECT_EQ(r.maxExcursionMetres, r.alarms[0].maxMetres);
    }
}

TEST(TripCheck, DistanceBeyondTheEdgeIsMeasuredOnTheGround)
{
    // A square of 0.1 degree; fixes 0.001 degree north of its top edge,
    // inside a hole and on edges.
    ZonePolygons zones;
    zones.hasPermitted = true;
    zones.permitted = {{37.0, 55.0}, {37.1, 55.0}, {37.1, 55.1}, {37.0, 55.1}};
    zones.forbidden = {{{37.04, 55.04}, {37.06, 55.04}, {37.06, 55.06}, {37.04, 55.06}}};
    const ZoneIndex index(zones);
    // About 111261 metres. The full value of pi would make the first case 111.32 m instead of
    // 111.26, beyond the 0.01 tolerance, so the test holds metresToEdge to 3.14 and this radius.
    const double metresPerDegree = 3.14 / 180 * 6.378e6;
    struct Case {
        double lat, lon;
        FixPlace place;
        double metres;
    };
    // At this latitude a degree of longitude is about 0.57 of a degree of latitude on the ground.
    // From the middle of the hole every side is 0.01 degree away, which is 1113 m north or south
    // but about 638 m east or west, so a side edge is the nearest.
    const Case cases[] = {
        {55.101, 37.05, FixPlace::Outside, 0.001 * metresPerDegree},
        {55.05, 37.05, FixPlace::Forbidden, 0.01 * std::cos(55.05 * 3.14 / 180) * metresPerDegree}, // east or west
        {55.1, 37.05, FixPlace::Allowed, 0},   // on the permitted zone's edge
        {55.04, 37.05, FixPlace::Allowed, 0},  // on a forbidden zone's edge
        {55.0, 37.0, FixPlace::Allowed, 0},    // on a corner
        {55.05, 36.9, FixPlace::Outside, 0.1 * std::cos(55.05 * 3.14 / 180) * metresPerDegree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lat);
        EXPECT_EQ(index.place(c.lat, c.lon), c.place);
        // The zero metres of the Allowed cases are not compared.
        if (c.place != FixPlace::Allowed) {
            EXPECT_NEAR(index.metresToEdge(c.lat, c.lon, c.place), c.metres, 0.01);
        }
    }
}

TEST(TripCheck, ZoneFilesThatHoldNoUsablePolygonAreNamed)
{
    TempDir dir("kordava-zonefile");
    // Points follow these six lines as latitude, longitude and a flag, where 1 starts the next
    // polygon. The first polygon is the permitted zone and later ones are forbidden.
    const std::string header = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
                               "Reserved 3\r\n0,3,28776960,x,0,10,4,2021376,0\r\n5\r\n";
    struct Case {
        const char* name;
        std::string text;
        const char* error; // empty: read
    };
    // In "line" the third point repeats the first, which leaves two distinct points and no area.
    const Case cases[] = {
        {"empty", "", "holds no polygon"},
        {"header", header, "holds no polygon"},
        {"line", header + "  55.0,  37.0,0, 0\r\n  55.1,  37.1,0, 0\r\n  55.0,  37.0,0, 0\r\n", "no closed polygon"},
        {"outside", header + "  55.0,  37.0,0, 0\r\n  55.1,  37.0,0, 0\r\n  55.1,  37.1,0, 0\r\n"
                             "  56.0,  38.0,1, 0\r\n  56.1,  38.0,0, 0\r\n  56.1,  38.1,0, 0\r\n",
         "forbidden zone 1 lies outside the permitted zone"},
        {"good", header + "  55.0,  37.0,0, 0\r\n  55.1,  37.0,0, 0\r\n  55.1,  37.1,0, 0\r\n"
                          "  55.05,  37.03,1, 0\r\n  55.07,  37.03,0, 0\r\n  55.07,  37.04,0, 0\r\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path(std::string(c.name) + ".plt");
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the read; binary mode keeps each CR LF as written.
        std::ofstream(path, std::ios::binary) << c.text;
        ZonePolygons zones;
        std::string error;
        EXPECT_EQ(readZoneFile(path, zones, error), *c.error == '\0') << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (*c.error == '\0') {
            // Three points written, three kept: no closing point is added to the ring.
            EXPECT_EQ(zones.permitted.size(), 3u);
            EXPECT_EQ(zones.forbidden.size(), 1u);
        }
    }
    ZonePolygons zones;
    std::string error;
    EXPECT_FALSE(readZoneFile(dir.path("missing.plt"), zones, error));
    EXPECT_NE(error.find("missing.plt"), std::string::npos);
}

} // namespace
