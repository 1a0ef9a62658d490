#pragma once
// A stdio stream that closes when its handle goes, on every path out.
// For streams whose close has nothing to report: files only read, or a
// sink whose bytes nobody keeps. A file whose writes must be checked goes
// through WholeFile, which checks its close too.
#include <cstdio>
#include <memory>

namespace platform {

struct FileCloser {
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

} // namespace platform
