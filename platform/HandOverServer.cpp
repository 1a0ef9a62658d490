#include "platform/HandOverServer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <new>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

using handover_detail::fillAddress;
using handover_detail::systemError;
using handover_detail::Transfer;

namespace {

// True when something accepts connections on the socket at `path`. A full
// backlog counts as alive too: somebody listens, only busily.
bool somebodyListens(const std::string& path)
{
    sockaddr_un address;
    if (!fillAddress(path, address))
        return false;
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const int rc = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const bool alive = rc == 0 || errno == EAGAIN;
    ::close(probe);
    return alive;
}

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
}

} // namespace

// A message (or a refusal) handed to the main thread. The server's thread
// never waits for it: it polls on and looks at the call when the main thread
// wakes it. A call withdrawn before it has begun never runs; once begun, it
// runs to its end, and the server's thread does not end before it has.
struct HandOverServer::Call {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    bool running = false;
    bool done = false;
    // The message; a refusal carries only its header's values.
    std::optional<HandOverRefusal> refusal;
    std::uint32_t dwData = 0, cbData = 0;
    std::unique_ptr<unsigned char[]> message;
    std::uint32_t result = 0;
    int sender = -1; // the connection, open at least while the call is unsettled
};

// One sender's connection and how far its exchange has come.
struct HandOverServer::Connection {
    enum class Stage { Reading, Waiting, Answering };
    int fd = -1;
    Stage stage = Stage::Reading;
    std::chrono::steady_clock::time_point deadline;
    std::array<unsigned char, FrameHeaderSize> header{};
    std::unique_ptr<unsigned char[]> message; // header and block, once the header is in
    std::size_t needed = FrameHeaderSize;
    std::size_t got = 0;
    std::shared_ptr<Call> call;
    std::array<unsigned char, FrameResultSize> answer{};
    std::size_t answered = 0;
};

HandOverServer::HandOverServer(MainThread& mainThread, Receive receive, Refuse refuse)
    : mainThread_(mainThread), receive_(std::move(receive)), refuse_(std::move(refuse))
{
}

HandOverServer::~HandOverServer()
{
    stop();
}

HandOverServer::StartResult HandOverServer::fail(const std::string& what, HandOverProblem problem)
{
    error_ = what;
    problem_ = problem;
    stop();
    return StartResult::Failed;
}

HandOverServer::StartResult HandOverServer::start()
{
    return start(Options{});
}

HandOverServer::StartResult HandOverServer::start(const Options& options)
{
    stop();
    options_ = options;
    error_.clear();
    problem_ = HandOverProblem::None;
    if (options_.socketPath.empty()) {
        // The session's runtime folder is taken only when it is private; the
        // /tmp fallback is made (or checked) here.
        const std::string folder = handOverFolder();
        if (!handOverInRuntimeFolder()) {
            const HandOverProblem problem = makePrivateFolder(folder, error_);
            if (problem != HandOverProblem::None)
                return fail(error_, problem);
        }
        path_ = folder + "/" + HandOverSocketName;
    } else {
        path_ = options_.socketPath;
    }
    sockaddr_un address;
    if (!fillAddress(path_, address))
        return fail("socket path too long: " + path_);

    // Whoever holds the lock beside the socket is the live window; the lock
    // goes with its process, however that ends, so a socket file found
    // without a lock holder is stale. Something that answers on it anyway
    // (a window that lost its lock file) is left alone. A link in the lock's
    // place is never followed: it could make us create a file elsewhere.
    const std::string lockPath = path_ + ".lock";
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        const int openError = errno;
        const std::string what = systemError("cannot open " + lockPath);
        if (openError == ELOOP)
            return fail(what, HandOverProblem::LockIsLink);
        if (openError == EACCES || openError == EPERM)
            return fail(what, HandOverProblem::LockOfAnotherUser);
        return fail(what);
    }
    struct stat lockInfo {};
    if (::fstat(lockFd_, &lockInfo) != 0)
        return fail(systemError("cannot inspect " + lockPath));
    if (lockInfo.st_uid != ::geteuid())
        return fail(lockPath + " belongs to another user", HandOverProblem::LockOfAnotherUser);
    if (!S_ISREG(lockInfo.st_mode))
        return fail(lockPath + " is not a file");
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        const std::string what = systemError("cannot lock " + lockPath);
        stop();
        if (held)
            return StartResult::AlreadyRunning;
        return fail(what);
    }
    if (somebodyListens(path_)) {
        stop();
        return StartResult::AlreadyRunning;
    }
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
        return fail(systemError("cannot remove the stale socket " + path_));

    // Non-blocking, so that the server takes every waiting connection at once.
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return fail(systemError("socket"));
    if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail(systemError("cannot bind " + path_));
    // Nobody can connect before listen(), so the socket is closed to other
    // users before it opens. The peer check below holds even where the file
    // mode is not enforced.
    if (::chmod(path_.c_str(), 0600) != 0)
        return fail(systemError("cannot protect " + path_));
    if (::listen(listenFd_, static_cast<int>(MaxHandOverConnections)) != 0)
        return fail(systemError("cannot listen on " + path_));
    // The main thread writes here when a call ends, and must never block.
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(systemError("pipe"));
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        calls_.clear();
    }
    thread_ = std::thread([this] { run(); });
    return StartResult::Listening;
}

void HandOverServer::stop()
{
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (const auto& call : calls_) {
                std::lock_guard callLock(call->mutex);
                call->cancelled = true;
                call->changed.notify_all();
            }
        }
        const char byte = 'x';
        [[maybe_unused]] const auto written = ::write(wakeWrite_, &byte, 1);
        thread_.join();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        ::unlink(path_.c_str());
    }
    for (int* fd : {&wakeRead_, &wakeWrite_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    // Last: the lock is what tells the next window that nobody listens here.
    // The lock file itself stays; removing it would let two windows lock two
    // different files.
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

namespace {

bool senderHungUp(int fd)
{
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace

void HandOverServer::run()
{
    std::vector<Connection> open;
    std::vector<pollfd> fds;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
        }
        // The nearest deadline bounds the wait.
        int wait = -1;
        for (const Connection& c : open) {
            const int left = remainingMs(c.deadline);
            wait = wait < 0 ? left : std::min(wait, left);
        }
        fds.clear();
        fds.push_back({wakeRead_, POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        for (const Connection& c : open) {
            // A waiting sender is watched only for hanging up.
            const short events = c.stage == Connection::Stage::Reading     ? POLLIN
                                 : c.stage == Connection::Stage::Answering ? POLLOUT
                                                                           : 0;
            fds.push_back({c.fd, events, 0});
        }
        if (::poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR)
            break;
        if (fds[0].revents != 0) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        if (fds[1].revents & (POLLERR | POLLNVAL))
            break;

        const auto now = std::chrono::steady_clock::now();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (advance(open[i], fds[i + 2].revents, now)) {
                if (kept != i)
                    open[kept] = std::move(open[i]);
                ++kept;
            } else {
                ::close(open[i].fd);
            }
        }
        open.resize(kept);
        if (fds[1].revents & POLLIN)
            acceptAll(open);
    }

    // Ending: every call is withdrawn, but one that has begun on the main
    // thread still uses its message and its connection until it ends.
    for (Connection& c : open) {
        if (c.call) {
            std::unique_lock lock(c.call->mutex);
            c.call->cancelled = true;
            c.call->changed.wait(lock, [&] { return !c.call->running; });
        }
        ::close(c.fd);
    }
}

void HandOverServer::acceptAll(std::vector<Connection>& open)
{
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors, say: wait a little instead of spinning.
                pollfd wait{wakeRead_, POLLIN, 0};
                ::poll(&wait, 1, 100);
            }
            return;
        }
        if (open.size() >= MaxHandOverConnections) {
            ::close(fd);
            continue;
        }
        // Checked on the connection itself: the file mode keeps others out
        // only where the system enforces it.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
            ++refusedPeers_;
            ::close(fd);
            continue;
        }
        Connection c;
        c.fd = fd;
        c.deadline = std::chrono::steady_clock::now() + options_.deadline;
        open.push_back(std::move(c));
    }
}

bool HandOverServer::advance(Connection& c, short revents, std::chrono::steady_clock::time_point now)
{
    switch (c.stage) {
    case Connection::Stage::Reading: {
        if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !readMore(c))
            return false; // closed or broken early: nothing changes
        if (c.stage == Connection::Stage::Reading)
            return now < c.deadline;
        return true;
    }
    case Connection::Stage::Waiting: {
        bool settled = false;
        {
            std::lock_guard lock(c.call->mutex);
            // A refusal is shown whether or not its sender still listens.
            const bool hungUp = !c.call->refusal && (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
            if (!c.call->done && !c.call->running && (now >= c.deadline || hungUp))
                c.call->cancelled = true; // the sender no longer waits, or waited long enough
            settled = c.call->done || (c.call->cancelled && !c.call->running);
        }
        if (!settled)
            return true;
        std::shared_ptr<Call> call = std::move(c.call);
        {
            std::lock_guard lock(mutex_);
            std::erase(calls_, call);
        }
        if (!call->done || call->refusal)
            return false; // no answer for a withdrawn message or a refusal
        c.answer = encodeResult(call->result);
        c.stage = Connection::Stage::Answering;
        c.deadline = now + options_.deadline;
        revents = POLLOUT; // try at once: the answer nearly always fits
        [[fallthrough]];
    }
    case Connection::Stage::Answering: {
        // The connection is non-blocking: the answer goes out as far as the
        // socket takes it, and the rest on a later turn.
        if ((revents & (POLLOUT | POLLHUP | POLLERR)) != 0 &&
            handover_detail::sendAll(c.fd, c.answer, c.answered) != Transfer::Pending)
            return false; // answered in full, or the sender has gone
        return now < c.deadline;
    }
    }
    return false;
}

bool HandOverServer::readMore(Connection& c)
{
    unsigned char* into = c.message ? c.message.get() : c.header.data();
    // Non-blocking: whatever has come so far, up to the part awaited.
    const Transfer read = handover_detail::receiveAll(c.fd, {into, c.needed}, c.got);
    if (read == Transfer::Pending)
        return true;
    if (read != Transfer::Done)
        return false; // the sender closed the connection early, or it broke

    if (!c.message) {
        const Frame head = decodeFrame(c.header, options_.limit);
        auto call = std::make_shared<Call>();
        call->dwData = head.dwData;
        call->cbData = head.cbData;
        if (head.status == FrameStatus::TooLarge) {
            call->refusal = HandOverRefusal::TooLarge;
            post(c, std::move(call));
            return true;
        }
        // Not zero-filled: every byte is read from the sender before it is
        // used, and pages the sender never fills cost nothing.
        c.message.reset(new (std::nothrow) unsigned char[head.needed]);
        if (!c.message) {
            call->refusal = HandOverRefusal::NoMemory;
            post(c, std::move(call));
            return true;
        }
        std::memcpy(c.message.get(), c.header.data(), c.header.size());
        c.needed = head.needed;
        if (c.got < c.needed)
            return true;
    }
    auto call = std::make_shared<Call>();
    const Frame frame = decodeFrame({c.message.get(), c.needed}, options_.limit);
    call->dwData = frame.dwData;
    call->cbData = frame.cbData;
    call->message = std::move(c.message);
    post(c, std::move(call));
    return true;
}

void HandOverServer::post(Connection& c, std::shared_ptr<Call> call)
{
    call->sender = c.fd;
    c.call = call;
    c.stage = Connection::Stage::Waiting;
    c.deadline = std::chrono::steady_clock::now() + options_.deadline;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            call->cancelled = true;
        calls_.push_back(call);
    }
    // Posted rather than invoked and waited for: the server goes on serving
    // the other connections meanwhile, and a window that stops us from its
    // own thread while a message waits for that thread never waits forever.
    mainThread_.post([this, call] {
        {
            std::lock_guard lock(call->mutex);
            // The sender's wait is checked as the message is taken up: a
            // message whose sender has gone is never applied.
            if (call->cancelled || (!call->refusal && senderHungUp(call->sender))) {
                call->cancelled = true;
                return;
            }
            call->running = true;
        }
        try {
            if (call->refusal) {
                refuse_(*call->refusal, call->dwData, call->cbData);
            } else {
                const CopyData data{call->dwData, call->cbData, call->message.get() + FrameHeaderSize};
                call->result = receive_(data);
            }
        } catch (...) {
            // The handler's failure is its own; the sender just gets no result.
        }
        std::lock_guard lock(call->mutex);
        call->running = false;
        call->done = true;
        call->changed.notify_all();
        // Under the call's lock: the server's thread, and so the pipe, stays
        // until a begun call has ended.
        const char byte = 'c';
        [[maybe_unused]] const auto written = ::write(wakeWrite_, &byte, 1);
    });
}

} // namespace platform
