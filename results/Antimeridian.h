#pragma once
// Rings across the antimeridian.
//
// The zones are written with every longitude on -180..180, so a zone round a
// track that crosses the antimeridian jumps from about +180 to about -180
// between two points. For the exports a ring is first taken back into one
// plane, each step the short way (ring steps are cell-sized), and a polygon
// that then reaches past +-180 is cut along that meridian into polygons that
// each lie on one side, the way RFC 7946 asks (and a planar reader of WKT or
// KML needs): the part past the meridian moves a whole turn back.
#include "builder/Types.h"
#include "values/Zones.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Twice the signed area, positive when the ring turns counter-clockwise
// (x east, y north). Exact: the sum of a long ring's cross products needs
// more than 64 bits.
Wide doubleSignedArea(const Ring& ring);
std::size_t distinctPoints(const Ring& ring);

// The ring with each step taken the short way from its first point. A ring
// that would leave 32 bits that way (it does not cross, it goes round the
// Earth) stays as written.
Ring unwrapRing(const Ring& ring);
// Moves every point of the ring `by` micro-degrees east.
void shiftRing(Ring& ring, std::int64_t by);

// The polygon (closed rings, the exterior counter-clockwise and the holes
// clockwise) as it is when it lies within -180..180, else cut along the
// meridian it reaches past, the far part moved a whole turn back.
std::vector<std::vector<Ring>> cutAtAntimeridian(std::vector<Ring> polygon);
