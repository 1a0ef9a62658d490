// The headless twin of the window: the same build job with the same
// parameters, its status lines printed instead of shown.
#include "cli/CliRun.h"

#include "builder/Potok.h"
#include "cli/CliOptions.h"
#include "platform/EventQueue.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Prints each status call as one line; draws progress as a bar on a terminal.
class CliStatus : public StatusSink {
public:
    CliStatus(std::FILE* err, bool terminal) : err_(err), terminal_(terminal) {}

    void showInputLine(const std::string& text) override { line("input", text); }
    void showOutputLine(const std::string& text) override { line("output", text); }
    void showAlert(const std::string& text) override { line("alert", text); }
    void showOuterStatus(const std::string& text) override { line("outer", text); }
    void showInnerStatus(const std::string& text) override { line("inner", text); }
    void showProgress(int position) override
    {
        if (!terminal_)
            return;
        constexpr int width = 40;
        const int filled = position * width / 100;
        std::fprintf(err_, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), position);
        std::fflush(err_);
        barShown_ = true;
    }
    void line(const char* kind, const std::string& text)
    {
        clearBar();
        std::fprintf(err_, "%s: %s\n", kind, text.c_str());
        std::fflush(err_);
    }
    void clearBar()
    {
        if (barShown_) {
            std::fprintf(err_, "\r%*s\r", 48, "");
            barShown_ = false;
        }
    }

private:
    std::FILE* err_;
    bool terminal_;
    bool barShown_ = false;
};

bool loadBlock(const std::string& path, ReceivedBlock& block, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    block.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Whole records only; trailing bytes of a partial record are dropped.
    block.bytes.resize(block.bytes.size() / ReceivedBlock::RecordSize * ReceivedBlock::RecordSize);
    return true;
}

} // namespace

int runCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal)
{
    const CliParse parse = parseCliOptions(args);
    switch (parse.action) {
    case CliParse::Action::Help:
        std::fputs(cliUsage(), out);
        return 0;
    case CliParse::Action::Version:
        std::fputs("kordava-polygon-cli V1.12f\n", out);
        return 0;
    case CliParse::Action::UsageError:
        std::fprintf(err, "kordava-polygon-cli: %s\n\n%s", parse.error.c_str(), cliUsage());
        return 2;
    case CliParse::Action::Run:
        break;
    }
    const CliOptions& o = parse.options;

    ReceivedTrack received;
    if (!o.receivedBlock.empty()) {
        auto block = std::make_shared<ReceivedBlock>();
        std::string error;
        if (!loadBlock(o.receivedBlock, *block, error)) {
            std::fprintf(err, "kordava-polygon-cli: --received: %s\n", error.c_str());
            return 2;
        }
        std::fprintf(err, "input: received block of %d points from device %d\n", block->count(),
                     static_cast<int>(static_cast<unsigned int>(*o.device)));
        received = std::move(block);
    }

    platform::EventQueue mainThread;
    CliStatus status(err, errIsTerminal);
    outerFilterStrength = o.outerFilter;
    innerFilterStrength = o.innerFilter;

    // Not freed on terminate: the result is read after the queue stops.
    Potok job(mainThread, status);
    job.bandWidth = o.bandWidth;
    job.resolution = o.resolution;
    job.earthCurvature = o.earthCurvature ? 1 : 0;
    job.buildInner = o.buildInner ? 1 : 0;
    job.verbose = o.verbose ? 1 : 0;
    job.filterOuter = o.filterOuter ? 1 : 0;
    job.filterInner = o.filterInner ? 1 : 0;
    job.buildOuter = o.buildOuter ? 1 : 0;
    job.closeTrack = o.closeTrack ? 1 : 0;
    job.inputName = o.input;
    job.outputName = o.output;
    job.receivedTrack = received;
    job.setOnTerminate([&](platform::Thread&) { mainThread.stop(); });
    job.Start();
    mainThread.run();

    status.clearBar();
    if (!job.fatalError().empty())
        std::fprintf(err, "alert: %s\n", job.fatalError().c_str());
    const bool wroteFile = job.outcome() != Potok::Outcome::InputNotOpened &&
                           job.outcome() != Potok::Outcome::OutputNotCreated;
    std::fprintf(err, "summary: %s; outer zone %lld point lines, inner zones %d, point lines in all %lld%s%s\n",
                 job.succeeded() ? "built" : "failed", static_cast<long long>(job.outerPointLines),
                 job.innerZonesWritten, static_cast<long long>(job.pointLinesWritten),
                 wroteFile ? ", file " : "", wroteFile ? o.output.c_str() : "");
    return job.succeeded() ? 0 : 1;
}
