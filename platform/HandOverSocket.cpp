#include "platform/HandOverSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace handover_detail {

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

bool fillAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

namespace {

// The one loop over partial sends and receives; `step` moves what it can of
// the bytes from `done` on and returns what send or recv returned.
template <class Step>
Transfer moveWhole(std::size_t size, std::size_t& done, Step step)
{
    while (done < size) {
        const ssize_t moved = step();
        if (moved > 0) {
            done += static_cast<std::size_t>(moved);
            continue;
        }
        if (moved == 0)
            return Transfer::Closed; // only a receive ends so: the peer's orderly close
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Transfer::Pending;
        if (errno == EPIPE || errno == ECONNRESET)
            return Transfer::Closed;
        return Transfer::Failed;
    }
    return Transfer::Done;
}

} // namespace

Transfer sendAll(int fd, std::span<const unsigned char> bytes, std::size_t& done)
{
    return moveWhole(bytes.size(), done,
                     [&] { return ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL); });
}

Transfer receiveAll(int fd, std::span<unsigned char> bytes, std::size_t& done)
{
    return moveWhole(bytes.size(), done, [&] { return ::recv(fd, bytes.data() + done, bytes.size() - done, 0); });
}

} // namespace handover_detail

namespace {

using handover_detail::systemError;

// Whether `folder` may hold our socket: a real folder (no link), ours, with
// mode 0700. The one rule for the runtime folder and for the /tmp fallback.
HandOverProblem privateFolderProblem(const std::string& folder, std::string& error)
{
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        error = systemError("cannot inspect " + folder);
        return HandOverProblem::Other;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = folder + " is not a folder";
        return HandOverProblem::FolderNotAFolder;
    }
    if (info.st_uid != ::geteuid()) {
        error = folder + " belongs to another user";
        return HandOverProblem::FolderOfAnotherUser;
    }
    if ((info.st_mode & 0777) != 0700) {
        error = folder + " is not private (mode 0700)";
        return HandOverProblem::FolderNotPrivate;
    }
    return HandOverProblem::None;
}

// The session's runtime folder, when the environment names an absolute one
// that is fit to hold the socket; anything else is not trusted with it.
std::optional<std::string> runtimeFolder()
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || dir[0] != '/')
        return std::nullopt;
    std::string folder = dir;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string error;
    if (privateFolderProblem(folder, error) != HandOverProblem::None)
        return std::nullopt;
    return folder;
}

} // namespace

std::string handOverFolder()
{
    if (auto folder = runtimeFolder())
        return *folder;
    return "/tmp/kordava-" + std::to_string(::geteuid());
}

bool handOverInRuntimeFolder()
{
    return runtimeFolder().has_value();
}

std::string handOverSocketPath()
{
    return handOverFolder() + "/" + HandOverSocketName;
}

HandOverProblem makePrivateFolder(const std::string& folder, std::string& error)
{
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The umask can only take bits away; make the mode exactly 0700.
        ::chmod(folder.c_str(), 0700);
    } else if (errno != EEXIST) {
        error = systemError("cannot create " + folder);
        return HandOverProblem::Other;
    }
    // The folder may have been there before us, made by anybody: take it only
    // when it is ours and closed to everybody else.
    return privateFolderProblem(folder, error);
}

} // namespace platform
