// kordava-trip-bench: a million fixes judged against built zones, beside
// GEOS's prepared containment of the same fixes, and beside reading the
// trip file once.
//
// The zones are the command line's: of the sample, and of a 100,000-point
// generated drive at the window's defaults. The fixes are the drive's own
// route replayed with drift (most of a real trip), one in ten of them moved
// up to 300 m off it (detours and wrong turns, far more than a real trip
// has, so that the distances of violating fixes weigh in).
#include "results/TripCheck.h"
#include "tests/support/TempDir.h"
#include "tools/trackgen/TrackGenerator.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>

namespace {

struct Case {
    ZonePolygons zones;
    std::vector<TripFix> fixes;
    std::string tripFile; // the fixes as a PLT file
};

testing_support::TempDir& workDir()
{
    static testing_support::TempDir dir("kordava-trip-bench");
    return dir;
}

// "sample" or "100k": the zones built once, the million fixes made once.
const Case& benchCase(const std::string& name)
{
    static std::map<std::string, Case> cases;
    auto found = cases.find(name);
    if (found != cases.end())
        return found->second;
    Case& c = cases[name];
    std::string track = KORDAVA_SAMPLE_PLT;
    if (name == "100k") {
        trackgen::TrackOptions options;
        options.kind = trackgen::TrackKind::Mixed;
        options.pointCount = 100000;
        options.spanDegrees = 0.3;
        track = workDir().path("100k.plt");
        trackgen::writePlt(track, trackgen::generateTrack(options), "bench");
    }
    const std::string zones = workDir().path(name + "-zones.plt");
    const std::string command = std::string("'") + KORDAVA_CLI_PATH + "' '" + track + "' '" + zones + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        std::abort();
    std::string error;
    if (!readZoneFile(zones, c.zones, error))
        std::abort();
    std::vector<TripFix> routeFixes;
    if (!readTrip(track, {}, [&](const TripFix& f) { routeFixes.push_back(f); }, error))
        std::abort();

    std::mt19937_64 random(3);
    std::normal_distribution<double> drift(0, 0.00005);            // a few metres
    std::uniform_real_distribution<double> off(-0.0027, 0.0027), share(0, 1); // up to 300 m
    std::vector<trackgen::Fix> trip;
    c.fixes.reserve(1000000);
    for (std::size_t i = 0; c.fixes.size() < 1000000; ++i) {
        const TripFix& on = routeFixes[i % routeFixes.size()];
        TripFix f = share(random) < 0.9 ? TripFix{on.lat + drift(random), on.lon + drift(random), on.days}
                                        : TripFix{on.lat + off(random), on.lon + off(random), on.days};
        c.fixes.push_back(f);
        trip.push_back({f.lat, f.lon, f.days.value_or(0), 0});
    }
    c.tripFile = workDir().path(name + "-trip.plt");
    trackgen::writePlt(c.tripFile, trip, "trip");
    return c;
}

void BM_CheckFixes(benchmark::State& state, const std::string& name)
{
    const Case& c = benchCase(name);
    for (auto _ : state) {
        const ZoneIndex index(c.zones);
        TripChecker checker(index, 1);
        for (const TripFix& f : c.fixes)
            checker.add(f);
        const TripResult r = checker.finish();
        benchmark::DoNotOptimize(r.outside);
        state.counters["violating"] = static_cast<double>(r.outside + r.forbidden);
    }
    std::size_t edges = c.zones.permitted.size();
    for (const DegreeRing& ring : c.zones.forbidden)
        edges += ring.size();
    state.counters["edges"] = static_cast<double>(edges);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.fixes.size()));
}

// The judgement alone, without the distances of the violating fixes: what
// GEOS's containment below answers.
void BM_PlaceFixes(benchmark::State& state, const std::string& name)
{
    const Case& c = benchCase(name);
    for (auto _ : state) {
        const ZoneIndex index(c.zones);
        std::int64_t violating = 0;
        for (const TripFix& f : c.fixes)
            violating += index.place(f.lat, f.lon) != FixPlace::Allowed;
        state.counters["violating"] = static_cast<double>(violating);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.fixes.size()));
}

// The same judgement with GEOS: the permitted zone prepared and tested for
// covering each fix, each forbidden zone for containing it properly.
void BM_GeosPrepared(benchmark::State& state, const std::string& name)
{
    const Case& c = benchCase(name);
    GEOSContextHandle_t h = GEOS_init_r();
    auto polygon = [&](const DegreeRing& ring) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(ring.size() + 1), 2);
        for (std::size_t i = 0; i <= ring.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), ring[i % ring.size()].lon,
                                 ring[i % ring.size()].lat);
        return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
    };
    for (auto _ : state) {
        GEOSGeometry* permitted = polygon(c.zones.permitted);
        std::vector<GEOSGeometry*> forbidden;
        for (const auto& ring : c.zones.forbidden)
            forbidden.push_back(polygon(ring));
        const GEOSPreparedGeometry* preparedPermitted = GEOSPrepare_r(h, permitted);
        std::vector<const GEOSPreparedGeometry*> preparedForbidden;
        for (GEOSGeometry* g : forbidden)
            preparedForbidden.push_back(GEOSPrepare_r(h, g));
        std::int64_t violating = 0;
        for (const TripFix& f : c.fixes) {
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, f.lon, f.lat);
            bool bad = GEOSPreparedCovers_r(h, preparedPermitted, point) != 1;
            for (std::size_t i = 0; !bad && i < preparedForbidden.size(); ++i)
                bad = GEOSPreparedContainsProperly_r(h, preparedForbidden[i], point) == 1;
            violating += bad;
            GEOSGeom_destroy_r(h, point);
        }
        state.counters["violating"] = static_cast<double>(violating);
        GEOSPreparedGeom_destroy_r(h, preparedPermitted);
        for (const auto* p : preparedForbidden)
            GEOSPreparedGeom_destroy_r(h, p);
        GEOSGeom_destroy_r(h, permitted);
        for (GEOSGeometry* g : forbidden)
            GEOSGeom_destroy_r(h, g);
    }
    GEOS_finish_r(h);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.fixes.size()));
}

// Reading the trip's file and nothing else: the floor of a check.
void BM_ReadTrip(benchmark::State& state, const std::string& name)
{
    const Case& c = benchCase(name);
    for (auto _ : state) {
        std::int64_t n = 0;
        std::string error;
        readTrip(c.tripFile, {}, [&](const TripFix&) { ++n; }, error);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.fixes.size()));
}

// Reading the trip's file and checking it, as --check does.
void BM_ReadAndCheckTrip(benchmark::State& state, const std::string& name)
{
    const Case& c = benchCase(name);
    for (auto _ : state) {
        const ZoneIndex index(c.zones);
        TripChecker checker(index, 1);
        std::string error;
        readTrip(c.tripFile, {}, [&](const TripFix& f) { checker.add(f); }, error);
        benchmark::DoNotOptimize(checker.finish().outside);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.fixes.size()));
}

} // namespace

BENCHMARK_CAPTURE(BM_PlaceFixes, sample, std::string("sample"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckFixes, sample, std::string("sample"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeosPrepared, sample, std::string("sample"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTrip, sample, std::string("sample"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAndCheckTrip, sample, std::string("sample"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlaceFixes, 100k, std::string("100k"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckFixes, 100k, std::string("100k"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeosPrepared, 100k, std::string("100k"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTrip, 100k, std::string("100k"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAndCheckTrip, 100k, std::string("100k"))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
