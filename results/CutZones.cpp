/*
 * Filters a build's walk reports down to the zones that were cut short, and from those and the
 * build's outcome derives the limit a coarser resolution may avoid.
 */
#include "results/CutZones.h"

namespace {

bool cut(WalkEnd end)
{
    return end == WalkEnd::StepLimit || end == WalkEnd::TableError || end == WalkEnd::Cancelled;
}

} // namespace

std::vector<CutZone> cutZones(const BuiltZones& built, bool stepLimitsOnly)
{
    std::vector<CutZone> zones;
    const auto add = [&](bool outer, const WalkReport& walk) {
        if (!cut(walk.end) || (stepLimitsOnly && walk.end != WalkEnd::StepLimit))
            return;
        zones.push_back({outer, walk});
    };
    if (built.outerWalk.end == WalkEnd::StepLimit)
        add(true, built.outerWalk);
    // The filter in add decides here: a Cancelled or TableError walk is listed only when
    // stepLimitsOnly is false.
    add(false, built.innerWalk);
    return zones;
}

BuildLimit limitHit(const BuiltZones& built)
{
    BuildLimit limit;
    if (built.outcome == BuildOutcome::RasterTooLarge)
        limit.rasterTooLarge = true;
    else
        limit.zones = cutZones(built, true);
    return limit;
}
