#pragma once
// The hand-over's socket, shared by the window's server and the host's
// client: the folder it lives in, its address, and the one loop that moves a
// whole buffer across it.
//
// The socket is an AF_UNIX stream socket named "TTrevantForm", the window's
// class name, in the user's runtime folder (or a private /tmp fallback).
#include <cstddef>
#include <span>
#include <string>

struct sockaddr_un;

namespace platform {

inline constexpr const char* HandOverSocketName = "TTrevantForm";

// Why hand-over could not start, for the window to put in words.
enum class HandOverProblem {
    None,
    FolderOfAnotherUser, // the socket's folder belongs to somebody else
    FolderNotPrivate,    // others may enter the socket's folder
    FolderNotAFolder,    // a symbolic link or a file where the folder should be
    LockIsLink,          // the lock file is a symbolic link
    LockOfAnotherUser,   // the lock file belongs to somebody else
    Other,               // anything else; see HandOverServer::error()
};

// $XDG_RUNTIME_DIR when it names an absolute path to a real folder (no link)
// owned by us with mode 0700, as the rules of that variable require;
// otherwise /tmp/kordava-<uid>, which the window creates with mode 0700.
std::string handOverFolder();
// True when handOverFolder() is the session's runtime folder, false for the
// /tmp fallback, which both sides check with makePrivateFolder before use.
bool handOverInRuntimeFolder();
// handOverFolder() + "/TTrevantForm".
std::string handOverSocketPath();
// Creates `folder` with mode 0700, or accepts an existing one only when it is
// a real folder (no link) owned by us with mode 0700. Used for the /tmp
// fallback, which anybody could have created first. None when the folder is
// fit for use; otherwise why not, and `error` in a sentence.
HandOverProblem makePrivateFolder(const std::string& folder, std::string& error);

namespace handover_detail {

// `what` and the system's words for errno.
std::string systemError(const std::string& what);
// The socket address of `path`; false when the path is empty or too long.
bool fillAddress(const std::string& path, sockaddr_un& address);

// How moving a buffer across the socket ended.
enum class Transfer {
    Done,    // every byte moved
    Pending, // the socket would block: a non-blocking socket is not ready, a
             // blocking one ran out of its timeout
    Closed,  // the peer closed the connection or reset it
    Failed,  // anything else; errno says what
};

// Sends bytes [done, size) of `bytes`, or receives into them, advancing
// `done` as they move; interrupted calls are retried. Whether a call waits is
// the socket's own setting.
Transfer sendAll(int fd, std::span<const unsigned char> bytes, std::size_t& done);
Transfer receiveAll(int fd, std::span<unsigned char> bytes, std::size_t& done);

} // namespace handover_detail

} // namespace platform
