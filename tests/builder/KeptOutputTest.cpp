// What a build that ends early leaves in its output file: the header and
// every point line written up to the end, each one whole. The file is never
// deleted or emptied, whatever ends the build.
#include "builder/TrackInput.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace testing_support;

namespace {

// A ring of points around a centre: its band has one hole, and its outline
// is long enough for a walk that can be stopped part-way.
std::string ringTrack(int points)
{
    std::string text = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
                       "Reserved 3\r\n0,2,255,Ring,0,0,2,8421376\r\n" +
                       std::to_string(points) + "\r\n";
    for (int i = 0; i <= points; ++i) {
        const double a = 2 * 3.141592653589793 * i / points;
        char line[128];
        std::snprintf(line, sizeof line, "  %.6f,  %.6f,0, 0.0,45000.0, 01-Jan-23,00:00:00\r\n",
                      55.75 + 0.004 * std::sin(a), 37.6 + 0.007 * std::cos(a));
        text += line;
    }
    return text;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Stops its build on the n-th verbose line of the outer walk, as the
// window's cancel button would between two steps.
class CancellingStatus : public RecordingStatus {
public:
    Potok* job = nullptr;
    int cancelAt = 0;
    void showAlert(const std::string& t) override
    {
        RecordingStatus::showAlert(t);
        if (t.starts_with("x1=") && --cancelAt == 0)
            job->Terminate();
    }
};

} // namespace

TEST(KeptOutput, CancelledBuildKeepsEveryWholeLineWrittenSoFar)
{
    TempDir dir;
    const std::string input = dir.write("ring.plt", ringTrack(60));
    const struct {
        const char* name;
        bool buildInner;
        int cancelAt; // verbose step line on which cancel comes
        Potok::Outcome outcome;
        int innerLines; // lines of the inner zone kept; -1: more than one
    } cases[] = {
        {"first step of the outer walk", false, 1, Potok::Outcome::Cancelled, 0},
        {"outer walk, no inner zones", false, 40, Potok::Outcome::Cancelled, 0},
        // The zone's first step is already under way when it sees the cancel.
        {"outer walk, inner zones to follow", true, 40, Potok::Outcome::InnerIncomplete, 1},
        {"inside the hole's zone", true, 1200, Potok::Outcome::InnerIncomplete, -1},
    };
    for (const auto& c : cases) {
        const std::string output = dir.path("out.plt");
        platform::EventQueue queue;
        CancellingStatus status;
        Potok job(queue, status);
        applyParams(job, BuildParams{});
        job.verbose = 1;       // one line per step, where the cancel comes in
        job.filterOuter = 0;   // every step writes a point line
        job.filterInner = 0;
        job.buildInner = c.buildInner;
        job.inputName = input;
        job.outputName = output;
        status.job = &job;
        status.cancelAt = c.cancelAt;
        job.setOnTerminate([&](platform::Thread&) { queue.stop(); });
        job.Start();
        queue.run();

        EXPECT_EQ(job.outcome(), c.outcome) << c.name;
        const std::string text = readFile(output);
        ASSERT_TRUE(text.ends_with("\r\n")) << c.name << ": a line was cut short";
        const auto lines = splitLines(text);
        ASSERT_GE(lines.size(), 6u) << c.name;
        EXPECT_EQ(lines[4], plt::DescriptionLine) << c.name;
        EXPECT_EQ(lines[5], "60") << c.name;
        // The file holds exactly the lines the job wrote, each a point line.
        EXPECT_EQ(static_cast<std::int64_t>(lines.size() - 6), job.pointLinesWritten) << c.name;
        EXPECT_GT(job.pointLinesWritten, 0) << c.name;
        const std::int64_t inner = job.pointLinesWritten - job.outerPointLines;
        if (c.innerLines < 0)
            EXPECT_GT(inner, 1) << c.name;
        else
            EXPECT_EQ(inner, c.innerLines) << c.name;
        for (std::size_t i = 6; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].starts_with("  55.") && (lines[i].ends_with(",0, 0") || lines[i].ends_with(",1, 1")))
                << c.name << ": " << lines[i];
    }
}
