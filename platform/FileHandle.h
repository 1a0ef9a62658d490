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

// fread of bytes from a stream that one thread owns, without taking the
// stream's lock where the C library offers that (glibc); Windows' runtime
// reads with its lock, which costs nothing at the block sizes read here.
inline std::size_t readOwnedStream(void* to, std::size_t size, std::FILE* file)
{
#ifdef _WIN32
    return std::fread(to, 1, size, file);
#else
    return fread_unlocked(to, 1, size, file);
#endif
}

} // namespace platform
