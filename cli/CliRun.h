#pragma once
#include <cstdio>
#include <string>
#include <vector>

struct BuildFigures;
struct CliOptions;

// Runs the headless build; status lines go to `err`. Returns the exit status.
int runCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal);

// One track's run with its options read: its lines on `err` (a bar there
// when errIsTerminal), a trip check's objects on `out`, and its figures for
// --json in `figures`. Returns its exit status. Runs of different tracks may
// go at once on threads of their own: the build job keeps no state of the
// process.
int runTrack(const CliOptions& options, std::FILE* out, std::FILE* err, bool errIsTerminal, BuildFigures& figures);
