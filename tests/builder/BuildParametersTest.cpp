// The build parameters' home: the one way into a job and the deviation in
// whole metres.
#include "builder/BuildParameters.h"
#include "tests/support/TestSupport.h"
#include "values/GroundScale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace testing_support;

TEST(BuildParameters, EveryParameterReachesTheJob)
{
    // Each value differs from the default and from a job's zero, so a
    // parameter that is not handed over shows.
    BuildParameters p;
    p.resolution = 122;
    p.bandWidth = 36;
    p.outerStrength = 7;
    p.innerStrength = 9;
    p.filterOuter = false;
    p.filterInner = false;
    p.buildOuter = false;
    p.buildInner = false;
    p.closeTrack = true;
    p.earthCurvature = false;
    p.verbose = true;
    InlineMainThread main;
    QuietStatus quiet;
    Potok job(main, quiet);
    job.filterOuter = job.filterInner = job.buildOuter = job.buildInner = job.earthCurvature = 1;
    applyParameters(job, p);
    EXPECT_EQ(job.resolution, 122);
    EXPECT_EQ(job.bandWidth, 36);
    EXPECT_EQ(job.outerFilterStrength, 7);
    EXPECT_EQ(job.innerFilterStrength, 9);
    EXPECT_EQ(job.filterOuter, 0);
    EXPECT_EQ(job.filterInner, 0);
    EXPECT_EQ(job.buildOuter, 0);
    EXPECT_EQ(job.buildInner, 0);
    EXPECT_EQ(job.closeTrack, 1);
    EXPECT_EQ(job.earthCurvature, 0);
    EXPECT_EQ(job.verbose, 1);

    applyParameters(job, BuildParameters{});
    EXPECT_EQ(job.filterOuter, 1);
    EXPECT_EQ(job.buildInner, 1);
    EXPECT_EQ(job.closeTrack, 0);
    EXPECT_EQ(job.earthCurvature, 1);
    EXPECT_EQ(job.verbose, 0);
    EXPECT_EQ(job.outerFilterStrength, 2);
}

TEST(BuildParameters, DeviationInWholeMetresIsWhatTheReadoutAlwaysPrinted)
{
    // The readout and the exports printed the single-precision deviation
    // with "%.0f"; every band width and resolution a build can take.
    for (int bandWidth = BandWidthRange.lo; bandWidth <= BandWidthRange.hi; bandWidth += 2) {
        for (int resolution = ResolutionRange.lo; resolution <= ResolutionRange.hi; resolution += 2) {
            char printed[32];
            std::snprintf(printed, sizeof printed, "%.0f",
                          static_cast<double>(ground::permittedDeviation(bandWidth, resolution)));
            ASSERT_EQ(permittedDeviationMetres(bandWidth, resolution), std::atoi(printed))
                << bandWidth << " x " << resolution;
        }
    }
}
