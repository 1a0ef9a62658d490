#pragma once
// What a user's file is, told before it is read or written: a pipe (FIFO)
// opened for reading waits until someone writes into it, and for writing
// until someone reads, so a track or an output named by such a file would
// hang the build for ever, and the window with it, which waits for its
// build before it closes. Such files are refused with their kind as the
// cause; every open of a user's file goes through here without blocking, and
// what was opened is looked at again (a name may change between the look
// and the open).
#include <cstdio>
#include <string>

#include <sys/stat.h>

namespace platform {

enum class FileUse { Read, Write };

// The errno-like failure of a file refused for its kind, beside the system's
// own errno values (writeFailureText says it in words).
inline constexpr int NotAFile = -2;

// The kind of what `info` describes when it may not be opened for `use`, in
// a few words ("канал (FIFO)", "сокет", "блочное устройство", "устройство");
// empty when it may. A regular file may always be; so may a folder, which
// fails to open on its own. A device only where we take it on purpose: the
// null device as an (empty) track, any character device as an output
// (/dev/null and /dev/full are sinks chosen on purpose); a device to read
// from may never end (/dev/zero) or wait on a person (a terminal).
std::string refusedKind(const struct stat& info, FileUse use);

// The status line's cause for a file refused for its kind: "Не обычный
// файл: канал (FIFO)".
inline std::string notAFileText(const std::string& kind)
{
    return "Не обычный файл: " + kind;
}

// Opens `path` for reading without waiting and checks what was opened; a
// folder opens as the system opens it. nullptr when it cannot be opened
// (errno says why) or is refused (`refusal` holds its kind, else empty).
std::FILE* openForReading(const std::string& path, std::string& refusal);

// Opens `path` with `flags` (O_WRONLY and the like) for writing in place,
// without waiting, and checks what was opened; -1 with errno set when it
// cannot be opened, or with errno NotAFile when it is refused for its kind.
// POSIX publishing only: Windows' looks at what stands at the target itself.
int openForWriting(const std::string& path, int flags, mode_t mode);

} // namespace platform
