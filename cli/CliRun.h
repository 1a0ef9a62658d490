#pragma once
#include <cstdio>
#include <string>
#include <vector>

// Runs the headless build; status lines go to `err`. Returns the exit status.
int runCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal);
