#pragma once
// Whether the straight-run filter may write a stretch of an outline as one
// straight line without losing the track.
//
// The filter keeps only the end cells of an outline's straight runs, and the
// line between two kept cells cuts the corners of the stretch it replaces.
// Where the cut reaches the track, a track point ends up outside the
// permitted zone or inside a forbidden one, and the zone raises an alarm on
// its own route. The outline's cells themselves keep every track point in
// or on the ring (a cell's vertex is its south-western corner, a track point
// lies anywhere in its own cell, and the band covers the eight cells round
// that cell at every width), so what the filter drops is the only way to
// lose one; it is tested here on the coordinates as written.
#include "builder/Types.h"

#include <cstdint>
#include <span>
#include <vector>

// A vertex as the point line states it, in micro-degrees: the latitude as
// written, the longitude before it is wrapped back onto -180..180 (the
// track's own points run on past +-180 in the same way).
struct WrittenVertex {
    std::int64_t lon = 0;
    std::int64_t lat = 0;
};

// The track's points, bucketed so that the few near a stretch of outline are
// found without looking at the rest.
class TrackPointGrid {
public:
    // `bucketLon` and `bucketLat` are the buckets' sides in micro-degrees.
    TrackPointGrid(std::span<const TrackPoint> points, std::int64_t bucketLon, std::int64_t bucketLat);

    // True when replacing the stretch `path` of a ring (its vertices in walk
    // order) by the straight line from its first vertex to its last moves a
    // track point across the ring, or leaves one that lay on the stretch
    // off the line (the ring's status of such a point would be a guess).
    // Exact: integer arithmetic on the written micro-degrees.
    bool cutMovesPoint(std::span<const WrittenVertex> path) const;

private:
    struct Entry {
        std::int64_t bucket = 0; // row of buckets, then column (keyOf)
        TrackPoint p;
    };
    static std::int64_t bucketOf(std::int64_t v, std::int64_t side);
    // Buckets numbered row by row; columns are less than 2^32 apart.
    static std::int64_t keyOf(std::int64_t bx, std::int64_t by) { return by * (std::int64_t(1) << 32) + bx; }
    std::vector<Entry> entries_; // ordered by bucket
    std::int64_t bucketLon_, bucketLat_;
};
