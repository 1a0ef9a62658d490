#pragma once
// Shared helpers of the builder and command-line tests.
#include "builder/Potok.h"
#include "platform/EventQueue.h"
#include "platform/Thread.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// For tests that drive one step of a build directly.
using platform::InlineMainThread;

// Records every status call as "kind: text".
class RecordingStatus : public StatusSink {
public:
    std::vector<std::string> lines;
    std::vector<int> progress;
    void showInputLine(const std::string& t) override { lines.push_back("input: " + t); }
    void showOutputLine(const std::string& t) override { lines.push_back("output: " + t); }
    void showAlert(const std::string& t) override { lines.push_back("alert: " + t); }
    void showOuterStatus(const std::string& t) override { lines.push_back("outer: " + t); }
    void showInnerStatus(const std::string& t) override { lines.push_back("inner: " + t); }
    void showProgress(int p) override { progress.push_back(p); }
};

// Parameters of a build, defaulting to the window's designer defaults.
struct BuildParams {
    int bandWidth = 20, resolution = 30;
    int outerStrength = 2, innerStrength = 2;
    bool verbose = false, earthCurvature = true, buildInner = true, buildOuter = true, closeTrack = false;
    bool filterOuter = true, filterInner = true;
};

void applyParams(Potok& job, const BuildParams& p);

struct BuildResult {
    Potok::Outcome outcome = Potok::Outcome::Running;
    std::vector<std::string> lines;
    std::vector<int> progress;
    std::int64_t pointLines = 0;
    int innerZones = 0;
    bool terminateCallbackRan = false;
};

// Runs one whole build on its worker thread, serving its status calls on the
// calling thread until the termination callback has run.
BuildResult runBuild(const std::string& input, const std::string& output, const BuildParams& params = {},
                     ReceivedTrack received = nullptr);

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

} // namespace testing_support
