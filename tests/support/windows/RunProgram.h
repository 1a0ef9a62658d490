#pragma once
// Starting a program on Windows for the command line's tests, without the
// shell: its arguments quoted for CommandLineToArgvW, as UTF-16.
#include <string>
#include <vector>

namespace testing_support {

// Runs `program` with `args`, standard output to NUL and standard error to
// `errFile`; its exit status, -1 when it could not be started.
// Standard output goes to `outFile`, or nowhere when it is empty.
int runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& errFile,
               const std::string& outFile = "");

} // namespace testing_support
