#pragma once
// Track hand-over from the host tracking program, carried over a local
// socket.
//
// The host hands a track to the window as one message: a device number
// (dwData) and a block of bytes (cbData bytes at lpData). Here the message
// travels on its own connection of an AF_UNIX stream socket named
// "TTrevantForm", the window's class name, in the user's runtime folder:
//
//   bytes 0..3   dwData, 32-bit little-endian
//   bytes 4..7   cbData, 32-bit unsigned little-endian
//   bytes 8..    exactly cbData bytes: the block
//
// Once the window's handler has run, the window answers with the message's
// result as 4 bytes, little-endian, and closes the connection. A message the
// window does not take (truncated, stalled, too large, no memory, a peer of
// another user, more connections open than the window serves at once) is
// answered by closing the connection without a result. The handler runs only
// while the sender still waits for the answer: a sender that hung up, or a
// message the main thread has not taken up within the deadline, is dropped
// unseen, so a sender told "not taken" was never taken.
//
// The framing is a pure function of the bytes (decodeFrame) and the server
// only feeds it what it reads, so the decoding can be exercised on arbitrary
// input without a socket.
#include "platform/HandOverBlock.h"
#include "platform/Thread.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// The message as the window's handler takes it. lpData points at cbData
// bytes that stay valid while the handler runs.
struct CopyData {
    std::uint32_t dwData = 0;
    std::uint32_t cbData = 0;
    const void* lpData = nullptr;
};

inline constexpr std::size_t FrameHeaderSize = 8;
inline constexpr std::size_t FrameResultSize = 4;
inline constexpr const char* HandOverSocketName = "TTrevantForm";
inline constexpr std::size_t MaxHandOverConnections = 64;

// ---- framing (pure) ----

enum class FrameStatus {
    Incomplete, // more bytes are needed: `needed` says how many in all
    TooLarge,   // the header announces more than the limit
    Complete,   // header and block are in; `block` is the cbData bytes
};

struct Frame {
    FrameStatus status = FrameStatus::Incomplete;
    bool headerComplete = false;      // dwData and cbData are valid
    std::uint32_t dwData = 0;
    std::uint32_t cbData = 0;
    std::size_t needed = FrameHeaderSize; // bytes of the whole message, as far as known
    std::span<const unsigned char> block; // Complete only; points into the input
};

// Decodes one message from the start of `bytes`. Bytes after the message are
// not part of it and are ignored.
Frame decodeFrame(std::span<const unsigned char> bytes, std::uint32_t limit = MaxHandOverBlock);
// Header of a message, as the sender writes it before the block.
std::array<unsigned char, FrameHeaderSize> encodeFrameHeader(std::uint32_t dwData, std::uint32_t cbData);
std::array<unsigned char, FrameResultSize> encodeResult(std::uint32_t result);
std::uint32_t decodeResult(std::span<const unsigned char, FrameResultSize> bytes);

// ---- where the window listens ----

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

// ---- the window's side ----

// HandOverRefusal (HandOverBlock.h) says why a block was not taken; the
// builder's texts (builder/Texts.h) put it in words.

// Listens for hand-over messages and serves their senders side by side on a
// thread of its own (one poll over every open connection): reading, each
// connection's deadline and the peer check happen there, so a slow, idle or
// hostile sender never holds up the window or another sender. At most
// MaxHandOverConnections are open at once; a connection beyond them is closed
// at once. Each complete message is handed to the main thread, where
// `receive` runs; its result is the sender's answer. Refusals of the size
// limit or of memory run `refuse` on the main thread instead and change
// nothing else.
class HandOverServer {
public:
    using Receive = std::function<std::uint32_t(const CopyData&)>;
    using Refuse = std::function<void(HandOverRefusal, std::uint32_t dwData, std::uint32_t cbData)>;

    struct Options {
        std::string socketPath; // empty: handOverSocketPath(), in a folder made private
        // Time for one whole message, from accepting the connection to its
        // last byte; again for the main thread to take the message up, and
        // again for writing the answer. Senders wait longer for each step.
        std::chrono::milliseconds deadline{5000};
        std::uint32_t limit = MaxHandOverBlock;
    };

    enum class StartResult {
        Listening,
        AlreadyRunning, // another window listens on this socket
        Failed,         // see error()
    };

    HandOverServer(MainThread& mainThread, Receive receive, Refuse refuse);
    ~HandOverServer();
    HandOverServer(const HandOverServer&) = delete;
    HandOverServer& operator=(const HandOverServer&) = delete;

    StartResult start(); // default Options
    StartResult start(const Options& options);
    // Stops listening, drops the messages that wait for the main thread
    // (their senders get no result) and waits for the server's thread. Safe
    // to call on the main thread while it serves nothing: the server never
    // blocks on the main thread.
    void stop();

    const std::string& socketPath() const { return path_; }
    const std::string& error() const { return error_; }
    // Why start() failed, as far as the window can name it.
    HandOverProblem problem() const { return problem_; }
    // Connections closed because their peer runs as another user.
    unsigned refusedPeers() const { return refusedPeers_.load(); }

private:
    struct Call;
    struct Connection;
    void run();
    // Takes every waiting connection the listening socket holds.
    void acceptAll(std::vector<Connection>& open);
    // Moves a connection on with what its socket and its call allow; false
    // when it is done with and can be closed.
    bool advance(Connection& c, short revents, std::chrono::steady_clock::time_point now);
    bool readMore(Connection& c);
    // Hands a message (or a refusal) to the main thread without waiting.
    void post(Connection& c, std::shared_ptr<Call> call);
    StartResult fail(const std::string& what, HandOverProblem problem = HandOverProblem::Other);

    MainThread& mainThread_;
    Receive receive_;
    Refuse refuse_;
    Options options_;
    std::string path_;
    std::string error_;
    HandOverProblem problem_ = HandOverProblem::None;
    int listenFd_ = -1;
    int lockFd_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::thread thread_;
    std::mutex mutex_; // guards stopping_ and calls_
    bool stopping_ = false;
    std::vector<std::shared_ptr<Call>> calls_; // posted and not yet settled

    std::atomic<unsigned> refusedPeers_{0};
};

// ---- the host's side ----

struct SendResult {
    enum class Status {
        Delivered,   // the window answered; `result` holds its answer
        NoWindow,    // nothing listens on the socket
        NotAccepted, // the window closed the connection without a result
        Failed,      // anything else; see `error`
    } status = Status::Failed;
    std::uint32_t result = 0;
    std::string error;
};

// Sends one message and waits up to `timeout` for each step of the exchange.
SendResult sendHandOver(const std::string& socketPath, std::uint32_t dwData, std::span<const unsigned char> block,
                        std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace platform
