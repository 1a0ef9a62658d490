#include "platform/CapturedStream.h"

#include <windows.h>

namespace platform {

// "T": kept in memory while the cache can; "D": deleted when closed, also
// when the process ends without closing it.
CapturedStream::CapturedStream()
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"kdv", 0, name) == 0)
        return;
    stream_ = _wfopen(name, L"w+bTD");
    if (!stream_)
        DeleteFileW(name);
}

CapturedStream::~CapturedStream()
{
    if (stream_)
        std::fclose(stream_);
}

std::string CapturedStream::bytes()
{
    if (!stream_ || std::fflush(stream_) != 0)
        return {};
    const long size = std::ftell(stream_);
    std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    std::rewind(stream_);
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), stream_) != bytes.size())
        bytes.clear();
    return bytes;
}

} // namespace platform
