#pragma once
// A build in a process of its own, for what one process can tell only about
// itself: its peak resident memory, and how it ends when the raster cannot
// be held. The command-line tool is run on the case's file with the same
// parameters by kordava-fresh-run, which waits for it with wait4 and reports
// the child's own resource use (ru_maxrss is its peak resident set).
#include <string>
#include <vector>

namespace bench {

struct ProcessResult {
    bool started = false;
    bool exited = false;  // ended by exit(), not by a signal
    int exitCode = -1;
    int signal = 0;       // the signal that ended it, when not exited
    double seconds = 0;   // wall time from start to end
    long peakKiB = 0;     // ru_maxrss
    std::string errText;  // what it wrote to standard error
};

ProcessResult runFresh(const std::string& program, const std::vector<std::string>& args);

} // namespace bench
