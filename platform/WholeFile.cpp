// Publishing on POSIX: the temporary made with O_EXCL, fsync, rename, and
// the folder synced after it.
#include "platform/WholeFile.h"

#include "platform/FileKind.h"
#include "platform/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Longest file name a folder takes, in bytes.
constexpr std::size_t NameLimit = NAME_MAX;

std::string folderToOpen(const std::string& folder)
{
    return folder.empty() ? std::string(".") : folder;
}

// Temporaries of this target left by a process that no longer runs (or by
// this very process, which holds none of this target open).
void removeStaleTemporaries(const std::string& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folderToOpen(folder).c_str());
    if (!dir)
        return;
    const long long self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0 || !temporary_detail::isProcessNumber(name.substr(prefix.size())))
            continue;
        const long long pid = std::atoll(name.c_str() + prefix.size());
        const bool gone = pid <= 0 || pid > INT_MAX || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        if (gone || pid == self)
            ::unlink((folder + name).c_str());
    }
    ::closedir(dir);
}

} // namespace

WholeFile::WholeFile(std::string target) : target_(std::move(target)) {}

WholeFile::~WholeFile()
{
    discard();
}

void WholeFile::noteFailure(int error)
{
    if (error_ == 0)
        error_ = error != 0 ? error : EIO;
}

bool WholeFile::open()
{
    // A symlink is followed to the file it names, so that the link stays.
    struct stat link {};
    if (::lstat(target_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(target_.c_str(), nullptr)) {
            target_ = resolved;
            std::free(resolved);
        }
    }
    struct stat existing {};
    existed_ = ::stat(target_.c_str(), &existing) == 0;
    // A pipe or a socket would wait for a reader for ever; it is refused
    // before anything is made.
    if (existed_ && !refusedKind(existing, FileUse::Write).empty()) {
        noteFailure(NotAFile);
        return false;
    }
    const bool regular = !existed_ || S_ISREG(existing.st_mode);

    int fd = -1;
    if (regular) {
        const std::string folder = extractFilePath(target_);
        const std::string prefix = temporary_detail::prefixFor(extractFileName(target_), NameLimit);
        removeStaleTemporaries(folder, prefix);
        temporary_ = folder + prefix + std::to_string(::getpid());
        fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int openError = errno;
            temporary_.clear();
            // Only the folder is closed to us: the file is written in place.
            const bool folderClosed = openError == EACCES || openError == EPERM;
            if (!(folderClosed && existed_ && ::access(target_.c_str(), W_OK) == 0)) {
                noteFailure(openError);
                return false;
            }
        } else if (existed_ && ::fchmod(fd, existing.st_mode & 07777) != 0) {
            noteFailure(errno);
            ::close(fd);
            ::unlink(temporary_.c_str());
            temporary_.clear();
            return false;
        }
    }
    if (fd < 0) {
        // A device, or a file in a folder we may not write in.
        inPlace_ = true;
        fd = openForWriting(target_, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) {
            noteFailure(errno);
            return false;
        }
    }
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        noteFailure(errno);
        ::close(fd);
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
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
    // A device or a pipe has nothing to sync.
    if (::fsync(::fileno(stream_)) != 0 && errno != EINVAL && errno != EROFS)
        noteFailure(errno);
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
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        noteFailure(errno);
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folderToOpen(extractFilePath(target_)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return error_ == 0;
}

void WholeFile::discard()
{
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

} // namespace platform
