#include "results/CutZones.h"

namespace {

bool cut(Potok::WalkEnd end)
{
    return end == Potok::WalkEnd::StepLimit || end == Potok::WalkEnd::TableError || end == Potok::WalkEnd::Cancelled;
}

} // namespace

std::vector<CutZone> cutZones(const Potok& job, bool stepLimitsOnly)
{
    std::vector<CutZone> zones;
    const auto add = [&](bool outer, const Potok::WalkReport& walk) {
        if (!cut(walk.end) || (stepLimitsOnly && walk.end != Potok::WalkEnd::StepLimit))
            return;
        zones.push_back({outer, walk});
    };
    if (job.outerWalk.end == Potok::WalkEnd::StepLimit)
        add(true, job.outerWalk);
    add(false, job.innerWalk);
    return zones;
}

BuildLimit limitHit(const Potok& job)
{
    BuildLimit limit;
    if (job.outcome() == Potok::Outcome::RasterTooLarge)
        limit.rasterTooLarge = true;
    else
        limit.zones = cutZones(job, true);
    return limit;
}
