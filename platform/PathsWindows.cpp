// The Windows side of the path routines: every name goes to the system as
// UTF-16.
#include "platform/Paths.h"

#include "platform/WindowsText.h"

#include <cwctype>
#include <string>

#include <windows.h>

namespace platform {

using windows::narrow;
using windows::widen;

std::FILE* openFile(const std::string& path, const char* mode)
{
    return ::_wfopen(widen(path).c_str(), widen(mode).c_str());
}

std::string executableFolder()
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return std::string(1, PathDelimiter);
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);
    }
    return extractFilePath(narrow(name));
}

namespace {

// The whole path, "." and ".." gone and either slash a backslash, in one
// case: NTFS names differ in nothing else as far as a user can tell.
std::wstring fullName(const std::string& path)
{
    const std::wstring wide = widen(path.empty() ? std::string(".") : path);
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return wide;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    full.resize(length < size ? length : 0);
    for (wchar_t& c : full)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return full;
}

// The volume and the file's index on it, which hard links share; false when
// the file cannot be opened.
bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE file = ::CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    return known;
}

} // namespace

bool sameFile(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION ia{};
    BY_HANDLE_FILE_INFORMATION ib{};
    const bool aExists = fileIdentity(a, ia);
    const bool bExists = fileIdentity(b, ib);
    if (aExists && bExists)
        return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
               ia.nFileIndexLow == ib.nFileIndexLow;
    if (aExists != bExists)
        return false;
    return fullName(a) == fullName(b);
}

} // namespace platform
