/*
 * Sends one framed message over a Unix stream socket and reads back a result of fixed size.
 * handOverToWindow settles the folder and hands on to sendHandOver, which connects, sends header
 * and block, and waits for the answer. The status stays Failed unless a step sets another, and
 * error then tells the cause.
 */
#include "platform/HandOverClient.h"

#include "platform/HandOverFraming.h"
#include "platform/HandOverSocket.h"

#include <array>
#include <cerrno>
#include <cstdint>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

using handover_detail::systemError;
using handover_detail::Transfer;

SendResult sendHandOver(const std::string& socketPath, std::uint32_t dwData, std::span<const unsigned char> block,
                        std::chrono::milliseconds timeout)
{
    SendResult r;
    // The header carries the size in 32 bits; this check keeps the cast below from cutting it.
    if (block.size() > UINT32_MAX) {
        r.error = "the block is larger than one message can carry (4 GiB - 1 bytes)";
        return r;
    }
    sockaddr_un address;
    if (!handover_detail::fillAddress(socketPath, address)) {
        r.error = "socket path too long: " + socketPath;
        return r;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        r.error = systemError("socket");
        return r;
    }
    // A blocking socket whose every send and receive gives up after `timeout`.
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    // 1500 ms becomes 1 s and 500000 µs. Zero in both fields means no time limit to the system.
    tv.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // ENOENT: no socket file stands there. ECONNREFUSED: the file is there, but nobody listens
        // on it.
        if (errno == ENOENT || errno == ECONNREFUSED) {
            r.status = SendResult::Status::NoWindow;
            r.error = "no window listens on " + socketPath;
        } else {
            r.error = systemError("cannot connect to " + socketPath);
        }
        ::close(fd);
        return r;
    }

    const auto header = encodeFrameHeader(dwData, static_cast<std::uint32_t>(block.size()));
    std::array<unsigned char, FrameResultSize> answer{};
    std::size_t headerSent = 0, blockSent = 0, answerGot = 0;
    Transfer io = handover_detail::sendAll(fd, header, headerSent);
    if (io == Transfer::Done)
        io = handover_detail::sendAll(fd, block, blockSent);
    // Noted before io is overwritten, so that the error texts name the step that failed.
    const bool receiving = io == Transfer::Done;
    if (receiving)
        io = handover_detail::receiveAll(fd, answer, answerGot);
    // Pending here means that the socket's timeout ran out. The texts are made before close, which
    // may change errno.
    if (io == Transfer::Pending)
        r.error = receiving ? "timed out waiting for the result" : "timed out sending the message";
    else if (io == Transfer::Failed)
        r.error = systemError(receiving ? "recv" : "send");
    ::close(fd);

    if (io == Transfer::Done) {
        r.status = SendResult::Status::Delivered;
        r.result = decodeResult(answer);
    } else if (io == Transfer::Closed) {
        // Closed counts as not accepted whether it came while sending or while receiving.
        r.status = SendResult::Status::NotAccepted;
        r.error = "the window closed the connection without a result";
    }
    return r;
}

SendResult handOverToWindow(std::uint32_t dwData, std::span<const unsigned char> block,
                            std::chrono::milliseconds timeout)
{
    // In the /tmp fallback anybody could have made the folder first and wait
    // there for our tracks: send only into a folder that is ours alone.
    std::string error;
    // The folder is made or checked only outside the runtime folder. On a problem nothing is sent,
    // and the status stays Failed rather than NoWindow.
    if (!handOverInRuntimeFolder() && makePrivateFolder(handOverFolder(), error) != HandOverProblem::None) {
        SendResult r;
        r.error = error;
        return r;
    }
    return sendHandOver(handOverSocketPath(), dwData, block, timeout);
}

const char* handOverRouteText()
{
    return "The window listens on TTrevantForm in $XDG_RUNTIME_DIR (else in\n"
           "/tmp/kordava-UID).";
}

} // namespace platform
