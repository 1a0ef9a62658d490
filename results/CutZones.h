#pragma once
// Which zones a build cut short and why, as data each front words itself.
#include "builder/Build.h"

#include <vector>

struct CutZone {
    bool outer = false; // the outer zone; otherwise the inner zone walk.zone, or the search when that is 0
    WalkReport walk;    // StepLimit, TableError or Cancelled
};

// The zones a build cut short; with stepLimitsOnly, those that stopped at a
// step limit alone, which a coarser resolution may avoid. An outer walk that
// ended on a table error is a failed build, not a cut zone.
std::vector<CutZone> cutZones(const BuiltZones& built, bool stepLimitsOnly);

// A limit a build hit that a coarser resolution may stay within.
struct BuildLimit {
    bool rasterTooLarge = false;
    std::vector<CutZone> zones; // when the raster fitted: the walks stopped at a step limit
    bool empty() const { return !rasterTooLarge && zones.empty(); }
};
BuildLimit limitHit(const BuiltZones& built);
