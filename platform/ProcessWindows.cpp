/*
 * Reads the arguments from the process's own command line, ignoring main's, tells a console from
 * other streams, and switches standard output and error to binary mode.
 */
#include "platform/Process.h"

#include "platform/WindowsText.h"

#include <fcntl.h>
#include <io.h>

#include <windows.h>
#include <shellapi.h>

namespace platform {

std::vector<std::string> programArguments(int, char**)
{
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return args;
    // Entry 0 is the program's name. The strings share one block with the pointer array, so each
    // is copied before that block is freed.
    for (int i = 1; i < count; ++i)
        args.push_back(windows::narrow(wide[i]));
    ::LocalFree(wide);
    return args;
}

bool isTerminal(std::FILE* stream)
{
    // A console only: _isatty also holds for NUL and other character devices.
    DWORD mode = 0;
    return ::GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))), &mode) != 0;
}

bool prepareProcess()
{
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    return true;
}

} // namespace platform
