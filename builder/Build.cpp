// build(): the build job's stages on the calling thread, into values.
#include "builder/Build.h"

#include "builder/Potok.h"
#include "builder/Texts.h"
#include "platform/Thread.h"

#include <algorithm>

std::span<const TrackPoint> BuiltZones::drawnTrack() const
{
    if (!extent)
        return {};
    // A negative firstIndex counts as 0; cast unclamped, it would become a huge offset.
    const auto begin = static_cast<std::size_t>(std::max(extent->firstIndex, 0));
    // subspan needs an offset within the points: with 5 points, a firstIndex of 5 or more gives an
    // empty span.
    if (begin >= points.size())
        return {};
    return std::span<const TrackPoint>(points).subspan(begin);
}

std::string BuiltZones::trackSizeText() const
{
    return texts::trackSize(pointCount(), parts);
}

BuiltZones build(ReadTrack track, const BuildParameters& parameters, StatusSink* status,
                 const std::atomic<bool>* cancel)
{
    // The fallback sink and the inline main thread are declared before the job, so they outlive
    // it.
    QuietStatus quiet;
    platform::InlineMainThread here;
    Potok job(here, status ? *status : quiet);
    applyParameters(job, parameters);
    return job.buildInMemory(std::move(track), cancel);
}
