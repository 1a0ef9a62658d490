#pragma once
// A stream whose bytes are kept for the program rather than written
// anywhere: the command line's batch prints each build's lines whole, after
// the build, so that the lines of builds running at once never mix. On
// POSIX it is memory; on Windows, which has no memory stream, a temporary
// file the system deletes when it is closed.
#include <cstdio>
#include <string>

namespace platform {

class CapturedStream {
public:
    CapturedStream();
    ~CapturedStream();
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    // Null when no stream could be made.
    std::FILE* stream() const { return stream_; }
    // Everything written so far.
    std::string bytes();

private:
    std::FILE* stream_ = nullptr;
#ifndef _WIN32
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
#endif
};

} // namespace platform
