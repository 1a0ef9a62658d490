// Starting a program on Windows for the command line's tests.
#include "tests/support/windows/RunProgram.h"

#include "platform/WindowsText.h"

#include <windows.h>

namespace testing_support {

namespace {

// One argument quoted as CommandLineToArgvW and the C runtime split them:
// backslashes are literal except before a quote.
std::wstring windowsArgument(const std::string& utf8)
{
    const std::wstring arg = platform::windows::widen(utf8);
    // Quotes are put round every argument, so an empty one still arrives as an argument.
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Two backslashes before a quote become five: four for the pair and one to escape the
        // quote. Before any other character the two stay two.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

} // namespace

int runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& errFile,
               const std::string& outFile)
{
    std::wstring line = windowsArgument(program);
    for (const auto& a : args)
        line += L" " + windowsArgument(a);
    // TRUE makes the handles inheritable. The child gets them only because CreateProcessW is also
    // told to inherit.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE err = ::CreateFileW(platform::windows::widen(errFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                     &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE out = outFile.empty()
                           ? ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                           OPEN_EXISTING, 0, nullptr)
                           : ::CreateFileW(platform::windows::widen(outFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                           &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // With no application name given, the program is the first argument of the line.
    // CreateProcessW may write into the line, so it needs a buffer of its own that can be changed.
    const bool started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                          &startup, &process) != 0;
    ::CloseHandle(err);
    ::CloseHandle(out);
    // This process's two file handles are closed by now, started or not; the child writes through
    // its inherited ones.
    if (!started)
        return -1;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

} // namespace testing_support
