#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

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

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kordava-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    const std::string p = path(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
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
