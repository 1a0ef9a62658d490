/*
 * Copies an ended job's results into one object on the heap; the zones go in first, because the
 * finished build and the zones flag are derived from them.
 */
#include "app/CapturedBuild.h"

#include "builder/Types.h"

#include <utility>

std::unique_ptr<CapturedBuild> CapturedBuild::capture(const Potok& job, const BuildParameters& parameters,
                                                  bool handedOver, std::int32_t deviceNumber,
                                                  std::vector<std::string> problems)
{
    std::unique_ptr<CapturedBuild> result(new CapturedBuild);
    AfterBuildRequest& o = result->options_;
    o.parameters = parameters;
    o.input = job.inputName;
    o.output = job.outputName;
    // The exports name a handed-over track by its device.
    if (handedOver)
        o.device = deviceNumber;

    // Filled in its final place before finishedBuild reads it: finished_ views these points, so
    // they must not move afterwards.
    result->built_ = job.builtZones();
    result->finished_ = finishedBuild(result->built_, job.wroteOutput());
    result->outcome_ = job.outcome();
    // A job stopped with a write error counts as failed, not cancelled.
    result->cancelled_ = job.Terminated() && job.writeError == 0;
    result->problems_ = std::move(problems);
    if (job.pointCount > 0)
        result->trackSize_ = job.trackSizeText();
    result->part_ = job.onlyPart;
    result->fileParts_ = job.filePartCount;
    const FinishedBuild& f = result->finished_;
    // A written file without point lines has no zones.
    result->hasZones_ = f.wroteFile && f.pointLines > 0;
    return result;
}
