#pragma once
// What a command-line program's main needs of the platform: its arguments
// as UTF-8, whether a stream is a terminal, and the process set up the way
// the programs expect it on every platform.
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name, as UTF-8. Windows hands main its
// arguments in the ANSI code page, which has no room for most names: there
// they are taken from the wide command line instead.
std::vector<std::string> programArguments(int argc, char** argv);

bool isTerminal(std::FILE* stream);

// A file that reaches the size limit fails its write (the build reports it)
// instead of ending the process, and so does a standard stream whose reader
// went away; a closed standard stream is the null device, so that no file of
// the program takes its place; standard output and error carry the same
// bytes on every platform (no CR added before a line feed). False when the
// process cannot be set up so.
bool prepareProcess();

} // namespace platform
