#include "cli/CliRun.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return runCli(args, stdout, stderr, isatty(STDERR_FILENO) == 1);
}
