#pragma once
// The measured corridor: how far the outer zone's written vertices lie from
// the track, in the raster's plane (see PlaneFrame), the nearest and the
// farthest vertex.
//
// The distance of a vertex is to the nearest point of the drawn track, a
// polyline of straight segments (closed when the build joined the end to the
// start). Segments are bucketed in a uniform grid of square cells so that a
// vertex looks only at the cells around it: rings of cells are searched
// outward until no unsearched cell can hold anything nearer than the best
// distance found. The result is exactly the minimum over all segments.
#include "cli/WrittenZones.h"

#include <cstdint>
#include <optional>
#include <vector>

// Squared distance from p to the segment a-b (a point when a equals b).
double squaredDistanceToSegment(PlanePoint p, PlanePoint a, PlanePoint b);

class TrackDistance {
public:
    // `track` has at least one point. `cellSize` is the grid's cell side in
    // plane units; the half band width is the right order, as vertices lie
    // about that far from the track. It is raised when the track's extent
    // would need too many cells.
    TrackDistance(std::vector<PlanePoint> track, bool closed, double cellSize);

    // Distance from p to the nearest point of the track, in plane units.
    double operator()(PlanePoint p);

    std::size_t segmentCount() const { return segments_; }
    std::size_t cellCount() const { return start_.size() - 1; }

private:
    PlanePoint a(std::size_t segment) const { return track_[segment]; }
    PlanePoint b(std::size_t segment) const { return track_[(segment + 1) % track_.size()]; }
    template <class Visit>
    void forEachCell(std::size_t segment, std::vector<std::uint32_t>& scratch, Visit visit) const;

    std::vector<PlanePoint> track_;
    std::size_t segments_ = 0;
    double originX_ = 0, originY_ = 0, cell_ = 1;
    std::int64_t columns_ = 1, rows_ = 1;
    std::vector<std::uint32_t> start_; // cell c holds items_[start_[c] .. start_[c + 1])
    std::vector<std::uint32_t> items_; // segment indices
    std::vector<std::uint32_t> seen_;  // per segment: the query that last measured it
    std::uint32_t query_ = 0;
};

struct CorridorWidth {
    double nearestMetres = 0;  // the vertex closest to the track
    double farthestMetres = 0; // the vertex farthest from it
};

// None without vertices or track points.
std::optional<CorridorWidth> measureCorridor(const std::vector<PlanePoint>& track, bool closed,
                                             const std::vector<PlanePoint>& vertices, double cellSize,
                                             double metresPerUnit);
