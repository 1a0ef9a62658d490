#include "platform/Process.h"

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::vector<std::string> programArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool isTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

bool prepareProcess()
{
    // ulimit -f: EFBIG rather than SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    // The status lines are a log: a reader that went away (`2>&1 | head -1`)
    // fails their writes, which nobody checks, and never stops the build.
    std::signal(SIGPIPE, SIG_IGN);
    // A standard stream that was closed (`2>&-`) is /dev/null instead, so
    // that no file of the build is opened as descriptor 2 and gets the
    // status lines written into it.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) < 0)
            return false;
    return true;
}

} // namespace platform
