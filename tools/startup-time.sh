#!/usr/bin/env bash
# How long a fresh process of the command line takes to start and end
# (kordava-polygon-cli --version, kordava-send-track --help), beside the
# floor: an empty C++ program built here with the same compiler. Each program
# is started RUNS times (default 30), in turn with the others so that a change
# of the machine's load touches all alike; prints the median wall time of
# each, from the spawn to the end of the wait.
#
#   bash tools/startup-time.sh [RUNS [FOLDER...]]   (FOLDER: default build/cli)
#
# Several folders of the two programs (two builds, before and after) are
# measured in the same rounds.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs="${1:-30}"
shift || true
folders=("$@")
((${#folders[@]})) || folders=(build/cli)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf 'int main() {}\n' >"$work/empty.cpp"
g++ -O2 "$work/empty.cpp" -o "$work/empty-c++-program"
cat >"$work/spawn-time.cpp" <<'CPP'
// spawn-time RUNS -- PROGRAM ARGS... [-- PROGRAM ARGS...]: median wall time
// of RUNS fresh processes of each, started in turn, output to /dev/null.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>
extern char** environ;
int main(int argc, char** argv)
{
    const int runs = std::atoi(argv[1]);
    std::vector<std::vector<char*>> commands;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--")
            commands.emplace_back();
        else
            commands.back().push_back(argv[i]);
    }
    for (auto& c : commands)
        c.push_back(nullptr);
    std::vector<std::vector<double>> times(commands.size());
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (int r = 0; r < runs; ++r)
        for (std::size_t c = 0; c < commands.size(); ++c) {
            timespec start{}, end{};
            clock_gettime(CLOCK_MONOTONIC, &start);
            pid_t pid = 0;
            if (posix_spawn(&pid, commands[c][0], &quiet, nullptr, commands[c].data(), environ) != 0)
                return std::perror(commands[c][0]), 1;
            int status = 0;
            waitpid(pid, &status, 0);
            clock_gettime(CLOCK_MONOTONIC, &end);
            times[c].push_back((end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6);
        }
    for (std::size_t c = 0; c < commands.size(); ++c) {
        std::sort(times[c].begin(), times[c].end());
        const std::size_t n = times[c].size();
        const double median = n % 2 ? times[c][n / 2] : (times[c][n / 2 - 1] + times[c][n / 2]) / 2;
        std::printf("%6.2f ms  %s\n", median, commands[c][0]);
    }
}
CPP
g++ -O2 -std=c++17 "$work/spawn-time.cpp" -o "$work/spawn-time"
echo "median of $runs fresh processes each ($(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)):"
commands=(-- "$work/empty-c++-program")
for folder in "${folders[@]}"; do
  commands+=(-- "$folder/kordava-polygon-cli" --version -- "$folder/kordava-send-track" --help)
done
"$work/spawn-time" "$runs" "${commands[@]}" | sed "s|$work/||"
