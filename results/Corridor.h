#pragma once
// The measured corridor: how far the outer zone's written vertices lie from
// the track, in the raster's plane (see PlaneFrame), the nearest and the
// farthest vertex.
//
// The distance of a vertex is to the nearest point of the drawn track, a
// polyline of straight segments (closed when the build joined the end to the
// start). The track is cut into runs of consecutive segments that fit in one
// cell of a uniform grid, and each run is bucketed in the cells it covers, so
// that a vertex looks only at the cells around it: rings of cells are
// searched outward until no unsearched cell can hold anything nearer than the
// best distance found, and a run whose box is farther away than that is not
// opened. A dense track (fixes every few metres, long stops) makes few runs,
// so the grid costs one pass over the track and little memory. The result is
// exactly the minimum over all segments.
#include "builder/Types.h"
#include "results/WrittenZones.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Squared distance from p to the segment a-b (a point when a equals b).
double squaredDistanceToSegment(PlanePoint p, PlanePoint a, PlanePoint b);

class TrackDistance {
public:
    // The track's points are read in place (a long track is millions of
    // them) and taken into the plane through `frame` as they are needed; they
    // must outlive this object. `cellSize` is the grid's cell side in plane
    // units; the half band width is the right order, as vertices lie about
    // that far from the track. It is raised when the track's extent would
    // need too many cells.
    TrackDistance(std::span<const TrackPoint> track, PlaneFrame frame, bool closed, double cellSize);

    // Distance from p to the nearest point of the track, in plane units.
    double operator()(PlanePoint p);

private:
    // Consecutive segments [first, end) and the box around them.
    struct Run {
        std::uint32_t first = 0, end = 0;
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
    };

    PlanePoint point(std::size_t i) const { return frame_({track_[i].x, track_[i].y}); }
    PlanePoint a(std::size_t segment) const { return point(segment); }
    PlanePoint b(std::size_t segment) const { return point((segment + 1) % track_.size()); }
    std::int64_t columnOf(double x) const;
    std::int64_t rowOf(double y) const;
    template <class Visit>
    void forEachCell(const Run& run, std::vector<std::uint32_t>& scratch, Visit visit) const;

    std::span<const TrackPoint> track_;
    PlaneFrame frame_;
    std::size_t segments_ = 0;
    std::vector<Run> runs_;
    double originX_ = 0, originY_ = 0, cell_ = 1, inverseCell_ = 1;
    std::int64_t columns_ = 1, rows_ = 1;
    std::vector<std::uint32_t> start_; // cell c holds items_[start_[c] .. start_[c + 1])
    std::vector<std::uint32_t> items_; // run indices
    std::vector<std::uint32_t> seen_;  // per run: the query that last looked at it
    std::uint32_t query_ = 0;
};

struct CorridorWidth {
    double nearestMetres = 0;  // the vertex closest to the track
    double farthestMetres = 0; // the vertex farthest from it
};

// None without vertices or track points.
std::optional<CorridorWidth> measureCorridor(std::span<const TrackPoint> track, const PlaneFrame& frame, bool closed,
                                             const std::vector<PlanePoint>& vertices, double cellSize,
                                             double metresPerUnit);
