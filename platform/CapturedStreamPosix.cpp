/*
 * Collects written bytes in a buffer that the C library grows and this class frees.
 */
#include "platform/CapturedStream.h"

#include <cstdlib>

namespace platform {

CapturedStream::CapturedStream() : stream_(::open_memstream(&buffer_, &size_)) {}

CapturedStream::~CapturedStream()
{
    if (stream_)
        std::fclose(stream_);
    std::free(buffer_);
}

std::string CapturedStream::bytes()
{
    // The flush brings buffer_ and size_ up to date.
    if (!stream_ || std::fflush(stream_) != 0)
        return {};
    return buffer_ ? std::string(buffer_, size_) : std::string();
}

} // namespace platform
