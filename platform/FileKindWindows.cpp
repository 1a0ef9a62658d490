// What a user's file is, on Windows: a file on a disk or a folder is taken,
// the null device NUL as an (empty) track; a pipe or another device (CON, a
// serial port) could wait for ever and is refused. Names go as UTF-16.
#include "platform/FileKind.h"

#include "platform/Paths.h"

#include <cerrno>

#include <io.h>

#include <windows.h>

namespace platform {

std::string refusedKind(const struct stat& info, FileUse use)
{
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return {};
    if (S_ISFIFO(info.st_mode))
        return "канал (FIFO)";
    if (S_ISCHR(info.st_mode) && use == FileUse::Write)
        return {};
    return "устройство";
}

std::FILE* openForReading(const std::string& path, std::string& refusal)
{
    refusal.clear();
    std::FILE* file = openFile(path, "rb");
    if (!file)
        return nullptr;
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_DISK)
        return file;
    if (type == FILE_TYPE_CHAR && ::_wcsicmp(L"NUL", std::filesystem::path(fsPath(path)).filename().c_str()) == 0)
        return file;
    std::fclose(file);
    refusal = type == FILE_TYPE_PIPE ? "канал (FIFO)" : "устройство";
    errno = NotAFile;
    return nullptr;
}

} // namespace platform
