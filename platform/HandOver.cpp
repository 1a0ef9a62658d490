#include "platform/HandOver.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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

namespace {

std::uint32_t readLe32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void writeLe32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// The session's runtime folder, when the environment names an absolute one.
std::optional<std::string> runtimeFolder()
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || dir[0] != '/')
        return std::nullopt;
    std::string folder = dir;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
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

// ---- framing ----

Frame decodeFrame(std::span<const unsigned char> bytes, std::uint32_t limit)
{
    Frame frame;
    if (bytes.size() < FrameHeaderSize)
        return frame;
    frame.headerComplete = true;
    frame.dwData = readLe32(bytes.data());
    frame.cbData = readLe32(bytes.data() + 4);
    if (frame.cbData > limit) {
        frame.status = FrameStatus::TooLarge;
        return frame;
    }
    frame.needed = FrameHeaderSize + static_cast<std::size_t>(frame.cbData);
    if (bytes.size() < frame.needed)
        return frame;
    frame.status = FrameStatus::Complete;
    frame.block = bytes.subspan(FrameHeaderSize, frame.cbData);
    return frame;
}

std::array<unsigned char, FrameHeaderSize> encodeFrameHeader(std::uint32_t dwData, std::uint32_t cbData)
{
    std::array<unsigned char, FrameHeaderSize> header{};
    writeLe32(header.data(), dwData);
    writeLe32(header.data() + 4, cbData);
    return header;
}

std::array<unsigned char, FrameResultSize> encodeResult(std::uint32_t result)
{
    std::array<unsigned char, FrameResultSize> bytes{};
    writeLe32(bytes.data(), result);
    return bytes;
}

std::uint32_t decodeResult(std::span<const unsigned char, FrameResultSize> bytes)
{
    return readLe32(bytes.data());
}

// ---- where the window listens ----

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

bool makePrivateFolder(const std::string& folder, std::string& error)
{
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The umask can only take bits away; make the mode exactly 0700.
        ::chmod(folder.c_str(), 0700);
    } else if (errno != EEXIST) {
        error = systemError("cannot create " + folder);
        return false;
    }
    // The folder may have been there before us, made by anybody: take it only
    // when it is ours and closed to everybody else.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        error = systemError("cannot inspect " + folder);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = folder + " is not a folder";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        error = folder + " belongs to another user";
        return false;
    }
    if ((info.st_mode & 077) != 0) {
        error = folder + " is open to other users";
        return false;
    }
    return true;
}

// ---- texts ----

std::string handOverInputLine(std::int32_t receivedCount, std::int32_t deviceNumber)
{
    char text[160];
    std::snprintf(text, sizeof text, "Данные получены из программы Кордава. Принято %d точек. Прибор № %d.",
                  static_cast<int>(receivedCount), static_cast<int>(deviceNumber));
    return text;
}

std::string handOverRefusalText(HandOverRefusal reason, std::uint32_t cbData)
{
    char text[160];
    if (reason == HandOverRefusal::TooLarge)
        std::snprintf(text, sizeof text, "Трек не принят: %u байт, больше предела %u байт", static_cast<unsigned>(cbData),
                      static_cast<unsigned>(MaxHandOverBlock));
    else
        std::snprintf(text, sizeof text, "Трек не принят: не хватает памяти на %u байт", static_cast<unsigned>(cbData));
    return text;
}

// ---- server ----

// A call handed to the main thread. The server's thread waits for it to end,
// or for stop() to cancel it before it has begun; once begun, it runs to its
// end, so whatever it refers to on the server's thread stays alive meanwhile.
struct HandOverServer::Call {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    bool running = false;
    bool done = false;
    std::function<void()> fn;
};

HandOverServer::HandOverServer(MainThread& mainThread, Receive receive, Refuse refuse)
    : mainThread_(mainThread), receive_(std::move(receive)), refuse_(std::move(refuse))
{
}

HandOverServer::~HandOverServer()
{
    stop();
}

HandOverServer::StartResult HandOverServer::fail(const std::string& what)
{
    error_ = what;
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
    if (options_.socketPath.empty()) {
        // The session's runtime folder is private by its own rules; the /tmp
        // fallback is made (or checked) here.
        const std::string folder = handOverFolder();
        if (!runtimeFolder() && !makePrivateFolder(folder, error_))
            return fail(error_);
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
    // (a window that lost its lock file) is left alone.
    lockFd_ = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0)
        return fail(systemError("cannot open " + path_ + ".lock"));
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        const std::string what = systemError("cannot lock " + path_ + ".lock");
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

    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return fail(systemError("socket"));
    if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail(systemError("cannot bind " + path_));
    // Nobody can connect before listen(), so the socket is closed to other
    // users before it opens. The peer check below holds even where the file
    // mode is not enforced.
    if (::chmod(path_.c_str(), 0600) != 0)
        return fail(systemError("cannot protect " + path_));
    if (::listen(listenFd_, 16) != 0)
        return fail(systemError("cannot listen on " + path_));
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0)
        return fail(systemError("pipe"));
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        current_.reset();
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
            if (current_) {
                std::lock_guard callLock(current_->mutex);
                current_->cancelled = true;
                current_->changed.notify_all();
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

void HandOverServer::run()
{
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & (POLLERR | POLLNVAL))
            return;
        const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            // Out of descriptors, say: wait a little instead of spinning.
            if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
                pollfd wait{wakeRead_, POLLIN, 0};
                ::poll(&wait, 1, 100);
            }
            continue;
        }
        serve(connection);
        ::close(connection);
    }
}

void HandOverServer::serve(int connection)
{
    // Checked on the connection itself: the file mode keeps others out only
    // where the system enforces it.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        ++refusedPeers_;
        return;
    }

    const auto deadline = std::chrono::steady_clock::now() + options_.deadline;
    std::array<unsigned char, FrameHeaderSize> header{};
    if (!readFully(connection, header.data(), header.size(), deadline))
        return;
    const Frame head = decodeFrame(header, options_.limit);
    if (head.status == FrameStatus::TooLarge) {
        callOnMainThread([this, head] { refuse_(HandOverRefusal::TooLarge, head.dwData, head.cbData); });
        return;
    }
    // Not zero-filled: every byte is read from the sender before it is used.
    std::unique_ptr<unsigned char[]> message(new (std::nothrow) unsigned char[head.needed]);
    if (!message) {
        callOnMainThread([this, head] { refuse_(HandOverRefusal::NoMemory, head.dwData, head.cbData); });
        return;
    }
    std::memcpy(message.get(), header.data(), header.size());
    if (!readFully(connection, message.get() + FrameHeaderSize, head.cbData, deadline))
        return;

    const Frame frame = decodeFrame({message.get(), head.needed}, options_.limit);
    const CopyData data{frame.dwData, frame.cbData, frame.block.data()};
    std::uint32_t result = 0;
    if (!callOnMainThread([this, &data, &result] { result = receive_(data); }))
        return;
    const auto answer = encodeResult(result);
    writeFully(connection, answer.data(), answer.size(), std::chrono::steady_clock::now() + options_.deadline);
}

bool HandOverServer::callOnMainThread(std::function<void()> fn)
{
    auto call = std::make_shared<Call>();
    call->fn = std::move(fn);
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return false;
        current_ = call;
    }
    // Posted rather than invoked and waited for: a blocking call could not be
    // withdrawn, and a window that stops us from its own thread while a
    // message waits for that thread would wait forever.
    mainThread_.post([call] {
        {
            std::lock_guard lock(call->mutex);
            if (call->cancelled)
                return;
            call->running = true;
        }
        try {
            call->fn();
        } catch (...) {
            // The handler's failure is its own; the sender just gets no result.
        }
        std::lock_guard lock(call->mutex);
        call->running = false;
        call->done = true;
        call->changed.notify_all();
    });
    bool done = false;
    {
        std::unique_lock lock(call->mutex);
        call->changed.wait(lock, [&] { return call->done || (call->cancelled && !call->running); });
        done = call->done;
    }
    std::lock_guard lock(mutex_);
    current_.reset();
    return done;
}

bool HandOverServer::readFully(int connection, unsigned char* data, std::size_t size,
                               std::chrono::steady_clock::time_point deadline)
{
    while (size > 0) {
        const int wait = remainingMs(deadline);
        if (wait == 0)
            return false;
        pollfd fds[2] = {{connection, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || fds[1].revents != 0)
            return false;
        const ssize_t got = ::recv(connection, data, size, MSG_DONTWAIT);
        if (got > 0) {
            data += got;
            size -= static_cast<std::size_t>(got);
        } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return false; // the sender closed or broke the connection early
        }
    }
    return true;
}

bool HandOverServer::writeFully(int connection, const unsigned char* data, std::size_t size,
                                std::chrono::steady_clock::time_point deadline)
{
    while (size > 0) {
        const int wait = remainingMs(deadline);
        if (wait == 0)
            return false;
        pollfd fds[2] = {{connection, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || fds[1].revents != 0)
            return false;
        const ssize_t sent = ::send(connection, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
        } else if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return false;
        }
    }
    return true;
}

// ---- sender ----

namespace {

enum class Io { Ok, Closed, Failed };

Io sendAll(int fd, const unsigned char* data, std::size_t size, std::string& error)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EPIPE || errno == ECONNRESET))
            return Io::Closed;
        error = sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? "timed out sending the message"
                                                                      : systemError("send");
        return Io::Failed;
    }
    return Io::Ok;
}

Io receiveAll(int fd, unsigned char* data, std::size_t size, std::string& error)
{
    while (size > 0) {
        const ssize_t got = ::recv(fd, data, size, 0);
        if (got > 0) {
            data += got;
            size -= static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0)
            return Io::Closed;
        if (errno == EINTR)
            continue;
        if (errno == ECONNRESET)
            return Io::Closed;
        error = errno == EAGAIN || errno == EWOULDBLOCK ? "timed out waiting for the result" : systemError("recv");
        return Io::Failed;
    }
    return Io::Ok;
}

} // namespace

SendResult sendHandOver(const std::string& socketPath, std::uint32_t dwData, std::span<const unsigned char> block,
                        std::chrono::milliseconds timeout)
{
    SendResult r;
    if (block.size() > UINT32_MAX) {
        r.error = "the block is larger than one message can carry (4 GiB - 1 bytes)";
        return r;
    }
    sockaddr_un address;
    if (!fillAddress(socketPath, address)) {
        r.error = "socket path too long: " + socketPath;
        return r;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        r.error = systemError("socket");
        return r;
    }
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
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
    Io io = sendAll(fd, header.data(), header.size(), r.error);
    if (io == Io::Ok)
        io = sendAll(fd, block.data(), block.size(), r.error);
    if (io == Io::Ok)
        io = receiveAll(fd, answer.data(), answer.size(), r.error);
    ::close(fd);

    if (io == Io::Ok) {
        r.status = SendResult::Status::Delivered;
        r.result = decodeResult(answer);
    } else if (io == Io::Closed) {
        r.status = SendResult::Status::NotAccepted;
        r.error = "the window closed the connection without a result";
    }
    return r;
}

} // namespace platform
