/*
 * Runs a build job to its end and gathers its outcome, status calls and counts into one result;
 * two small helpers look at files on disk.
 */
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace testing_support {

BuildResult runBuild(const std::string& input, const std::string& output, const BuildParameters& params,
                     ReceivedTrack received)
{
    platform::EventQueue queue;
    RecordingStatus status;
    BuildResult result;
    Potok job(queue, status);
    applyParameters(job, params);
    job.inputName = input;
    job.outputName = output;
    job.receivedTrack = std::move(received);
    // Set before Start, so that even a job that ends at once finds it; its stop() lets queue.run()
    // below return.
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
    result.bounds = job.bounds();
    return result;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

} // namespace testing_support
