/*
 * Opens files without blocking and judges the opened descriptor, not the name, by refusedKind.
 * Both public openers go through openChecked, which closes what it refuses and leaves the cause in
 * errno.
 */
#include "platform/FileKind.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

bool nullDevice(const struct stat& info)
{
    struct stat null {};
    // Device numbers are compared, so the null device counts under another name too.
    return S_ISCHR(info.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           info.st_rdev == null.st_rdev;
}

// Opens without waiting, checks the kind of what opened, and then lets the
// descriptor wait again as a plain file does. -1 with errno on failure.
int openChecked(const std::string& path, int flags, mode_t mode, FileUse use, std::string& refusal)
{
    refusal.clear();
    // With O_NONBLOCK a FIFO opens for reading at once, and for writing without a reader fails
    // with ENXIO instead of waiting.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // close may change errno, so the cause is saved across it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    refusal = refusedKind(info, use);
    if (!refusal.empty()) {
        ::close(fd);
        errno = NotAFile;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

} // namespace

std::string refusedKind(const struct stat& info, FileUse use)
{
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return {};
    if (S_ISFIFO(info.st_mode))
        return "канал (FIFO)";
    if (S_ISSOCK(info.st_mode))
        return "сокет";
    if (S_ISBLK(info.st_mode))
        return "блочное устройство";
    // A terminal passes for Write but falls through to the refusal for Read.
    if (S_ISCHR(info.st_mode) && (use == FileUse::Write || nullDevice(info)))
        return {};
    return "устройство";
}

std::FILE* openForReading(const std::string& path, std::string& refusal)
{
    const int fd = openChecked(path, O_RDONLY, 0, FileUse::Read, refusal);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        // Without a stream the descriptor is still ours to close; otherwise fclose closes it.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

int openForWriting(const std::string& path, int flags, mode_t mode)
{
    // Dropped here: callers learn of a refusal by errno NotAFile alone.
    std::string refusal;
    return openChecked(path, flags, mode, FileUse::Write, refusal);
}

} // namespace platform
