// The headless twin of the window: the same build job with the same
// parameters, its status lines printed instead of shown.
#include "cli/CliRun.h"

#include "builder/GroundScale.h"
#include "builder/Potok.h"
#include "cli/AfterBuild.h"
#include "cli/CliOptions.h"
#include "platform/EventQueue.h"
#include "platform/HandOver.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <memory>
#include <new>

namespace {

// Prints each status call as one line; draws progress as a bar on a terminal.
class CliStatus : public StatusSink {
public:
    CliStatus(std::FILE* err, bool terminal) : err_(err), terminal_(terminal) {}

    void showInputLine(const std::string& text) override { line("input", text); }
    void showOutputLine(const std::string& text) override { line("output", text); }
    void showAlert(const std::string& text) override { line("alert", text); }
    void showOuterStatus(const std::string& text) override { line("outer", text); }
    void showInnerStatus(const std::string& text) override
    {
        // The hole search reports "Выполнено: N %" after every raster column,
        // thousands of lines on a large raster. That is progress: it goes to
        // the bar (on a terminal), not to the log.
        static const std::string columnDone = "Выполнено: ";
        if (text.rfind(columnDone, 0) == 0 && text.size() >= 2 && text.compare(text.size() - 2, 2, " %") == 0)
            return;
        line("inner", text);
    }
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
        // A label blanked before a walk says nothing in a log.
        if (text.find_first_not_of(' ') == std::string::npos)
            return;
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

enum class BlockLoad { Loaded, Unreadable, Refused };

// Reads a hand-over block from a file, with the window's limit: a file above
// it, or one that cannot be held, is refused before anything is built.
BlockLoad loadBlock(const std::string& path, ReceivedBlock& block, std::string& error,
                    platform::HandOverRefusal& refusal, std::uint32_t& size)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot open " + path;
        return BlockLoad::Unreadable;
    }
    const std::streamoff length = in.tellg();
    if (length < 0) {
        error = "cannot read " + path;
        return BlockLoad::Unreadable;
    }
    size = length > static_cast<std::streamoff>(UINT32_MAX) ? UINT32_MAX : static_cast<std::uint32_t>(length);
    if (static_cast<unsigned long long>(length) > platform::MaxHandOverBlock) {
        refusal = platform::HandOverRefusal::TooLarge;
        return BlockLoad::Refused;
    }
    in.seekg(0);
    try {
        // Whole records only; trailing bytes of a partial record are dropped.
        block.bytes.resize(static_cast<std::size_t>(length) / ReceivedBlock::RecordSize * ReceivedBlock::RecordSize);
    } catch (const std::bad_alloc&) {
        refusal = platform::HandOverRefusal::NoMemory;
        return BlockLoad::Refused;
    }
    in.read(reinterpret_cast<char*>(block.bytes.data()), static_cast<std::streamsize>(block.bytes.size()));
    if (!in) {
        error = "cannot read " + path;
        return BlockLoad::Unreadable;
    }
    return BlockLoad::Loaded;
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
        platform::HandOverRefusal refusal{};
        std::uint32_t size = 0;
        switch (loadBlock(o.receivedBlock, *block, error, refusal, size)) {
        case BlockLoad::Unreadable:
            std::fprintf(err, "kordava-polygon-cli: --received: %s\n", error.c_str());
            return 2;
        case BlockLoad::Refused:
            // The window's refusal, in the window's words; nothing is built.
            std::fprintf(err, "alert: %s\n", platform::handOverRefusalText(refusal, size).c_str());
            std::fprintf(err, "summary: failed; the block was not accepted\n");
            return 1;
        case BlockLoad::Loaded:
            break;
        }
        // The window's Label1 after the hand-over message.
        std::fprintf(err, "input: %s\n",
                     platform::handOverInputLine(block->count(), static_cast<std::int32_t>(
                                                                     static_cast<std::uint32_t>(*o.device)))
                         .c_str());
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
    const FinishedBuild finished = finishedBuild(job);
    const bool wroteFile = finished.wroteFile;
    const AfterBuildResult after = afterBuild(o, finished, err);

    std::fprintf(err, "summary: %s; outer zone %lld point lines, inner zones %d, point lines in all %lld%s%s%s\n",
                 job.succeeded() ? "built" : "failed", static_cast<long long>(job.outerPointLines),
                 job.innerZonesWritten, static_cast<long long>(job.pointLinesWritten),
                 wroteFile ? ", file " : "", wroteFile ? o.output.c_str() : "", after.summaryTail.c_str());
    return job.succeeded() && after.written ? 0 : 1;
}
