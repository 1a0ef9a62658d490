/*
 * Spawns the helper program with the target and its arguments, sends the helper's standard output
 * and standard error to two scratch files, waits for it, and parses the one-line report into a
 * ProcessResult. Every return before that parse succeeds hands back the defaults, so `started`
 * false covers a failed spawn, a failed wait and an incomplete report alike. The file names are
 * fixed, so calls that share a scratch folder must run one after another.
 */
#include "bench/FreshProcess.h"

#include "bench/BenchTracks.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifndef KORDAVA_FRESH_RUN_PATH
#error "KORDAVA_FRESH_RUN_PATH must name kordava-fresh-run"
#endif

namespace bench {
namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

ProcessResult runFresh(const std::string& program, const std::vector<std::string>& args)
{
    ProcessResult result;
    const std::string outPath = scratchFolder() + "/fresh-run.txt";
    const std::string errPath = scratchFolder() + "/fresh-run-stderr.txt";

    // Through kordava-fresh-run, whose report is the program's own (see there).
    std::vector<std::string> words{KORDAVA_FRESH_RUN_PATH, program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `words`, so that vector must be complete before this
    // loop and stay unchanged until the spawn.
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so the result is compared with 0 and errno is
    // not consulted.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return result;
    }

    const std::string report = readFile(outPath);
    int exitCode = -1, signal = 0;
    double seconds = 0;
    long peak = 0;
    if (std::sscanf(report.c_str(), "exit=%d signal=%d seconds=%lf peak_kib=%ld", &exitCode, &signal, &seconds,
                    &peak) != 4)
        return result;
    // A target that cannot be executed still counts as started: the helper's child then ends with
    // exit code 127.
    result.started = true;
    result.exited = signal == 0;
    result.exitCode = exitCode;
    result.signal = signal;
    result.seconds = seconds;
    result.peakKiB = peak;
    result.errText = readFile(errPath);
    return result;
}

} // namespace bench
