#pragma once
// Where a fix lies against a zone file's polygons, as a fleet platform
// judges it: against the written vertices in degrees (doubles, as parsed
// from the six-decimal text), a fix on an edge inside the permitted zone and
// outside a forbidden one.
//
// A trip of a million fixes against an outline of a hundred thousand
// vertices cannot test every edge for every fix. The polygons' box is cut
// into a grid: a cell that no edge touches lies wholly in one state, found
// once for its centre and then answered for any fix in it; a fix in a cell
// an edge touches is decided exactly, by a ray along its row of cells, which
// holds every edge that can cross it.
#include "values/Track.h"
#include "values/Zones.h"

#include <cstdint>
#include <vector>

// The polygons of a zone file in decimal degrees as parsed from its text:
// the permitted zone (none when the file holds only forbidden zones) and the
// forbidden zones, each ring open (the closing edge runs from its last vertex
// back to its first).
using DegreeRing = std::vector<DegreePoint>;
struct ZonePolygons {
    bool hasPermitted = false;
    DegreeRing permitted;
    std::vector<DegreeRing> forbidden;
};
// The zones a build wrote, as a reader of its file parses them.
ZonePolygons zonePolygons(const WrittenZones& zones);

enum class FixPlace { Allowed, Outside, Forbidden };

class ZoneIndex {
public:
    explicit ZoneIndex(const ZonePolygons& zones);

    // Latitude and longitude in decimal degrees.
    FixPlace place(double lat, double lon) const;
    // The distance in metres from a fix to the nearest edge of the zones (the
    // permitted zone's for a fix outside, any for one in a forbidden zone),
    // on the ground scale the build's readouts use.
    double metresToEdge(double lat, double lon, FixPlace place) const;

private:
    struct Edge {
        double ax, ay, bx, by; // x longitude, y latitude, degrees
        std::int32_t ring;     // 0: the permitted zone; forbidden zones from 1 (or 0 without one)
    };
    enum CellState : std::uint8_t { Unknown, Touched, InAllowed, InOutside, InForbidden };

    int rowOf(double y) const;
    int columnOf(double x) const;
    FixPlace exactPlace(double x, double y) const;
    void markEdge(std::size_t edge);

    std::vector<Edge> edges_;
    std::int32_t forbiddenFrom_ = 0; // rings from this on are forbidden
    std::int32_t rings_ = 0;
    bool hasPermitted_ = false;
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    double cellW_ = 1, cellH_ = 1;
    int columns_ = 1, rows_ = 1;
    // For each row of cells, the edges whose latitudes reach into it
    // (rowStart_[r] .. rowStart_[r + 1] in rowEdges_), in the order of the
    // longitudes of their middles (rowMiddle_), and the widest half-extent
    // in longitude of an edge of the row: an edge whose middle lies more than
    // that west of a fix lies wholly west of it.
    std::vector<std::uint32_t> rowStart_;
    std::vector<std::uint32_t> rowEdges_;
    std::vector<double> rowMiddle_;
    std::vector<double> rowHalfWidth_;
    // The first edge of row r whose middle lies at `x` or east of it.
    std::uint32_t firstFrom(int row, double x) const;
    // Each cell's state; cells no edge touches learn theirs on first use.
    mutable std::vector<CellState> cells_;
    // Scratch for the ray: the crossing parity of each ring.
    mutable std::vector<std::uint8_t> parity_;
    mutable std::vector<std::int32_t> flipped_;
};
