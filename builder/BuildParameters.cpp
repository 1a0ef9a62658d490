/*
 * Copies a build's parameters onto the job field by field, and derives what follows from them: a
 * band width from the filter strengths, whether a track's bounds call for a coarser resolution,
 * and the deviation in whole metres.
 */
#include "builder/BuildParameters.h"

#include "builder/Potok.h"
#include "values/GroundScale.h"

#include <algorithm>
#include <cmath>

void applyParameters(Potok& job, const BuildParameters& p)
{
    job.resolution = p.resolution;
    job.bandWidth = p.bandWidth;
    job.filterOuter = p.filterOuter ? 1 : 0;
    job.filterInner = p.filterInner ? 1 : 0;
    job.buildOuter = p.buildOuter ? 1 : 0;
    job.buildInner = p.buildInner ? 1 : 0;
    job.closeTrack = p.closeTrack ? 1 : 0;
    job.earthCurvature = p.earthCurvature ? 1 : 0;
    job.verbose = p.verbose ? 1 : 0;
    job.onlyPart = p.part;
    job.outerFilterStrength = p.outerStrength;
    job.innerFilterStrength = p.innerStrength;
}

int bandWidthForFilters(int outerStrength, int innerStrength)
{
    const int strongest = std::max(outerStrength, innerStrength);
    // The stronger filter alone decides: strengths 2 and 5 give 30, 4 and 4 give 20.
    return strongest <= 4 ? 20 : strongest <= 6 ? 30 : 40;
}

bool ResolutionHint::appliesTo(const TrackBounds& bounds) const
{
    // Widened before subtracting, so the difference is taken in 64 bits.
    const std::int64_t spanX = static_cast<std::int64_t>(bounds.maxX) - bounds.minX;
    const std::int64_t spanY = static_cast<std::int64_t>(bounds.maxY) - bounds.minY;
    // Strictly more, on either axis: a span of exactly 200000 does not trigger the 200000 hint.
    return spanX > span || spanY > span;
}

int permittedDeviationMetres(std::int32_t bandWidth, std::int32_t resolution)
{
    // Rounded as printf's "%.0f" rounds: to nearest, halves to even.
    return static_cast<int>(std::nearbyint(static_cast<double>(ground::permittedDeviation(bandWidth, resolution))));
}
