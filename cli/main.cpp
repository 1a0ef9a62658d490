#include "cli/CliRun.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A file that reaches the size limit (ulimit -f) fails its write with
    // EFBIG, which the build reports, instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // The status lines are a log: a reader that went away (`2>&1 | head -1`)
    // fails their writes, which nobody checks, and never stops the build.
    std::signal(SIGPIPE, SIG_IGN);
    // A standard stream that was closed (`2>&-`) is /dev/null instead, so
    // that no file of the build is opened as descriptor 2 and gets the
    // status lines written into it.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) < 0)
            return 1;
    std::vector<std::string> args(argv + 1, argv + argc);
    return runCli(args, stdout, stderr, isatty(STDERR_FILENO) == 1);
}
