// kordava-bench: how fast and how large a build can be, beside what a user
// would use instead.
//
// For every case (1,000, 10,000 and 100,000 points; spans of 0.01, 0.1 and
// 1 degree; resolution 30, the default, and 10 and 100; and the example
// track at the defaults) five benchmarks run in this order:
//   stages/CASE  one build, step by step as the job runs them, with the time
//                of each step as a counter: read, bounds and draw, outer walk
//                with its output, inner zones; and the band's cells;
//   build/CASE   the whole build, the job's Execute() on this thread, once in
//                memory through build() (in_memory_ms: no file read or
//                written), and the
//                peak memory of the same build in a fresh process (the
//                command-line tool, wait4's ru_maxrss) beside its limit,
//                1.2 x raster bytes + 32 MiB;
//   floor/CASE   the floor of the work (WorkFloor.h): the file's bytes read
//                once plus the band's cells written once, with build time /
//                floor time (the target: 10 or less);
//   geos/CASE    the exact reference: GEOS buffers the track as a line and
//                simplifies the result (GeosReference.h), in a child process
//                with a time budget, with GEOS time / build time (the target:
//                5 or more);
//   opencv/CASE  the raster peer (OpenCvPeer.h), file in and file out, on
//                this thread as the build runs, writing its file plainly and
//                then publishing it as the build does; then both as whole processes,
//                the command-line tool and the peer's own program, started
//                in turn from the small runner, for their wall times and the
//                peer's peak memory.
// Then scale/largest builds the 100,000-point track at resolution 10 over the
// widest span whose raster a build takes (2^31 cells, or what memory
// holds), in a fresh process, and scale/too-large the 1-degree track at
// resolution 10 (2.5 G cells), which must end with the "raster too large"
// line and exit status 1.
//
// Then tiny/* runs inputs of two points whose raster is millions of columns
// wide (a track along the equator across the date line at resolution 10 and
// 100, and a handed-over block with an infinite longitude) in a fresh
// process: their cost must follow the band they draw, not the raster's width.
//
// A case whose raster exceeds 2^31 cells is not built in-process: its build
// benchmark runs the tool once in a fresh process to show the clean failure.
//
// After the benchmarks a summary of every case goes to standard output as
// Markdown tables (and into the file named by --table=FILE), with the
// machine they ran on. Timings here are figures to read, never assertions.
#include "bench/BenchTracks.h"
#include "bench/FreshProcess.h"
#include "bench/GeosReference.h"
#include "bench/OpenCvPeer.h"
#include "bench/WorkFloor.h"
#include "builder/Build.h"
#include "builder/Raster.h"
#include "builder/TrackRead.h"
#include "platform/Memory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef KORDAVA_CLI_PATH
#error "KORDAVA_CLI_PATH must name the command-line tool"
#endif
#ifndef KORDAVA_OPENCV_PEER_PATH
#error "KORDAVA_OPENCV_PEER_PATH must name the raster peer's program"
#endif

namespace {

using Clock = std::chrono::steady_clock;
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr double MiB = 1024.0 * 1024.0;
const char* const TooLargeText = "Растр слишком велик";

// What the run found out about one case, for the summary.
struct Row {
    bench::Case c;
    std::int64_t width = 0, height = 0;
    bool withinLimit = false;
    std::optional<double> floorMs, geosMs, buildMs;
    std::optional<double> readOnceMs, touchOnceMs; // the floor's two parts
    bool geosCut = false; // geosMs is the budget at which GEOS was stopped
    std::optional<double> readMs, drawMs, outerMs, innerMs;
    std::int64_t pointLines = 0;
    int innerZones = 0;
    std::int64_t geosVertices = 0;
    int geosHoles = 0;
    std::int64_t bandCells = 0;      // cells that are not Background after a build
    std::optional<double> areaRatio; // band cells' area / GEOS buffer's area
    std::optional<bench::ProcessResult> fresh;
    // The raster peer: in-process, and both sides as whole processes
    // (medians of runs taken in turn).
    std::optional<double> opencvMs, opencvPublishedMs, wholeOursMs, wholeOpencvMs;
    std::int64_t opencvVertices = 0, opencvBandCells = 0, opencvWidth = 0, opencvHeight = 0;
    int opencvHoles = 0;
    long opencvPeakKiB = 0;
};
std::deque<Row> rows; // a deque: references to rows stay valid as rows are added

Row& rowFor(const bench::Case& c)
{
    for (Row& r : rows)
        if (r.c.name() == c.name())
            return r;
    const bench::PreparedTrack& t = bench::prepare(c);
    Row r;
    r.c = c;
    r.width = t.rasterWidth;
    r.height = t.rasterHeight;
    r.withinLimit = t.withinCellLimit();
    rows.push_back(r);
    return rows.back();
}

double peakLimitMiB(const Row& r) { return 1.2 * static_cast<double>(r.width * r.height) / MiB + 32.0; }

// ---- the floor of the work ----

void floorBenchmark(benchmark::State& state, bench::Case c)
{
    Row& row = rowFor(c);
    if (!row.withinLimit || row.bandCells == 0) {
        state.SkipWithError("no band drawn: nothing to count");
        return;
    }
    const bench::PreparedTrack& track = bench::prepare(c);
    double read = 0, touch = 0;
    for (auto _ : state) {
        const double r = bench::readBytesOnceMs(track.pltPath), t = bench::touchCellsOnceMs(row.bandCells);
        read += r;
        touch += t;
        state.SetIterationTime((r + t) / 1000);
    }
    const double n = static_cast<double>(state.iterations());
    row.readOnceMs = read / n;
    row.touchOnceMs = touch / n;
    row.floorMs = (read + touch) / n;
    state.counters["read_once_ms"] = *row.readOnceMs;
    state.counters["band_once_ms"] = *row.touchOnceMs;
    state.counters["band_cells"] = static_cast<double>(row.bandCells);
    if (row.buildMs)
        state.counters["x_floor"] = *row.buildMs / *row.floorMs;
}

// ---- the GEOS reference ----

// A plain buffer of a long track that crosses itself again and again can
// take minutes. Each run gets a budget: 6 times the build's time (more than
// the 5 the build must be ahead by), and at least GeosMinBudget. A run cut
// there is reported as a lower bound, which still decides the target.
constexpr double GeosMinBudget = 5.0;
constexpr double GeosBudgetFactor = 6.0;

void geosBenchmark(benchmark::State& state, bench::Case c)
{
    Row& row = rowFor(c);
    if (!row.withinLimit) {
        state.SkipWithError("no build to compare with: its raster is above 2^31 cells");
        return;
    }
    const bench::PreparedTrack& track = bench::prepare(c);
    const double budget = std::max(GeosMinBudget, row.buildMs ? GeosBudgetFactor * *row.buildMs / 1000 : 0.0);
    bench::BoundedGeosRun run;
    double total = 0;
    for (auto _ : state) {
        run = bench::runGeosBounded(track, budget);
        if (!run.finished) {
            row.geosMs = budget * 1000;
            row.geosCut = true;
            char text[96];
            std::snprintf(text, sizeof text, "GEOS did not finish within its budget of %.1f s", budget);
            state.SkipWithError(text);
            return;
        }
        if (!run.result.ok) {
            state.SkipWithError("GEOS failed on this track");
            return;
        }
        state.SetIterationTime(run.result.seconds);
        total += run.result.seconds * 1000;
    }
    row.geosMs = total / static_cast<double>(state.iterations());
    row.geosCut = false;
    row.geosVertices = run.result.vertices;
    row.geosHoles = run.result.holes;
    state.counters["vertices"] = static_cast<double>(run.result.vertices);
    state.counters["holes"] = run.result.holes;
    if (row.buildMs)
        state.counters["x_geos"] = *row.geosMs / *row.buildMs;
    if (row.bandCells > 0 && run.result.bufferArea > 0)
        row.areaRatio = static_cast<double>(row.bandCells) * c.resolution * c.resolution / run.result.bufferArea;
}

// ---- the build, step by step ----

void stagesBenchmark(benchmark::State& state, bench::Case c)
{
    Row& row = rowFor(c);
    if (!row.withinLimit) {
        state.SkipWithError("raster above 2^31 cells: see build/ for the clean failure");
        return;
    }
    const bench::PreparedTrack& track = bench::prepare(c);
    double read = 0, draw = 0, outer = 0, inner = 0;
    std::int64_t bandCells = 0;
    std::int64_t iteration = 0;
    for (auto _ : state) {
        auto job = bench::makeJob(track);
        job->inputFile = std::fopen(job->inputName.c_str(), "rb");
        job->outputFile = std::fopen(job->outputName.c_str(), "wb");
        Raster raster;

        // The steps in the order Execute() runs them.
        auto start = Clock::now();
        std::int32_t allocated = 0;
        job->readTrack(allocated);
        read += millisecondsSince(start);

        start = Clock::now();
        job->computeBounds();
        const bool drawn = job->drawTrack(raster);
        draw += millisecondsSince(start);
        if (!drawn) {
            std::fclose(job->inputFile);
            std::fclose(job->outputFile);
            state.SkipWithError("raster could not be held");
            return;
        }

        start = Clock::now();
        const bool outerFailed = job->traceOuterZone(raster).stepCount == 1;
        outer += millisecondsSince(start);

        start = Clock::now();
        if (!outerFailed)
            job->traceInnerZones(raster);
        inner += millisecondsSince(start);

        std::fclose(job->inputFile);
        std::fclose(job->outputFile);
        row.pointLines = job->pointLinesWritten;
        row.innerZones = job->innerZonesWritten;

        if (++iteration == static_cast<std::int64_t>(state.max_iterations)) {
            // Once, untimed: the band's area, to hold against the buffer's.
            state.PauseTiming();
            bandCells = 0;
            for (std::int32_t x = 0; x < raster.width(); ++x) {
                const Raster::Column column = raster.column(x);
                raster.forWrittenRows(x, [&](std::int32_t first, std::int32_t last) {
                    for (std::int32_t y = first; y <= last; ++y)
                        bandCells += column[y] != Raster::Background;
                });
            }
            state.ResumeTiming();
        }
    }
    const double n = static_cast<double>(state.iterations());
    row.readMs = read / n;
    row.drawMs = draw / n;
    row.outerMs = outer / n;
    row.innerMs = inner / n;
    state.counters["read_ms"] = read / n;
    state.counters["draw_ms"] = draw / n;
    state.counters["outer_ms"] = outer / n;
    state.counters["inner_ms"] = inner / n;
    state.counters["cells"] = static_cast<double>(row.width * row.height);
    state.counters["point_lines"] = static_cast<double>(row.pointLines);
    row.bandCells = bandCells;
}

// ---- the whole build ----

std::vector<std::string> cliArguments(const bench::Case& c, const std::string& input)
{
    return {"--resolution", std::to_string(c.resolution), "--band-width", std::to_string(bench::DefaultBandWidth),
            input, bench::scratchFolder() + "/POLYGON-fresh.plt"};
}

void reportFresh(benchmark::State& state, const Row& row)
{
    const bench::ProcessResult& p = *row.fresh;
    state.counters["peak_MiB"] = static_cast<double>(p.peakKiB) / 1024.0;
    state.counters["peak_limit_MiB"] = peakLimitMiB(row);
}

void buildBenchmark(benchmark::State& state, bench::Case c)
{
    Row& row = rowFor(c);
    const bench::PreparedTrack& track = bench::prepare(c);
    state.counters["cells"] = static_cast<double>(row.width * row.height);

    // Once per case: the same build in a fresh process, for its peak memory
    // (or, above the cell limit, for the way it ends).
    if (!row.fresh)
        row.fresh = bench::runFresh(KORDAVA_CLI_PATH, cliArguments(c, track.pltPath));

    if (!row.withinLimit) {
        const bench::ProcessResult& p = *row.fresh;
        const bool clean = p.exited && p.exitCode == 1 && p.errText.find(TooLargeText) != std::string::npos;
        char text[160];
        std::snprintf(text, sizeof text, "raster of %lld x %lld cells above 2^31: %s (exit %d, %.0f ms, %ld KiB peak)",
                      static_cast<long long>(row.width), static_cast<long long>(row.height),
                      clean ? "clean failure" : "NOT the clean failure", p.exitCode, p.seconds * 1000, p.peakKiB);
        state.SkipWithError(text);
        return;
    }

    double total = 0;
    std::int64_t lines = 0;
    for (auto _ : state) {
        auto job = bench::makeJob(track);
        const auto start = Clock::now();
        job->Execute();
        total += millisecondsSince(start);
        if (job->outcome() == Potok::Outcome::RasterTooLarge) {
            state.SkipWithError("raster could not be held");
            return;
        }
        lines = job->pointLinesWritten;
    }
    row.buildMs = total / static_cast<double>(state.iterations());
    state.counters["point_lines"] = static_cast<double>(lines);

    // Once, beside it: the same build in memory (build()), the track read
    // before the clock starts and no file written, which is what a binding
    // or the tune pays per build.
    std::string error;
    if (std::optional<ReadTrack> read = readTrackFile(track.pltPath, 0, {}, error)) {
        const auto start = Clock::now();
        BuildParameters parameters;
        parameters.resolution = track.options.resolution;
        const BuiltZones built = build(std::move(*read), parameters);
        state.counters["in_memory_ms"] = millisecondsSince(start);
        if (built.pointLines != lines)
            state.SkipWithError("build() made other zones than the job wrote");
    }
    reportFresh(state, row);
}

// ---- the raster peer ----

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Whole-process runs of each side, taken in turn so that a change in the
// machine's load falls on both.
constexpr int WholeProcessRuns = 5;

void opencvBenchmark(benchmark::State& state, bench::Case c)
{
    Row& row = rowFor(c);
    if (!row.withinLimit) {
        state.SkipWithError("raster above 2^31 cells: the peer's mask would not be held either");
        return;
    }
    const bench::PreparedTrack& track = bench::prepare(c);
    bench::OpenCvJob job;
    job.input = track.pltPath;
    job.output = bench::scratchFolder() + "/POLYGON-opencv.plt";
    job.resolution = c.resolution;
    job.bandWidth = bench::DefaultBandWidth;
    bench::OpenCvResult result;
    double total = 0;
    for (auto _ : state) {
        result = bench::runOpenCvPeer(job);
        if (!result.ok) {
            state.SkipWithError("the peer failed on this track");
            return;
        }
        state.SetIterationTime(result.seconds);
        total += result.seconds * 1000;
    }
    row.opencvMs = total / static_cast<double>(state.iterations());
    // The same job publishing its file as the build does, as many times.
    {
        bench::OpenCvJob published = job;
        published.publishWhole = true;
        double publishedTotal = 0;
        const auto runs = std::max<benchmark::IterationCount>(1, state.iterations());
        for (benchmark::IterationCount i = 0; i < runs; ++i)
            publishedTotal += bench::runOpenCvPeer(published).seconds * 1000;
        row.opencvPublishedMs = publishedTotal / static_cast<double>(runs);
    }
    row.opencvVertices = result.vertices;
    row.opencvHoles = result.holes;
    row.opencvWidth = result.width;
    row.opencvHeight = result.height;
    job.countBand = true;
    row.opencvBandCells = bench::runOpenCvPeer(job).bandCells;

    const std::vector<std::string> peerArgs = {job.input, job.output, std::to_string(job.resolution),
                                               std::to_string(job.bandWidth)};
    std::vector<double> ours, peer;
    for (int i = 0; i < WholeProcessRuns; ++i) {
        const bench::ProcessResult o = bench::runFresh(KORDAVA_CLI_PATH, cliArguments(c, track.pltPath));
        const bench::ProcessResult p = bench::runFresh(KORDAVA_OPENCV_PEER_PATH, peerArgs);
        ours.push_back(o.seconds * 1000);
        peer.push_back(p.seconds * 1000);
        row.opencvPeakKiB = std::max(row.opencvPeakKiB, p.peakKiB);
    }
    row.wholeOursMs = median(ours);
    row.wholeOpencvMs = median(peer);
    state.counters["vertices"] = static_cast<double>(result.vertices);
    state.counters["holes"] = result.holes;
    state.counters["peak_MiB"] = static_cast<double>(row.opencvPeakKiB) / 1024.0;
    if (row.buildMs)
        state.counters["x_opencv"] = *row.buildMs / *row.opencvMs;
    if (row.buildMs)
        state.counters["x_opencv_published"] = *row.buildMs / *row.opencvPublishedMs;
}

// ---- scale ----

bool buildable(const bench::PreparedTrack& t)
{
    return t.withinCellLimit() && Raster::fitsInMemory(Raster::bytesFor(t.rasterWidth, t.rasterHeight));
}

// The 100,000-point track at resolution 10 with its span narrowed until its
// raster is just within what a build takes: 2^31 cells, and room in memory.
// The generator scales one route to the span, so the cells grow with the
// span's square; the first guess is refined in steps of half a per cent.
std::optional<bench::Case> largestThatFits()
{
    constexpr int Points = 100000, Resolution = 10;
    const bench::PreparedTrack& degree = bench::prepare({Points, 1.0, Resolution});
    double cells = static_cast<double>(Raster::MaxCells);
    if (const auto available = platform::availableMemory())
        cells = std::min(cells, static_cast<double>(*available) - static_cast<double>(Raster::SpareBytes));
    double span = std::floor(std::sqrt(cells / static_cast<double>(degree.cells())) * 1000) / 1000;
    for (int tries = 0; tries < 40 && span > 0.001; ++tries, span = std::floor(span * 995) / 1000) {
        const bench::PreparedTrack& t = bench::prepare({Points, span, Resolution});
        if (buildable(t))
            return t.options;
    }
    return std::nullopt;
}

struct ScaleResult {
    bench::Case c;
    std::int64_t width = 0, height = 0;
    bench::ProcessResult process;    // the command-line tool in a fresh process
    std::optional<double> inProcessMs; // the same build on this thread, when it built
};
std::vector<ScaleResult> scaleResults;

void scaleBenchmark(benchmark::State& state, bool largest)
{
    // Beyond: the 1-degree track at resolution 10, 2.5 G cells.
    std::optional<bench::Case> chosen = largest ? largestThatFits() : bench::Case{100000, 1.0, 10};
    if (!chosen) {
        state.SkipWithError("no raster of this track fits on this machine");
        return;
    }
    const bench::Case c = *chosen;
    const bench::PreparedTrack& track = bench::prepare(c);
    ScaleResult result{c, track.rasterWidth, track.rasterHeight, {}, std::nullopt};
    for (auto _ : state) {
        result.process = bench::runFresh(KORDAVA_CLI_PATH, cliArguments(c, track.pltPath));
        state.SetIterationTime(result.process.seconds);
    }
    // The same build once more on this thread, without the command line's
    // hand-over of two status calls per column to its main thread.
    if (result.process.exited && result.process.exitCode == 0) {
        auto job = bench::makeJob(track);
        const auto start = Clock::now();
        job->Execute();
        result.inProcessMs = millisecondsSince(start);
        state.counters["in_process_ms"] = *result.inProcessMs;
    }
    scaleResults.push_back(result);
    const bench::ProcessResult& p = result.process;
    state.counters["resolution"] = c.resolution;
    state.counters["cells"] = static_cast<double>(track.cells());
    state.counters["exit"] = p.exited ? p.exitCode : -p.signal;
    state.counters["peak_MiB"] = static_cast<double>(p.peakKiB) / 1024.0;
    state.SetLabel(p.exited && p.exitCode == 0 ? "built"
                   : p.exited && p.exitCode == 1 && p.errText.find(TooLargeText) != std::string::npos
                       ? "raster too large, exit 1"
                       : "unexpected end");
}

// ---- tiny inputs on wide rasters ----

struct TinyResult {
    std::string name;
    bench::ProcessResult process;
};
std::vector<TinyResult> tinyResults;

// The last status line before the summary: how the build ended.
std::string lastStatusLine(const std::string& errText)
{
    std::string last;
    std::istringstream lines(errText);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("summary:", 0) != 0 && !line.empty())
            last = line;
    return last;
}

void tinyBenchmark(benchmark::State& state, const std::string& name)
{
    const std::string folder = bench::scratchFolder();
    std::vector<std::string> args;
    if (name == "received-infinite-longitude") {
        // Two 20-byte records (4 unread bytes, longitude, latitude); the
        // second longitude is infinite.
        const double values[4] = {37.5, 55.7, std::numeric_limits<double>::infinity(), 55.7};
        std::ofstream block(folder + "/tiny.bin", std::ios::binary);
        for (int record = 0; record < 2; ++record) {
            const char unread[4] = {};
            block.write(unread, 4);
            block.write(reinterpret_cast<const char*>(&values[record * 2]), 16);
        }
        args = {"--received", folder + "/tiny.bin", "--device", "1"};
    } else {
        std::ofstream track(folder + "/equator.plt", std::ios::binary);
        track << "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                 "0,2,255,Equator,0,0,2,8421376\r\n2\r\n"
                 "   0.000000,-179.900000,0,0,0,0,0\r\n   0.000000, 179.900000,0,0,0,0,0\r\n";
        args = {"--resolution", name == "equator-res10" ? "10" : "100", folder + "/equator.plt"};
    }
    args.push_back(folder + "/POLYGON-tiny.plt");
    TinyResult result{name, {}};
    for (auto _ : state) {
        result.process = bench::runFresh(KORDAVA_CLI_PATH, args);
        state.SetIterationTime(result.process.seconds);
    }
    const bench::ProcessResult& p = result.process;
    state.counters["exit"] = p.exited ? p.exitCode : -p.signal;
    state.counters["peak_MiB"] = static_cast<double>(p.peakKiB) / 1024.0;
    state.SetLabel(lastStatusLine(p.errText));
    tinyResults.push_back(result);
}

// ---- the summary ----

std::string readFirstLine(const char* path, const char* prefix)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return line;
    return {};
}

std::string machineText()
{
    std::string cpu = readFirstLine("/proc/cpuinfo", "model name");
    if (auto colon = cpu.find(':'); colon != std::string::npos)
        cpu = cpu.substr(colon + 2);
    std::string memory = readFirstLine("/proc/meminfo", "MemTotal:");
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    char text[512];
    std::snprintf(text, sizeof text, "%ld processors (%s), %s; load average %.2f %.2f %.2f", sysconf(_SC_NPROCESSORS_ONLN),
                  cpu.c_str(), memory.c_str(), load[0], load[1], load[2]);
    return text;
}

std::string cell(const std::optional<double>& v, const char* format = "%.1f")
{
    if (!v)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, *v);
    return text;
}

std::string ratio(double v)
{
    return cell(v, v >= 100 ? "%.0f x" : v >= 10 ? "%.1f x" : v >= 0.1 ? "%.2f x" : "%.3f x");
}

// Milliseconds with three significant digits, so that a floor of 0.03 ms
// does not print as 0.0.
std::string ms(const std::optional<double>& v)
{
    if (!v)
        return "-";
    return cell(v, *v >= 100 ? "%.0f" : *v >= 10 ? "%.1f" : *v >= 1 ? "%.2f" : "%.3f");
}

// The case's first two columns: points and span, or the file's name.
std::string trackColumns(const bench::Case& c)
{
    std::ostringstream out;
    if (c.isSample())
        out << "| " << std::filesystem::path(c.file()).filename().string() << " | - | ";
    else
        out << "| " << c.points << " | " << c.spanDegrees << " | ";
    out << c.resolution << " | ";
    return out.str();
}

std::string summary(const std::string& machineBefore)
{
    std::ostringstream out;
    out << "Machine at the start: " << machineBefore << "\n";
    out << "Machine at the end:   " << machineText() << "\n\n";

    // In-process: the build's Execute() and the peer's job, both file in and
    // file out; GEOS from points in memory.
    out << "| points | span | res | raster (cells) | read | draw | outer | inner | build ms | GEOS ms | OpenCV ms | "
           "OpenCV published ms | floor ms (read + band) | ours / GEOS | ours / OpenCV | ours / OpenCV published | "
           "ours / floor |\n";
    out << "|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|\n";
    for (const Row& r : rows) {
        char raster[96];
        std::snprintf(raster, sizeof raster, "%lld x %lld (%.1f M)", static_cast<long long>(r.width),
                      static_cast<long long>(r.height), static_cast<double>(r.width * r.height) / 1e6);
        const std::string none = r.withinLimit ? "-" : "too large";
        auto against = [&](const std::optional<double>& other, const char* atMost) {
            return r.buildMs && other ? atMost + ratio(*r.buildMs / *other) : none;
        };
        // GEOS cut at its budget took longer: ours / GEOS is at most the figure.
        const char* cut = r.geosCut ? "< " : "";
        std::string floorParts = ms(r.floorMs);
        if (r.floorMs)
            floorParts += " (" + ms(r.readOnceMs) + " + " + ms(r.touchOnceMs) + ")";
        out << trackColumns(r.c) << raster << " | " << ms(r.readMs) << " | " << ms(r.drawMs) << " | "
            << ms(r.outerMs) << " | " << ms(r.innerMs) << " | " << ms(r.buildMs) << " | "
            << (r.geosCut ? "> " : "") << ms(r.geosMs) << " | " << ms(r.opencvMs) << " | "
            << ms(r.opencvPublishedMs) << " | " << floorParts << " | " << against(r.geosMs, cut) << " | "
            << against(r.opencvMs, "") << " | " << against(r.opencvPublishedMs, "") << " | "
            << against(r.floorMs, "") << " |\n";
    }

    // Whole processes, started in turn from the small runner: the
    // command-line tool (start-up, status lines and all) and the peer's
    // program; peak memory of each beside the peer's dense mask.
    out << "\n| points | span | res | ours, whole process ms | OpenCV, whole process ms | ours / OpenCV | "
           "peak MiB | OpenCV peak MiB | OpenCV mask MiB | limit MiB | fresh process |\n";
    out << "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n";
    for (const Row& r : rows) {
        std::string fresh = "-", peak = "-";
        if (r.fresh) {
            const bench::ProcessResult& p = *r.fresh;
            char text[128];
            std::snprintf(text, sizeof text, "exit %d%s", p.exited ? p.exitCode : -p.signal,
                          p.errText.find(TooLargeText) != std::string::npos ? " (raster too large)" : "");
            fresh = text;
            peak = cell(static_cast<double>(p.peakKiB) / 1024.0);
        }
        std::optional<double> whole, opencvPeak, mask;
        if (r.wholeOursMs && r.wholeOpencvMs && *r.wholeOpencvMs > 0)
            whole = *r.wholeOursMs / *r.wholeOpencvMs;
        if (r.opencvPeakKiB > 0)
            opencvPeak = static_cast<double>(r.opencvPeakKiB) / 1024.0;
        if (r.opencvWidth > 0)
            mask = static_cast<double>(r.opencvWidth * r.opencvHeight) / MiB;
        out << trackColumns(r.c) << ms(r.wholeOursMs) << " | " << ms(r.wholeOpencvMs) << " | "
            << (whole ? ratio(*whole) : std::string("-")) << " | " << peak << " | " << cell(opencvPeak) << " | "
            << cell(mask) << " | " << (r.withinLimit ? cell(peakLimitMiB(r)) : "-") << " | " << fresh << " |\n";
    }

    // That the three describe the same band.
    out << "\n| points | span | res | point lines | inner zones | GEOS vertices (holes) | OpenCV vertices (holes) | "
           "band area / buffer area | OpenCV band cells / ours |\n";
    out << "|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const Row& r : rows) {
        std::optional<double> bandRatio;
        if (r.opencvBandCells > 0 && r.bandCells > 0)
            bandRatio = static_cast<double>(r.opencvBandCells) / static_cast<double>(r.bandCells);
        out << trackColumns(r.c) << (r.readMs ? std::to_string(r.pointLines) : "-") << " | "
            << (r.readMs ? std::to_string(r.innerZones) : "-") << " | "
            << (r.geosMs && !r.geosCut ? std::to_string(r.geosVertices) + " (" + std::to_string(r.geosHoles) + ")"
                                       : "-")
            << " | "
            << (r.opencvMs ? std::to_string(r.opencvVertices) + " (" + std::to_string(r.opencvHoles) + ")" : "-")
            << " | " << cell(r.areaRatio, "%.3f") << " | " << cell(bandRatio, "%.3f") << " |\n";
    }

    if (!scaleResults.empty()) {
        out << "\n| scale | res | raster (cells) | exit | time s (fresh process) | peak MiB | time s (in-process) |\n"
               "|---|---:|---|---:|---:|---:|---:|\n";
        for (const ScaleResult& s : scaleResults) {
            const bench::ProcessResult& p = s.process;
            out << "| " << s.c.points << " points over " << s.c.spanDegrees << " degree | " << s.c.resolution << " | "
                << s.width << " x " << s.height << " (" << cell(static_cast<double>(s.width * s.height) / 1e6, "%.0f M")
                << ") | " << (p.exited ? p.exitCode : -p.signal)
                << (p.errText.find(TooLargeText) != std::string::npos ? " (raster too large)" : "") << " | "
                << cell(p.seconds, "%.2f") << " | " << cell(static_cast<double>(p.peakKiB) / 1024.0) << " | "
                << (s.inProcessMs ? cell(*s.inProcessMs / 1000, "%.2f") : std::string("-")) << " |\n";
        }
    }
    if (!tinyResults.empty()) {
        out << "\n| tiny input | exit | time s (fresh process) | peak MiB | last status line |\n"
               "|---|---:|---:|---:|---|\n";
        for (const TinyResult& t : tinyResults) {
            const bench::ProcessResult& p = t.process;
            out << "| " << t.name << " | " << (p.exited ? p.exitCode : -p.signal) << " | " << cell(p.seconds, "%.2f")
                << " | " << cell(static_cast<double>(p.peakKiB) / 1024.0) << " | " << lastStatusLine(p.errText)
                << " |\n";
        }
    }
    return out.str();
}

void registerCase(const bench::Case& c)
{
    auto common = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
    };
    auto manual = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.3);
    };
    // The floor needs the band the stages found, the GEOS budget the build's time.
    common(benchmark::RegisterBenchmark(("stages/" + c.name()).c_str(), stagesBenchmark, c));
    common(benchmark::RegisterBenchmark(("build/" + c.name()).c_str(), buildBenchmark, c));
    manual(benchmark::RegisterBenchmark(("floor/" + c.name()).c_str(), floorBenchmark, c));
    manual(benchmark::RegisterBenchmark(("geos/" + c.name()).c_str(), geosBenchmark, c));
    manual(benchmark::RegisterBenchmark(("opencv/" + c.name()).c_str(), opencvBenchmark, c));
}

} // namespace

int main(int argc, char** argv)
{
    // Our own flag first; the rest belongs to the benchmark library.
    std::string tablePath;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--table=", 8) == 0)
            tablePath = argv[i] + 8;
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    for (int points : {1000, 10000, 100000})
        for (double span : {0.01, 0.1, 1.0})
            for (int resolution : {bench::DefaultResolution, 10, 100})
                registerCase({points, span, resolution});
    registerCase({0, 0, bench::DefaultResolution}); // the example track
    benchmark::RegisterBenchmark("scale/largest", scaleBenchmark, true)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("scale/too-large", scaleBenchmark, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);

    for (const char* name : {"equator-res10", "equator-res100", "received-infinite-longitude"})
        benchmark::RegisterBenchmark((std::string("tiny/") + name).c_str(), tinyBenchmark, std::string(name))
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);

    const std::string machineBefore = machineText();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const std::string text = summary(machineBefore);
    std::fputs(("\n" + text).c_str(), stdout);
    if (!tablePath.empty()) {
        std::ofstream file(tablePath);
        file << text;
    }
    return 0;
}
