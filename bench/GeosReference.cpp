/*
 * Times GEOS on a track held in memory: the points become a line, the line a buffer, the buffer a
 * simplified polygon whose vertices and holes are counted. One context serves every call of a
 * GeosReference and is released with it. The bounded variant forks, lets the child do such a run
 * and send the result through a pipe, and kills the child once the budget is spent.
 */
#include "bench/GeosReference.h"

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {
namespace {

GEOSContextHandle_t handle(void* context) { return static_cast<GEOSContextHandle_t>(context); }

// Swallows the library's messages; a failed buffer or simplification shows as a null geometry
// instead.
void quiet(const char*, void*) {}

// Holes of the result: a polygon's interior rings, or those of every polygon
// of a multi-polygon (a track whose buffer falls apart after simplifying).
int countHoles(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    // A single polygon reports one part, itself, so the same loop serves both shapes. The parts
    // belong to `g` and must not be destroyed here.
    int holes = 0;
    const int parts = GEOSGetNumGeometries_r(h, g);
    for (int i = 0; i < parts; ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(h, g, i);
        if (GEOSGeomTypeId_r(h, part) == GEOS_POLYGON)
            holes += GEOSGetNumInteriorRings_r(h, part);
    }
    return holes;
}

} // namespace

GeosReference::GeosReference() : context_(GEOS_init_r())
{
    GEOSContext_setNoticeMessageHandler_r(handle(context_), quiet, nullptr);
    GEOSContext_setErrorMessageHandler_r(handle(context_), quiet, nullptr);
}

GeosReference::~GeosReference() { GEOS_finish_r(handle(context_)); }

GeosResult GeosReference::run(const PreparedTrack& track)
{
    const auto start = std::chrono::steady_clock::now();
    GEOSContextHandle_t h = handle(context_);
    GeosResult result;
    const auto first = static_cast<std::size_t>(track.firstIndex);
    const auto count = static_cast<unsigned>(track.points.size() - first);
    // A line needs two points; with fewer the result keeps `ok` false.
    if (count < 2)
        return result;

    // The drawn points, in the raster's plane.
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, count, 2);
    const double factor = track.longitudeFactor;
    for (unsigned i = 0; i < count; ++i) {
        const TrackPoint& p = track.points[first + i];
        const double x = factor * (static_cast<double>(p.x) - track.bounds.minX);
        const double y = static_cast<double>(p.y) - track.bounds.minY;
        GEOSCoordSeq_setXY_r(h, sequence, i, x, y);
    }
    GEOSGeometry* line = GEOSGeom_createLineString_r(h, sequence); // takes the sequence

    const double resolution = track.options.resolution;
    const double distance = DefaultBandWidth / 2 * resolution;
    GEOSGeometry* buffer = GEOSBufferWithStyle_r(h, line, distance, 8, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5.0);
    GEOSGeometry* simplified = buffer ? GEOSSimplify_r(h, buffer, resolution) : nullptr;
    if (simplified) {
        result.ok = true;
        result.vertices = GEOSGetNumCoordinates_r(h, simplified);
        result.holes = countHoles(h, simplified);
        // The clock is read before GEOSArea_r, which keeps the area out of `seconds`.
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        GEOSArea_r(h, buffer, &result.bufferArea);
    }
    if (simplified)
        GEOSGeom_destroy_r(h, simplified);
    if (buffer)
        GEOSGeom_destroy_r(h, buffer);
    // Destroying the line also frees the coordinate sequence it took over.
    GEOSGeom_destroy_r(h, line);
    return result;
}

BoundedGeosRun runGeosBounded(const PreparedTrack& track, double budgetSeconds)
{
    BoundedGeosRun bounded;
    int channel[2];
    if (pipe(channel) != 0)
        return bounded;
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return bounded;
    }
    // The child works on its own copy of the track, as fork duplicates the memory, so only the
    // result has to travel back.
    if (child == 0) {
        close(channel[0]);
        BoundedGeosRun run;
        GeosReference geos;
        run.result = geos.run(track);
        run.finished = true;
        // The struct is sent as raw bytes, which works because it holds plain values only; a
        // string or pointer member would mean nothing in the parent.
        const ssize_t written = write(channel[1], &run, sizeof run);
        // _exit skips the exit handlers and the stdio buffers inherited from the parent, which
        // would otherwise be run and flushed twice.
        _exit(written == static_cast<ssize_t>(sizeof run) ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies without writing leaves end of file:
    // poll wakes, read returns 0 bytes, and the result is reset to unfinished.
    close(channel[1]);
    pollfd wait{channel[0], POLLIN, 0};
    // The budget is in seconds and poll takes milliseconds: 2.5 becomes 2500.
    const int ready = poll(&wait, 1, static_cast<int>(budgetSeconds * 1000));
    if (ready > 0 && read(channel[0], &bounded, sizeof bounded) != static_cast<ssize_t>(sizeof bounded))
        bounded = BoundedGeosRun{};
    if (ready <= 0)
        kill(child, SIGKILL);
    close(channel[0]);
    int status = 0;
    // Reaps the child in every case, killed or not, so that no zombie stays behind; an interrupted
    // wait is repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return bounded;
}

} // namespace bench
