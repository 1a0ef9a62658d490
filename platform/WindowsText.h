#pragma once
// What every Windows call of the platform layer needs: names and texts go to
// the system as UTF-16 and come back as UTF-8, and a failed call's error
// becomes the errno value the rest of the program reports. Windows builds
// only.
#include <string>

namespace platform::windows {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
std::string narrow(const wchar_t* utf16);

// The errno value for a Windows error code (GetLastError()); EIO for codes
// that have none of their own.
int errnoFromError(unsigned long error);
// errnoFromError(GetLastError()).
int lastErrno();

} // namespace platform::windows
