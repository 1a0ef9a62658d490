#pragma once
// Runs the command-line binary as a user runs it, for the export, preview and
// corridor tests: arguments in, status lines from standard error, exit status.
#include "tests/support/TestSupport.h"
#include "tools/trackgen/TrackGenerator.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include "tests/support/windows/RunProgram.h"
#else
#include <sys/wait.h>
#endif

namespace cli_process {

inline std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Result {
    int status = -1;
    std::string err;
    std::string out; // standard output, kept by runKeepingOutput (a file stdout.txt in the folder)
};

namespace detail {
inline Result run(const testing_support::TempDir& dir, const std::vector<std::string>& args,
                  const std::string& environment, const std::string& program, bool keepOutput)
{
#ifdef _WIN32
    (void)environment;
    const std::string errFile = dir.path("stderr.txt");
    const std::string outFile = keepOutput ? dir.path("stdout.txt") : std::string();
    Result r;
    r.status = testing_support::runProgram(program, args, errFile, outFile);
    r.err = testing_support::readFile(errFile);
    if (keepOutput)
        r.out = testing_support::readFile(outFile);
    return r;
#else
    std::string cmd = environment.empty() ? "" : environment + " ";
    cmd += shellQuote(program);
    for (const auto& a : args)
        cmd += " " + shellQuote(a);
    const std::string errFile = dir.path("stderr.txt");
    const std::string outFile = dir.path("stdout.txt");
    cmd += " 2>" + shellQuote(errFile) + " >" + (keepOutput ? shellQuote(outFile) : std::string("/dev/null"));
    Result r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = testing_support::readFile(errFile);
    if (keepOutput)
        r.out = testing_support::readFile(outFile);
    return r;
#endif
}
} // namespace detail

// `environment` is put before the command, e.g. "env -u DISPLAY" (POSIX
// only); `program` is the tool's binary, or a copy of it.
inline Result run(const testing_support::TempDir& dir, const std::vector<std::string>& args,
                  const std::string& environment = "", const std::string& program = KORDAVA_CLI_PATH)
{
    return detail::run(dir, args, environment, program, false);
}

// The same, standard output kept in `out`.
inline Result runKeepingOutput(const testing_support::TempDir& dir, const std::vector<std::string>& args)
{
    return detail::run(dir, args, "", KORDAVA_CLI_PATH, true);
}

inline bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

// The shared objects the dynamic loader opened for one run of the tool.
inline std::string loadedLibraries(const testing_support::TempDir& dir, const std::vector<std::string>& args,
                                   const std::string& tag)
{
    const std::string log = dir.path("ld-" + tag);
    run(dir, args, "LD_DEBUG=files LD_DEBUG_OUTPUT=" + log);
    // One file per process: <log>.<pid>.
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(dir.dir()))
        if (entry.path().filename().string().rfind("ld-" + tag + ".", 0) == 0)
            all += testing_support::readFile(entry.path().string());
    return all;
}

inline const std::string& sample()
{
    static const std::string path = std::string(KORDAVA_EXAMPLES_DIR) + "/sample.plt";
    return path;
}

// A generated track written as `name` in `dir`, with `title` as its track
// name; its path, or "" when it could not be written.
inline std::string generatedTrack(const testing_support::TempDir& dir, const std::string& name,
                                  const trackgen::TrackOptions& options, const std::string& title)
{
    const std::string path = dir.path(name);
    return trackgen::writePlt(path, trackgen::generateTrack(options), title) ? path : std::string();
}

} // namespace cli_process
