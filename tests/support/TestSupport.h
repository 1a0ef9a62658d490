#pragma once
// Shared helpers of the builder and command-line tests.
#include "builder/BuildParameters.h"
#include "builder/Potok.h"
#include "builder/Texts.h"
#include "platform/EventQueue.h"
#include "platform/Thread.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// For tests that drive one step of a build directly.
using platform::InlineMainThread;

// A status call as RecordingStatus records it: "kind: text".
inline std::string statusLine(StatusKind kind, const std::string& text)
{
    return std::string(statusKindName(kind)) + ": " + text;
}

// Records every status call as "kind: text".
class RecordingStatus : public StatusSink {
public:
    std::vector<std::string> lines;
    std::vector<int> progress;
    void showStatus(StatusKind kind, const std::string& t) override { lines.push_back(statusLine(kind, t)); }
    void showProgress(int p) override { progress.push_back(p); }
};

struct BuildResult {
    Potok::Outcome outcome = Potok::Outcome::Running;
    std::vector<std::string> lines;
    std::vector<int> progress;
    std::int64_t pointLines = 0;
    int innerZones = 0;
    std::optional<TrackBounds> bounds;
    bool terminateCallbackRan = false;
};

// Runs one whole build on its worker thread, serving its status calls on the
// calling thread until the termination callback has run.
BuildResult runBuild(const std::string& input, const std::string& output, const BuildParameters& params = {},
                     ReceivedTrack received = nullptr);

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

} // namespace testing_support
