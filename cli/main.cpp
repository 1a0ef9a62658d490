#include "cli/CliRun.h"
#include "platform/Process.h"

#include <cstdio>

int main(int argc, char** argv)
{
    platform::prepareProcess();
    return runCli(platform::programArguments(argc, argv), stdout, stderr, platform::isTerminal(stderr));
}
