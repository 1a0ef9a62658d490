/*
 * Converts text between UTF-8 and UTF-16 for Windows calls and turns Windows error codes into
 * errno values. Each conversion asks the system twice, first for the size and then to fill a
 * string of that size.
 */
#include "platform/WindowsText.h"

#include <cerrno>

#include <windows.h>

namespace platform::windows {

std::wstring widen(const std::string& utf8)
{
    // The system call rejects a zero length, so empty text returns early.
    if (utf8.empty())
        return {};
    // The explicit length keeps a terminator out of the count: "é", two bytes, gives size 1.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string narrow(const std::wstring& utf16)
{
    if (utf16.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), text.data(), size, nullptr,
                          nullptr);
    return text;
}

std::string narrow(const wchar_t* utf16)
{
    return utf16 ? narrow(std::wstring(utf16)) : std::string();
}

int errnoFromError(unsigned long error)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_ACCESS_DENIED:
    // A file that another process holds open also becomes EACCES, on which WholeFile::open()
    // writes an existing target in place.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

int lastErrno()
{
    // Call this before any other system call, which may replace the thread's last error.
    return errnoFromError(::GetLastError());
}

} // namespace platform::windows
