// Publishing on POSIX: the temporary made with O_EXCL, fsync, rename, and
// the folder synced after it; a file we may write but not replace is held in
// memory and written over in place when published.
#include "platform/WholeFile.h"

#include "platform/FileKind.h"
#include "platform/Paths.h"
#include "platform/SiblingFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace sibling {

namespace {

// Longest file name a folder takes, in bytes.
constexpr std::size_t NameLimit = NAME_MAX;

std::string folderToOpen(const std::string& folder)
{
    return folder.empty() ? std::string(".") : folder;
}

} // namespace

std::string prefix(const std::string& path, const char* mark)
{
    return extractFilePath(path) + temporary_detail::prefixFor(extractFileName(path), NameLimit, mark);
}

std::vector<std::string> stale(const std::string& prefix)
{
    std::vector<std::string> found;
    const std::string folder = extractFilePath(prefix);
    const std::string start = extractFileName(prefix);
    DIR* dir = ::opendir(folderToOpen(folder).c_str());
    if (!dir)
        return found;
    const long long self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, start.size(), start) != 0 || !temporary_detail::isProcessNumber(name.substr(start.size())))
            continue;
        const long long pid = std::atoll(name.c_str() + start.size());
        const bool gone = pid <= 0 || pid > INT_MAX || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        if (gone || pid == self)
            found.push_back(folder + name);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

void syncFolder(const std::string& path)
{
    const int dir = ::open(folderToOpen(extractFilePath(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace sibling

namespace {

// Where a chain of symlinks ends: the first name that is no symlink, or that
// is not there at all (a dangling link names the file to make). A relative
// link is taken from the folder of the link.
std::string followLinks(std::string path, int& error)
{
    // As many links as the system itself follows before it gives up.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return path;
        char text[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) {
            error = length < 0 ? errno : ENAMETOOLONG;
            return path;
        }
        const std::string next(text, static_cast<std::size_t>(length));
        path = !next.empty() && next.front() == PathDelimiter ? next : extractFilePath(path) + next;
    }
    error = ELOOP;
    return path;
}

// Gives the temporary the owner, the group and the permission bits of the
// file it replaces; false when the owner or the group is not ours to give.
bool takeOverOwnerAndMode(int fd, const struct stat& replaced)
{
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        return false;
    if ((made.st_uid != replaced.st_uid || made.st_gid != replaced.st_gid) &&
        ::fchown(fd, replaced.st_uid, replaced.st_gid) != 0)
        return false;
    // After the owner: a change of owner clears the set-id bits.
    return ::fchmod(fd, replaced.st_mode & 07777) == 0;
}

} // namespace

bool WholeFile::open()
{
    // A symlink is followed to the file it names, so that the link stays.
    int linkError = 0;
    target_ = followLinks(target_, linkError);
    if (linkError != 0) {
        noteFailure(linkError);
        return false;
    }
    struct stat existing {};
    existed_ = ::stat(target_.c_str(), &existing) == 0;
    // A pipe or a socket would wait for a reader for ever; it is refused
    // before anything is made.
    if (existed_ && !refusedKind(existing, FileUse::Write).empty()) {
        noteFailure(NotAFile);
        return false;
    }
    if (existed_ && S_ISDIR(existing.st_mode)) {
        noteFailure(EISDIR);
        return false;
    }
    if (existed_ && !S_ISREG(existing.st_mode)) {
        direct_ = true;
        const int fd = openForWriting(target_, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        stream_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!stream_) {
            noteFailure(errno);
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        return true;
    }
    // A file that is there must be one we may write: a rename would replace
    // one we may not (mode 0444, someone else's) all the same. The open
    // truncates nothing; it is the very check an open for writing makes.
    int current = -1;
    if (existed_) {
        current = openForWriting(target_, O_WRONLY, 0);
        if (current < 0) {
            noteFailure(errno);
            return false;
        }
    }

    // Temporaries of this target left by a process that no longer runs (or by
    // this very process, which holds none of this target open).
    const std::string prefix = sibling::prefix(target_, sibling::TemporaryMark);
    for (const std::string& left : sibling::stale(prefix))
        ::unlink(left.c_str());
    temporary_ = prefix + std::to_string(::getpid());
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int openError = errno;
        temporary_.clear();
        // Only the folder is closed to us: the file is written in place.
        if (existed_ && (openError == EACCES || openError == EPERM))
            return openInPlace(current);
        noteFailure(openError);
        if (current >= 0)
            ::close(current);
        return false;
    }
    if (existed_ && !takeOverOwnerAndMode(fd, existing)) {
        // A rename would make someone else's file ours: it is written in place.
        ::close(fd);
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return openInPlace(current);
    }
    if (current >= 0)
        ::close(current);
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

bool WholeFile::openInPlace(int fd)
{
    inPlaceFd_ = fd;
    inPlace_ = true;
    stream_ = ::open_memstream(&held_, &heldSize_);
    if (!stream_) {
        noteFailure(errno);
        discard();
        return false;
    }
    return true;
}

bool WholeFile::writeInPlace()
{
    const int fd = inPlaceFd_;
    inPlaceFd_ = -1;
    // Room for the whole first, where the file system can tell: a disk too
    // full for it leaves the earlier contents as they were.
    if (heldSize_ > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(heldSize_)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        noteFailure(errno);
        ::close(fd);
        return false;
    }
    for (std::size_t done = 0; done < heldSize_;) {
        const ssize_t n = ::pwrite(fd, held_ + done, heldSize_ - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            noteFailure(n < 0 ? errno : EIO);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (error_ == 0 && ::ftruncate(fd, static_cast<off_t>(heldSize_)) != 0)
        noteFailure(errno);
    if (error_ == 0 && ::fsync(fd) != 0)
        noteFailure(errno);
    if (::close(fd) != 0)
        noteFailure(errno);
    return error_ == 0;
}

bool WholeFile::close()
{
    if (!stream_)
        return error_ == 0;
    if (std::fflush(stream_) != 0)
        noteFailure(errno);
    if (std::ferror(stream_))
        noteFailure(EIO); // a write that failed earlier without being noted
    // A device or a pipe has nothing to sync; what is held in memory goes
    // to the disk when published.
    if (inPlaceFd_ < 0 && ::fsync(::fileno(stream_)) != 0 && errno != EINVAL && errno != EROFS)
        noteFailure(errno);
    if (std::fclose(stream_) != 0)
        noteFailure(errno);
    stream_ = nullptr;
    return error_ == 0;
}

bool WholeFile::commit()
{
    close();
    if (inPlaceFd_ >= 0) {
        writeInPlace();
        discard();
        return error_ == 0;
    }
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
    sibling::syncFolder(target_);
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
    if (inPlaceFd_ >= 0) {
        ::close(inPlaceFd_);
        inPlaceFd_ = -1;
    }
    std::free(held_);
    held_ = nullptr;
    heldSize_ = 0;
}

} // namespace platform
