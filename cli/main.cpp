#include "cli/CliRun.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A file that reaches the size limit (ulimit -f) fails its write with
    // EFBIG, which the build reports, instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    return runCli(args, stdout, stderr, isatty(STDERR_FILENO) == 1);
}
