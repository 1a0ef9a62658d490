/*
 * Turns a command line or a list into checked tracks and builds them on several threads. runBatch
 * reads the request, then the tracks, then looks for clashing files, and an error in one of these
 * steps ends the run before a thread starts. BatchRun hands out track indexes under one mutex,
 * builds without holding it where the lines can be captured, and takes it again to print and
 * count. Interrupts arrive through one atomic counter, which a worker looks at before it takes a
 * track and the waiting thread polls.
 */
#include "cli/Batch.h"

#include "cli/BuildJson.h"
#include "cli/CliOptions.h"
#include "cli/CliRun.h"
#include "formats/OgrFormats.h"
#include "formats/PolygonName.h"
#include "platform/CapturedStream.h"
#include "platform/Paths.h"
#include "results/StatusLine.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

constexpr int MostJobs = 256;
// Errors past this number are only counted, so that a long list with one repeated mistake does not
// flood the terminal.
constexpr std::size_t ErrorsShown = 20;

// The options a batch takes on the command line alone.
bool isBatchOption(const std::string& arg) { return arg == "--batch" || arg == "--out-dir" || arg == "--jobs"; }

// The build's options that make a track's run something else than one
// build: a trip check writes its own objects and reads the output back, a
// hand-over block is one device's, and the picture is drawn by a toolkit
// that wants one application per process.
bool isRefusedInBatch(const std::string& arg)
{
    // Asked twice: by readRequest for the command line and by readTrack for a line's own options.
    for (const char* refused : {"--check", "--zones", "--confirm", "--tune", "--received", "--device", "--preview"})
        if (arg == refused)
            return true;
    return false;
}

// A track of the batch: where it was named (for messages) and its options,
// as a run of its own would have read them.
struct Track {
    std::string where; // "LIST:7", or the input's name with --out-dir
    CliOptions options;
};

// Three forms pass readRequest: a list alone, a list with an output folder, and an output folder
// with inputs.
struct Request {
    std::vector<std::string> options; // the build options for every track
    std::vector<std::string> inputs;  // with --out-dir and no list
    std::optional<std::string> list;
    std::optional<std::string> outDir;
    int jobs = 0; // 0: one per processor
};

// Reads the command line of a batch; false with `error`.
bool readRequest(const std::vector<std::string>& args, Request& r, std::string& error)
{
    // Batch options are consumed here, build options are collected with their operands for
    // parseCliOptions to judge later, and what remains is an input. `error` must come in empty,
    // since the result is read from it at the end.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // What follows is taken as inputs unseen, even a name that starts with a dash.
        if (arg == "--") {
            r.inputs.insert(r.inputs.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        if (isBatchOption(arg)) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = arg + (arg == "--jobs" ? ": missing value" : ": missing file name");
                return false;
            }
            const std::string& operand = args[++i];
            if (arg == "--batch") {
                r.list = operand;
            } else if (arg == "--out-dir") {
                r.outDir = operand;
            } else {
                const char* end = operand.data() + operand.size();
                auto [ptr, ec] = std::from_chars(operand.data(), end, r.jobs);
                // The number must use up the whole operand: "8x" stops at the x and is refused. So
                // is 0, which in `jobs` stands for one per processor.
                if (ec != std::errc() || ptr != end || r.jobs < 1 || r.jobs > MostJobs) {
                    error = "--jobs: expected a whole number from 1 to " + std::to_string(MostJobs) + ", got '" +
                            operand + "'";
                    return false;
                }
            }
            continue;
        }
        if (isRefusedInBatch(arg)) {
            error = arg + " does not go with a batch; run that track on its own";
            return false;
        }
        const int operands = cliOperands(arg);
        // A negative count means cliOperands does not know the word. Without a leading dash it is
        // an input, and so is a lone "-"; otherwise it is reported as an unknown option.
        if (operands < 0 && !(arg.size() > 1 && arg[0] == '-')) {
            r.inputs.push_back(arg);
            continue;
        }
        if (operands < 0) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        r.options.push_back(arg);
        // The operand is copied along with its option, so one that looks like an input or a batch
        // option is not taken for it.
        if (operands > 0 && i + 1 < args.size())
            r.options.push_back(args[++i]);
    }
    if (!r.list && !r.outDir)
        error = "--jobs goes with --batch LIST or --out-dir DIR";
    else if (r.list && !r.inputs.empty())
        error = "--batch takes its tracks from LIST; no INPUT after it ('" + r.inputs.front() + "')";
    else if (!r.list && r.inputs.empty())
        error = "--out-dir needs at least one INPUT";
    else if (r.outDir && !platform::directoryExists(*r.outDir))
        error = "--out-dir: '" + *r.outDir + "' is no folder";
    return error.empty();
}

// The whole list: a file, or standard input for "-".
bool readList(const std::string& name, std::string& text, std::string& error)
{
    std::FILE* in = name == "-" ? stdin : platform::openFile(name, "rb");
    if (!in) {
        error = "--batch: cannot open '" + name + "'";
        return false;
    }
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        text.append(buffer, got);
    // fread returns 0 at the end and on an error alike; only ferror tells them apart, and it has
    // to be asked before the stream is closed.
    const bool failed = std::ferror(in) != 0;
    if (in != stdin)
        std::fclose(in);
    if (failed)
        error = "--batch: cannot read '" + name + "'";
    return !failed;
}

std::string outputIn(const std::string& folder, const std::string& input)
{
    // Two inputs for which polygonNameFor gives one name get the same output here; findClashes
    // then reports them.
    return platform::utf8Name(platform::fsPath(folder) / platform::fsPath(polygonNameFor(input)));
}

// One track's options from the batch's and its own; false with `error`.
bool readTrack(const Request& r, const std::string& input, const std::string& output,
               const std::vector<std::string>& own, CliOptions& options, std::string& error)
{
    for (const std::string& arg : own) {
        if (isBatchOption(arg) || isRefusedInBatch(arg)) {
            error = arg + (isBatchOption(arg) ? " goes on the command line, not on a line of the list"
                                              : " does not go with a batch; run that track on its own");
            return false;
        }
    }
    // The line's own options follow the batch's, so the parser meets them later. The "--" before
    // the two names keeps a name with a leading dash from being read as an option.
    std::vector<std::string> args = r.options;
    args.insert(args.end(), own.begin(), own.end());
    args.insert(args.end(), {"--", input, output});
    CliParse parse = parseCliOptions(args);
    switch (parse.action) {
    case CliParse::Action::Run:
        options = std::move(parse.options);
        return true;
    case CliParse::Action::UsageError:
        error = parse.error;
        return false;
    // runBatch has already answered -h, --help and --version among the command line's options,
    // before a track is read.
    case CliParse::Action::Help:
    case CliParse::Action::Version:
        break;
    }
    error = "--help and --version are no build options";
    return false;
}

// Every track of the list, or of the inputs; the errors, each naming its
// line or input.
std::vector<Track> readTracks(const Request& r, const std::string& list, std::vector<std::string>& errors)
{
    std::vector<Track> tracks;
    // A track that cannot be read adds an error and the reading goes on, so one run reports the
    // mistakes of several lines.
    const auto add = [&](const std::string& where, const std::string& input, const std::string& output,
                         const std::vector<std::string>& own) {
        Track track{where, {}};
        std::string error;
        if (readTrack(r, input, output, own, track.options, error))
            tracks.push_back(std::move(track));
        else
            errors.push_back(where + ": " + error);
    };
    if (!r.list) {
        // outDir is set whenever there is no list: readRequest refuses a request with neither.
        for (const std::string& input : r.inputs)
            add(input, input, outputIn(*r.outDir, input), {});
        return tracks;
    }
    std::size_t at = 0;
    // A byte order mark that an editor put before the first line.
    if (list.rfind("\xEF\xBB\xBF", 0) == 0)
        at = 3;
    // The number goes up on `continue` too, so blank lines and comments count and a message names
    // the line an editor shows.
    for (int number = 1; at < list.size(); ++number) {
        std::size_t end = list.find('\n', at);
        if (end == std::string::npos)
            end = list.size();
        std::string line = list.substr(at, end - at);
        // For a last line without a line feed this goes one past the end and stops the loop: in a
        // text of 7 characters `end` is 7 and `at` becomes 8.
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string where = *r.list + ":" + std::to_string(number);
        std::vector<std::string> fields;
        std::string error;
        if (!splitListLine(line, fields, error)) {
            errors.push_back(where + ": " + error);
            continue;
        }
        if (fields.empty() || fields.front().rfind('#', 0) == 0)
            continue;
        // How many fields at the start of a line are names; the track's own options begin at this
        // index. With two names, a known option in second place means that the output was left
        // out.
        const std::size_t named = r.outDir ? 1 : 2;
        // A name is taken for an option only where an option is expected.
        if (fields.size() < named || (named == 2 && cliOperands(fields[1]) >= 0)) {
            errors.push_back(where + ": expected INPUT and OUTPUT, then that track's own options");
            continue;
        }
        // The output's name comes from the folder here, so a second field without a leading dash
        // can only be a name too many.
        if (r.outDir && fields.size() > 1 && fields[1].rfind('-', 0) != 0) {
            errors.push_back(where + ": '" + fields[1] +
                             "' is no option; with --out-dir a line names its INPUT alone");
            continue;
        }
        add(where, fields[0], r.outDir ? outputIn(*r.outDir, fields[0]) : fields[1],
            std::vector<std::string>(fields.begin() + static_cast<long>(named), fields.end()));
    }
    return tracks;
}

// A name as one key for every way of writing it: absolute, "." and ".."
// and symlinks resolved as far as the path exists.
std::string fileKey(const std::string& name)
{
    // "out/./a" and "out/a" give one key. weakly_canonical also takes paths whose last parts do
    // not exist yet, as an output's may not; if it fails, the path is tidied by its text alone.
    std::error_code failed;
    const std::filesystem::path path = std::filesystem::absolute(platform::fsPath(name), failed);
    std::filesystem::path key = std::filesystem::weakly_canonical(path, failed);
    if (failed)
        key = path.lexically_normal();
    return platform::utf8Name(key);
}

// Two tracks that would write the same file, or one that would write the
// track another reads: the errors, naming both.
void findClashes(const std::vector<Track>& tracks, std::vector<std::string>& errors)
{
    struct Use {
        std::size_t track;
        bool written;
    };
    // One entry for each file, holding the first track that named it, until a clashing writer
    // takes its place.
    std::map<std::string, Use> uses;
    const auto use = [&](std::size_t i, const std::string& name, bool written) {
        const auto [it, first] = uses.emplace(fileKey(name), Use{i, written});
        if (first)
            return;
        // A copy, because the entry may be overwritten below, after the message is made.
        const Use earlier = it->second;
        // Two tracks may read the same file, and two uses within one track are not compared. If
        // track 1 writes b and track 2 reads b, the earlier use was a write and track 2 gets the
        // error.
        if (earlier.track == i || (!written && !earlier.written))
            return;
        errors.push_back(tracks[i].where + ": '" + name + "' is " +
                         (written && earlier.written ? "written by " + tracks[earlier.track].where + " too"
                          : written                  ? "the track of " + tracks[earlier.track].where
                                                     : "written by " + tracks[earlier.track].where));
        // The writer replaces the earlier use, so a later track that only reads this file is
        // reported as well.
        if (written)
            it->second = {i, true};
    };
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const CliOptions& o = tracks[i].options;
        use(i, o.input, false);
        use(i, o.output, true);
        // A shapefile is written as several files.
        for (const std::string& exported : o.exports)
            for (const std::string& file : datasetFiles(exported))
                use(i, file, true);
    }
}

// Failed over incomplete over built.
int severity(int exitStatus)
{
    // The numbers are not in order of gravity: 3, incomplete, ranks below 1, failed. Any other
    // status ranks above them all.
    switch (exitStatus) {
    case 0:
        return 0;
    case 3:
        return 1;
    case 1:
        return 2;
    default:
        return 3;
    }
}

// Atomic, because the handler changes it while the workers and the waiting thread read it.
std::atomic<int> interrupts{0};

extern "C" void onInterrupt(int signal)
{
    // The second one ends the process as the signal always did.
    if (interrupts.fetch_add(1) > 0) {
        // The default has to be back before the raise, or the signal would only come here again.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
#ifdef _WIN32
    // Windows puts the default back before it calls a handler.
    std::signal(signal, onInterrupt);
#endif
}

// Interrupts go to onInterrupt while the batch runs.
class InterruptsCaught {
public:
    InterruptsCaught()
    {
        // Set before the handlers go in, so that a count left by an earlier batch in this process
        // does not stop this one and a signal arriving just after is kept.
        interrupts = 0;
        previousInt_ = std::signal(SIGINT, onInterrupt);
        previousTerm_ = std::signal(SIGTERM, onInterrupt);
    }
    ~InterruptsCaught()
    {
        std::signal(SIGINT, previousInt_);
        std::signal(SIGTERM, previousTerm_);
    }
    // A copy would put the previous handlers back a second time, when it is destroyed.
    InterruptsCaught(const InterruptsCaught&) = delete;
    InterruptsCaught& operator=(const InterruptsCaught&) = delete;

private:
    using Handler = void (*)(int);
    Handler previousInt_ = SIG_DFL;
    Handler previousTerm_ = SIG_DFL;
};

// The tracks built on `jobs` threads, each one's lines printed whole as it
// ends; the bar on a terminal counts the tracks done.
class BatchRun {
public:
    BatchRun(std::vector<Track>& tracks, std::FILE* out, std::FILE* err, bool terminal)
        : tracks_(tracks), out_(out), err_(err), terminal_(terminal)
    {
    }

    // The exit status of the worst track, or 130 when interrupted.
    int run(int jobs)
    {
        InterruptsCaught caught;
        // No worker exists yet, so this first bar needs no lock.
        drawBar();
        std::vector<std::thread> workers;
        for (int i = 0; i < jobs; ++i)
            workers.emplace_back([this] { work(); });
        {
            std::unique_lock lock(mutex_);
            // Until every track has run, or an interrupt stopped the batch
            // and the builds under way have ended.
            while (finished_ < tracks_.size() && !(interrupts > 0 && running_ == 0)) {
                // A signal handler may not notify a condition variable, so an interrupt is noticed
                // by waking every 100 ms. The workers' notifications end the wait sooner.
                allDone_.wait_for(lock, std::chrono::milliseconds(100));
                if (interrupts > 0 && !interruptNoted_) {
                    interruptNoted_ = true;
                    clearBar();
                    std::fprintf(err_, "batch: interrupted: the builds under way finish, no more start; "
                                       "interrupt again to stop at once\n");
                    std::fflush(err_);
                    drawBar();
                }
            }
        }
        // The lock is released by now; a worker needs it once more to find that nothing is left to
        // take. After the joins the counters can be read without it.
        for (std::thread& worker : workers)
            worker.join();
        clearBar();
        const std::size_t all = tracks_.size();
        // An interrupt that comes when the last track is already under way leaves nothing
        // unstarted and gets the ordinary summary. With 4 of 10 finished, the other 6 were never
        // taken, as the builds under way have ended.
        if (finished_ < all) {
            std::fprintf(err_, "batch: interrupted: %zu of %zu tracks run, %zu not started\n", finished_, all,
                         all - finished_);
            std::fflush(err_);
            return 130;
        }
        // Failures are what remains: 5 tracks with 3 built and 1 incomplete make 1 failed.
        std::fprintf(err_, "batch: %zu %s: %zu built, %zu incomplete, %zu failed\n", all,
                     all == 1 ? "track" : "tracks", counts_[0], counts_[1], all - counts_[0] - counts_[1]);
        std::fflush(err_);
        return worst_;
    }

private:
    void work()
    {
        for (;;) {
            std::size_t i = 0;
            {
                // The interrupt check, the taking of an index and the count of running builds
                // share one lock. So when the waiting thread sees an interrupt and no running
                // build, no further one can start. The lock ends before the build, which lets
                // builds overlap.
                std::lock_guard lock(mutex_);
                if (interrupts > 0 || next_ >= tracks_.size())
                    return;
                i = next_++;
                ++running_;
            }
            build(i);
        }
    }

    void build(std::size_t i)
    {
        const CliOptions& o = tracks_[i].options;
        BuildFigures figures;
        figures.track = static_cast<int>(i + 1);
        // Each build writes to streams of its own. Only `lines` is printed afterwards; the JSON
        // object is made from `figures`.
        platform::CapturedStream lines, output;
        int exitStatus = 0;
        std::string block;
        if (lines.stream() && output.stream()) {
            exitStatus = runTrack(o, output.stream(), lines.stream(), false, figures);
            block = lines.bytes();
        }
        // Held to the end of the method, so the heading, the track's lines, its JSON and the
        // counters change as one.
        std::lock_guard lock(mutex_);
        clearBar();
        std::fprintf(err_, "track: %zu of %zu: %s\n", i + 1, tracks_.size(), escapeControls(o.input).c_str());
        if (lines.stream() && output.stream())
            std::fwrite(block.data(), 1, block.size(), err_);
        else // no stream to hold its lines: the track is built with this lock held, its lines printed as they come
            exitStatus = runTrack(o, out_, err_, false, figures);
        std::fflush(err_);
        if (o.json) {
            std::fputs(buildJson(figures).c_str(), out_);
            std::fflush(out_);
        }
        if (exitStatus == 0)
            ++counts_[0];
        else if (exitStatus == 3)
            ++counts_[1];
        // Compared by rank, not by number: a 1 after a 3 replaces it, a 3 after a 1 does not.
        if (severity(exitStatus) > severity(worst_))
            worst_ = exitStatus;
        ++finished_;
        --running_;
        drawBar();
        allDone_.notify_all();
    }

    void drawBar()
    {
        if (!terminal_)
            return;
        constexpr std::size_t width = 40;
        // Multiplied before it is divided, since whole numbers would otherwise give 0 until the
        // end: 3 of 8 fill 15 of the 40 places. No tracks count as full, which avoids dividing by
        // zero.
        const std::size_t filled = tracks_.empty() ? width : finished_ * width / tracks_.size();
        std::fprintf(err_, "\r[%s%s] %zu/%zu tracks", std::string(filled, '#').c_str(),
                     std::string(width - filled, ' ').c_str(), finished_, tracks_.size());
        std::fflush(err_);
        barShown_ = true;
    }
    void clearBar()
    {
        if (barShown_) {
            // The bar takes 51 columns and the digits of its two counts, so 72 blanks cover it
            // with up to 21 digits.
            std::fprintf(err_, "\r%*s\r", 72, "");
            barShown_ = false;
        }
    }

    // The caller's vector, which must outlive the run. It is not changed while workers run, so
    // they read it without the lock.
    std::vector<Track>& tracks_;
    std::FILE* out_;
    std::FILE* err_;
    bool terminal_;
    std::mutex mutex_; // everything below, and the two streams
    std::condition_variable allDone_;
    std::size_t next_ = 0;
    // Taken by a worker but not yet finished; raised in work() and lowered at the end of build().
    std::size_t running_ = 0;
    std::size_t finished_ = 0;
    std::size_t counts_[2] = {0, 0}; // built, incomplete
    int worst_ = 0;
    bool barShown_ = false;
    bool interruptNoted_ = false;
};

} // namespace

bool isBatchRun(const std::vector<std::string>& args)
{
    // Operands are stepped over, so an option's value spelled like a batch option does not start a
    // batch, and neither does a name after "--".
    for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        if (isBatchOption(args[i]))
            return true;
        if (cliOperands(args[i]) > 0)
            ++i;
    }
    return false;
}

bool splitListLine(const std::string& line, std::vector<std::string>& fields, std::string& error)
{
    // Walks the line once, one field a round. On failure `fields` keeps those read before the
    // error, so the caller must look at the result first.
    fields.clear();
    std::size_t i = 0;
    const auto blank = [&](std::size_t at) { return line[at] == ' ' || line[at] == '\t'; };
    while (i < line.size()) {
        while (i < line.size() && blank(i))
            ++i;
        if (i >= line.size())
            break;
        std::string field;
        // A quote matters only as a field's first character; inside an unquoted name it is an
        // ordinary one.
        if (line[i] != '"') {
            while (i < line.size() && !blank(i))
                field += line[i++];
        } else {
            // Starts behind the opening quote and leaves only at the closing one or with an error.
            // An empty pair of quotes gives an empty field, which still counts as one.
            for (++i;; ++i) {
                if (i >= line.size()) {
                    error = "a quote is not closed";
                    return false;
                }
                if (line[i] == '"')
                    break;
                // A backslash is dropped only before a quote or another backslash, so "C:\dir" in
                // quotes keeps its own.
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
                    ++i;
                field += line[i];
            }
            ++i;
            if (i < line.size() && !blank(i)) {
                error = "a quoted name must end where its field does";
                return false;
            }
        }
        fields.push_back(std::move(field));
    }
    return true;
}

int runBatch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal)
{
    // Help and version are answered before the request is checked, so they work on a command line
    // that is otherwise wrong.
    for (const std::string& arg : args) {
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help") {
            std::fputs(cliUsage(), out);
            return 0;
        }
        if (arg == "--version")
            return runCli({arg}, out, err, errIsTerminal);
    }
    Request request;
    std::string error, list;
    // The list is read only once the request has passed. Errors of either kind print the usage
    // text, unlike errors in the tracks below.
    if (!readRequest(args, request, error) || (request.list && !readList(*request.list, list, error))) {
        std::fprintf(err, "kordava-polygon-cli: %s\n\n%s", escapeControls(error).c_str(), cliUsage());
        return 2;
    }
    std::vector<std::string> errors;
    std::vector<Track> tracks = readTracks(request, list, errors);
    // Clashes are looked for only when every track was read; rejected lines are not in `tracks`,
    // and the comparison would be partial.
    if (errors.empty())
        findClashes(tracks, errors);
    if (!errors.empty()) {
        for (std::size_t i = 0; i < errors.size() && i < ErrorsShown; ++i)
            std::fprintf(err, "kordava-polygon-cli: %s\n", escapeControls(errors[i]).c_str());
        // With 25 errors, 20 are printed and this line counts the other 5.
        if (errors.size() > ErrorsShown)
            std::fprintf(err, "kordava-polygon-cli: and %zu more\n", errors.size() - ErrorsShown);
        std::fprintf(err, "kordava-polygon-cli: nothing was built\n");
        return 2;
    }
    // Reached by a list with nothing but blank lines and comments; it counts as success.
    if (tracks.empty()) {
        std::fprintf(err, "batch: no tracks\n");
        return 0;
    }
    // hardware_concurrency may return 0 when the number is not known; one job is the least.
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // More threads than tracks would find nothing to take: 8 processors and 3 tracks give 3 jobs.
    const int jobs = std::min<int>(request.jobs > 0 ? request.jobs : processors, static_cast<int>(tracks.size()));
    return BatchRun(tracks, out, err, errIsTerminal).run(jobs);
}
