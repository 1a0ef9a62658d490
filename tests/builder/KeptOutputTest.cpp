// What a build that ends early leaves in its output file: the header and
// every point line written up to the end, each one whole. An earlier file of
// that name is replaced only by one that holds a zone, and never by a file
// whose writes failed, which is left under no name at all; no temporary is
// left behind.
#include "builder/TrackInput.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
    void showStatus(StatusKind kind, const std::string& t) override
    {
        RecordingStatus::showStatus(kind, t);
        if (kind == StatusKind::Alert && t.starts_with("x1=") && --cancelAt == 0)
            job->Terminate();
    }
};

struct CancelAt {
    bool buildInner = false;
    int step = 0; // verbose step line on which cancel comes; 0: none
};

struct RingBuild {
    Potok::Outcome outcome = Potok::Outcome::Running;
    std::vector<std::string> lines;
    std::int64_t pointLines = 0;
    std::int64_t outerPointLines = 0;
};

// One build with the outline written cell by cell (one point line per step),
// cancelled when asked.
RingBuild buildRing(const std::string& input, const std::string& output, CancelAt cancel)
{
    platform::EventQueue queue;
    CancellingStatus status;
    Potok job(queue, status);
    applyParameters(job, BuildParameters{});
    job.verbose = 1; // one line per step, where the cancel comes in
    job.filterOuter = 0;
    job.filterInner = 0;
    job.buildInner = cancel.buildInner;
    job.inputName = input;
    job.outputName = output;
    status.job = &job;
    status.cancelAt = cancel.step;
    job.setOnTerminate([&](platform::Thread&) { queue.stop(); });
    job.Start();
    queue.run();
    return {job.outcome(), status.lines, job.pointLinesWritten, job.outerPointLines};
}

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
        const std::string output = dir.path(std::string(c.name) + ".plt"); // none there before
        const RingBuild job = buildRing(input, output, {c.buildInner, c.cancelAt});
        EXPECT_EQ(job.outcome, c.outcome) << c.name;
        const std::string text = readFile(output);
        ASSERT_TRUE(text.ends_with("\r\n")) << c.name << ": a line was cut short";
        const auto lines = splitLines(text);
        ASSERT_GE(lines.size(), 6u) << c.name;
        EXPECT_EQ(lines[4], plt::DescriptionLine) << c.name;
        EXPECT_EQ(lines[5], "60") << c.name;
        // The file holds exactly the lines the job wrote, each a point line.
        EXPECT_EQ(static_cast<std::int64_t>(lines.size() - 6), job.pointLines) << c.name;
        EXPECT_GT(job.pointLines, 0) << c.name;
        const std::int64_t inner = job.pointLines - job.outerPointLines;
        if (c.innerLines < 0)
            EXPECT_GT(inner, 1) << c.name;
        else
            EXPECT_EQ(inner, c.innerLines) << c.name;
        for (std::size_t i = 6; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].starts_with("  55.") && (lines[i].ends_with(",0, 0") || lines[i].ends_with(",1, 1")))
                << c.name << ": " << lines[i];
    }
}

namespace {

std::size_t filesIn(const std::string& dir)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir))
        ++count;
    return count;
}

bool has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

const std::string KeptLine = statusLine(StatusKind::Output, texts::EarlierFileKept);

} // namespace

TEST(KeptOutput, EndWithoutAZoneKeepsTheEarlierFile)
{
    TempDir dir;
    const std::string ring = dir.write("ring.plt", ringTrack(60));
    const std::string headerOnly = dir.write(
        "header.plt", "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                      "0,2,255,Empty,0,0,2,8421376\r\n0\r\n");
    const std::string earlier = "earlier polygon file\r\n";
    const struct {
        const char* name;
        std::string input;
        CancelAt cancel;
        bool replaced;
    } cases[] = {
        {"no points", headerOnly, {}, false},
        {"cancel in the outer walk", ring, {false, 40}, false},
        {"cancel in the inner zones after the outer one", ring, {true, 1200}, true},
        {"whole build", ring, {}, true},
    };
    for (const auto& c : cases) {
        const std::string output = dir.path("out.plt");
        dir.write("out.plt", earlier);
        std::vector<std::string> lines = buildRing(c.input, output, c.cancel).lines;
        EXPECT_EQ(readFile(output) != earlier, c.replaced) << c.name;
        EXPECT_EQ(has(lines, KeptLine), !c.replaced) << c.name;
        EXPECT_EQ(filesIn(dir.dir()), 3u) << c.name << ": a temporary was left";

        // Without an earlier file, what was written is published as it was.
        std::filesystem::remove(output);
        lines = buildRing(c.input, output, c.cancel).lines;
        EXPECT_TRUE(fileExists(output)) << c.name;
        EXPECT_FALSE(has(lines, KeptLine)) << c.name;
    }
}

// Runs the build in a child whose files may grow to `limit` bytes (a full
// disk, as it were): the outcome, the status lines and the point lines the
// child wrote come back through a pipe.
struct LimitedBuild {
    int outcome = -1;
    std::vector<std::string> lines;
};

LimitedBuild buildUnderSizeLimit(const std::string& input, const std::string& output, rlim_t limit)
{
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &capped);
        const RingBuild build = buildRing(input, output, {true, 0});
        std::string report;
        for (const std::string& line : build.lines)
            report += line + "\n";
        (void)!::write(pipeEnds[1], report.data(), report.size());
        ::_exit(static_cast<int>(build.outcome));
    }
    ::close(pipeEnds[1]);
    std::string report;
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        report.append(chunk, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    LimitedBuild result;
    result.outcome = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (std::size_t start = 0, end; (end = report.find('\n', start)) != std::string::npos; start = end + 1)
        result.lines.push_back(report.substr(start, end - start));
    return result;
}

TEST(KeptOutput, WriteThatFailsEndsTheBuildAsFailed)
{
    TempDir dir;
    const std::string ring = dir.write("ring.plt", ringTrack(60));
    // A whole build, to find where the header, the outer zone and the inner
    // zones lie in the file.
    const std::string whole = dir.path("whole.plt");
    ASSERT_EQ(buildRing(ring, whole, {true, 0}).outcome, Potok::Outcome::Completed);
    const std::string wholeText = readFile(whole);
    std::size_t headerEnd = 0;
    for (int i = 0; i < 6; ++i)
        headerEnd = wholeText.find("\r\n", headerEnd) + 2;
    // The inner zone starts at the first line with code 1.
    const std::size_t innerStart = wholeText.find(",1, 1\r\n");
    ASSERT_NE(innerStart, std::string::npos);
    const std::size_t outerEnd = wholeText.rfind("\r\n", innerStart) + 2;
    ASSERT_GT(outerEnd - headerEnd, 8192u) << "the outer zone must outgrow the stream's buffer";

    const struct {
        const char* name;
        rlim_t limit;
        bool outerWalked;   // the outer walk began before the failure was seen
        bool innerSearched; // so did the hole search
    } cases[] = {
        {"in the header", 100, false, false},
        {"in the outer zone", (headerEnd + outerEnd) / 2, true, false},
        {"in the inner zones", (outerEnd + wholeText.size()) / 2, true, true},
    };
    for (const auto& c : cases) {
        for (const bool earlierFile : {true, false}) {
            const std::string output = dir.path("out.plt");
            std::filesystem::remove(output);
            if (earlierFile)
                dir.write("out.plt", "earlier\r\n");
            const LimitedBuild r = buildUnderSizeLimit(ring, output, c.limit);
            const std::string name = std::string(c.name) + (earlierFile ? ", earlier file" : ", no earlier file");
            EXPECT_EQ(r.outcome, static_cast<int>(Potok::Outcome::WriteFailed)) << name;
            EXPECT_EQ(r.lines.back(), "alert: Запись: файл слишком велик") << name;
            // Nothing is traced on once a write is seen to fail.
            EXPECT_EQ(has(r.lines, statusLine(StatusKind::Inner, texts::InnerDone)), false) << name;
            EXPECT_EQ(has(r.lines, statusLine(StatusKind::Outer, texts::OuterRunning)), c.outerWalked) << name;
            EXPECT_EQ(std::any_of(r.lines.begin(), r.lines.end(),
                                  [](const std::string& line) {
                                      return line.starts_with(statusLine(StatusKind::Progress, ""));
                                  }),
                      c.innerSearched)
                << name;
            if (earlierFile) {
                EXPECT_EQ(readFile(output), "earlier\r\n") << name;
                EXPECT_TRUE(has(r.lines, KeptLine)) << name;
            } else {
                // Nothing torn is left under the name.
                EXPECT_FALSE(fileExists(output)) << name;
                EXPECT_TRUE(has(r.lines, statusLine(StatusKind::Output, texts::FileNotWritten))) << name;
            }
            EXPECT_EQ(filesIn(dir.dir()), earlierFile ? 3u : 2u) << name << ": a temporary was left";
        }
    }
}

TEST(KeptOutput, FullDeviceAsOutputFailsTheBuild)
{
    TempDir dir;
    const std::string ring = dir.write("ring.plt", ringTrack(60));
    for (const bool buildOuter : {true, false}) {
        BuildParameters params;
        params.buildOuter = buildOuter;
        const BuildResult r = runBuild(ring, "/dev/full", params);
        EXPECT_EQ(r.outcome, Potok::Outcome::WriteFailed);
        EXPECT_EQ(r.lines.back(), "alert: Запись: нет места на диске");
    }
}
