#pragma once
// The window's side of the hand-over: the server that takes messages on the
// socket and hands each to the main thread.
//
// Once the window's handler has run, the window answers with the message's
// result and closes the connection. A message the window does not take
// (truncated, stalled, too large, no memory, a peer of another user, more
// connections open than the window serves at once) is answered by closing
// the connection without a result. The handler runs only while the sender
// still waits for the answer: a sender that hung up, or a message the main
// thread has not taken up within the deadline, is dropped unseen, so a sender
// told "not taken" was never taken.
#include "platform/HandOverBlock.h"
#include "platform/HandOverFraming.h"
#include "platform/HandOverSocket.h"
#include "platform/Thread.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

inline constexpr std::size_t MaxHandOverConnections = 64;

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

} // namespace platform
