#pragma once
// The exact geometric reference: the same track buffered as a line by GEOS
// (its C API), in the plane the raster is drawn in, at the band's distance,
// then simplified with a tolerance of one cell.
//
// The plane: x = (longitude - minX) scaled by the build's curvature factor,
// y = latitude - minY, both in micro-degrees, so a raster cell is a square
// of `resolution` units. The distance is half the band width in latitude
// micro-degrees (bandWidth / 2 * resolution), caps and joins are round
// (8 segments per quarter circle), and the simplification is
// Douglas-Peucker with a tolerance of `resolution`.
//
// Reading and writing files is not part of it: the points are in memory
// before the clock starts, where the build's figure includes reading the
// PLT file and writing the polygon file. That favours the reference.
#include "bench/BenchTracks.h"

#include <cstdint>

namespace bench {

struct GeosResult {
    bool ok = false;
    double seconds = 0;        // line, buffer and simplification; not the area
    std::int64_t vertices = 0; // of the simplified polygon, holes included
    int holes = 0;
    double bufferArea = 0;     // of the buffer before simplification, in the plane above; untimed
};

class GeosReference {
public:
    GeosReference();
    ~GeosReference();
    GeosReference(const GeosReference&) = delete;
    GeosReference& operator=(const GeosReference&) = delete;

    // One run: line, buffer, simplify, timed; then the buffer's area.
    GeosResult run(const PreparedTrack& track);

private:
    void* context_;
};

// One run in a child process, stopped when it takes longer than the budget:
// a plain buffer of a long track that crosses itself again and again can
// take minutes.
struct BoundedGeosRun {
    bool finished = false; // false: stopped at the budget (or the child failed)
    GeosResult result;
};
BoundedGeosRun runGeosBounded(const PreparedTrack& track, double budgetSeconds);

} // namespace bench
