#include "platform/Process.h"

#include <csignal>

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

void prepareProcess()
{
    // ulimit -f: EFBIG rather than SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace platform
