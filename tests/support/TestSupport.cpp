#include "tests/support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace testing_support {

void applyParams(Potok& job, const BuildParams& p)
{
    job.bandWidth = p.bandWidth;
    job.resolution = p.resolution;
    outerFilterStrength = p.outerStrength;
    innerFilterStrength = p.innerStrength;
    job.verbose = p.verbose;
    job.earthCurvature = p.earthCurvature;
    job.buildInner = p.buildInner;
    job.buildOuter = p.buildOuter;
    job.closeTrack = p.closeTrack;
    job.filterOuter = p.filterOuter;
    job.filterInner = p.filterInner;
}

BuildResult runBuild(const std::string& input, const std::string& output, const BuildParams& params,
                     ReceivedTrack received)
{
    platform::EventQueue queue;
    RecordingStatus status;
    BuildResult result;
    Potok job(queue, status);
    applyParams(job, params);
    job.inputName = input;
    job.outputName = output;
    job.receivedTrack = std::move(received);
    job.setOnTerminate([&](platform::Thread&) {
        result.terminateCallbackRan = true;
        queue.stop();
    });
    job.Start();
    queue.run();
    result.outcome = job.outcome();
    result.lines = status.lines;
    result.progress = status.progress;
    result.pointLines = job.pointLinesWritten;
    result.innerZones = job.innerZonesWritten;
    return result;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

} // namespace testing_support
