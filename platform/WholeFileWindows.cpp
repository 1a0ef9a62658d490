// Publishing on Windows: the temporary made with CREATE_NEW beside the
// target, FlushFileBuffers, then MoveFileExW over the target with
// write-through, so that the rename has reached the disk when it returns.
// Names go to the system as UTF-16.
#include "platform/WholeFile.h"

#include "platform/Paths.h"
#include "platform/SiblingFiles.h"
#include "platform/WindowsText.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <io.h>

#include <windows.h>

namespace platform {

using windows::lastErrno;
using windows::widen;

namespace {

// Longest file name a folder takes, in UTF-16 units; a UTF-8 name is at least
// as long in bytes, so cutting bytes to it always fits.
constexpr std::size_t NameLimit = MAX_PATH - 5;

// Temporaries of this target left by a process that no longer runs (or by
// this very process, which holds none of this target open).
void removeStaleTemporaries(const std::string& folder, const std::string& prefix)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(widen(folder + prefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const DWORD self = ::GetCurrentProcessId();
    do {
        const std::string name = windows::narrow(found.cFileName);
        if (name.compare(0, prefix.size(), prefix) != 0 ||
            !temporary_detail::isProcessNumber(name.substr(prefix.size())))
            continue;
        const unsigned long long pid = std::strtoull(name.c_str() + prefix.size(), nullptr, 10);
        bool gone = pid == 0 || pid > 0xFFFFFFFFull;
        if (!gone && pid != self) {
            const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
            if (process) {
                // A handle to a process that has ended still opens while
                // anybody holds one: it is gone when it is signalled.
                gone = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
                ::CloseHandle(process);
            } else {
                gone = ::GetLastError() == ERROR_INVALID_PARAMETER;
            }
        }
        if (gone || pid == self)
            ::DeleteFileW(widen(folder + name).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// What stands at `path`: nothing, a file on a disk, or something else (a
// folder, a device such as NUL or CON, a pipe).
enum class Standing { Nothing, DiskFile, Other };

Standing standingAt(const std::string& path)
{
    const HANDLE handle = ::CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Standing::Nothing;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
                      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    ::CloseHandle(handle);
    return disk ? Standing::DiskFile : Standing::Other;
}

} // namespace

bool WholeFile::open()
{
    const Standing standing = standingAt(target_);
    existed_ = standing != Standing::Nothing;

    int fd = -1;
    if (standing != Standing::Other) {
        const std::string folder = extractFilePath(target_);
        const std::string prefix = temporary_detail::prefixFor(extractFileName(target_), NameLimit, sibling::TemporaryMark);
        removeStaleTemporaries(folder, prefix);
        temporary_ = folder + prefix + std::to_string(::GetCurrentProcessId());
        const HANDLE handle = ::CreateFileW(widen(temporary_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const int openError = lastErrno();
            temporary_.clear();
            // Only the folder is closed to us: the file is written in place.
            if (!(openError == EACCES && existed_)) {
                noteFailure(openError);
                return false;
            }
        } else {
            fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
            if (fd < 0) {
                noteFailure(errno);
                ::CloseHandle(handle);
                ::DeleteFileW(widen(temporary_).c_str());
                temporary_.clear();
                return false;
            }
        }
    }
    if (fd < 0) {
        // A device or a pipe is written straight; a file in a folder we may
        // not write in, in place.
        direct_ = standing == Standing::Other;
        inPlace_ = !direct_;
        stream_ = openFile(target_, "wb");
        if (!stream_) {
            noteFailure(errno);
            return false;
        }
        return true;
    }
    stream_ = ::_fdopen(fd, "wb");
    if (!stream_) {
        noteFailure(errno);
        ::_close(fd);
        ::DeleteFileW(widen(temporary_).c_str());
        temporary_.clear();
        return false;
    }
    return true;
}

bool WholeFile::close()
{
    if (!stream_)
        return error_ == 0;
    if (std::fflush(stream_) != 0)
        noteFailure(errno);
    if (std::ferror(stream_))
        noteFailure(EIO); // a write that failed earlier without being noted
    // A device or a pipe has nothing to flush to a disk.
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream_)));
    if (::GetFileType(handle) == FILE_TYPE_DISK && !::FlushFileBuffers(handle))
        noteFailure(lastErrno());
    if (std::fclose(stream_) != 0)
        noteFailure(errno);
    stream_ = nullptr;
    return error_ == 0;
}

bool WholeFile::commit()
{
    close();
    if (temporary_.empty())
        return error_ == 0;
    if (!::MoveFileExW(widen(temporary_).c_str(), widen(target_).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        noteFailure(lastErrno());
        ::DeleteFileW(widen(temporary_).c_str());
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    return error_ == 0;
}

void WholeFile::discard()
{
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        ::DeleteFileW(widen(temporary_).c_str());
        temporary_.clear();
    }
}

} // namespace platform
