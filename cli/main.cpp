/*
 * Prepares the process, exiting with 1 on failure, then returns runCli's result.
 */
#include "cli/CliRun.h"
#include "platform/Process.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (!platform::prepareProcess())
        return 1;
    return runCli(platform::programArguments(argc, argv), stdout, stderr, platform::isTerminal(stderr));
}
