// Track hand-over over the local socket: the framing, the server's refusals
// (truncated, stalled, too large, no memory, another user), the stale and
// the live socket, and stopping while a message waits for the main thread.
#include "platform/HandOver.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using platform::FrameStatus;
using platform::HandOverRefusal;
using platform::HandOverServer;
using platform::SendResult;

namespace {

// Runs posted calls at once, on the server's thread.
class DirectMainThread : public platform::MainThread {
public:
    void invokeAndWait(const std::function<void()>& fn) override { fn(); }
    void post(std::function<void()> fn) override { fn(); }
};

// Keeps posted calls until the test runs them, if ever.
class HeldMainThread : public platform::MainThread {
public:
    void invokeAndWait(const std::function<void()>& fn) override { fn(); }
    void post(std::function<void()> fn) override
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(fn));
        posted_.notify_all();
    }
    bool waitForCall()
    {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, 10s, [&] { return !calls_.empty(); });
    }
    void runAll()
    {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(mutex_);
            calls.swap(calls_);
        }
        for (auto& fn : calls)
            fn();
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<std::function<void()>> calls_;
};

using Folder = testing_support::TempDir;

struct Received {
    std::uint32_t dwData = 0;
    std::vector<unsigned char> block;
};

struct Refused {
    HandOverRefusal reason;
    std::uint32_t dwData, cbData;
};

// A server whose handlers record what reached the main thread. The handlers
// run on the server's thread (DirectMainThread) while the test reads on its
// own; the answer on the socket orders the two, but only the mutex says so
// in a way that tools can see, so every read takes a copy under it.
struct Recorder {
    explicit Recorder(platform::MainThread& main, std::uint32_t answer = 0)
        : server(
              main,
              [this, answer](const platform::CopyData& m) {
                  const auto* p = static_cast<const unsigned char*>(m.lpData);
                  std::lock_guard lock(mutex_);
                  received_.push_back({m.dwData, std::vector<unsigned char>(p, p + m.cbData)});
                  return answer;
              },
              [this](HandOverRefusal reason, std::uint32_t dw, std::uint32_t cb) {
                  std::lock_guard lock(mutex_);
                  refused_.push_back({reason, dw, cb});
              })
    {
    }
    std::vector<Received> received()
    {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::vector<Refused> refused()
    {
        std::lock_guard lock(mutex_);
        return refused_;
    }

private:
    std::mutex mutex_;
    std::vector<Received> received_;
    std::vector<Refused> refused_;

public:
    HandOverServer server; // last: stopped before the records go
};

HandOverServer::Options optionsAt(const std::string& path, std::chrono::milliseconds deadline = 5000ms,
                                  std::uint32_t limit = platform::MaxHandOverBlock)
{
    HandOverServer::Options o;
    o.socketPath = path;
    o.deadline = deadline;
    o.limit = limit;
    return o;
}

// A stream socket bound to `path`, or -1.
int boundSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::vector<unsigned char> bytesOf(std::size_t n, unsigned char seed = 1)
{
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(seed + i * 7);
    return v;
}

std::vector<unsigned char> message(std::uint32_t dwData, std::uint32_t cbData, std::size_t blockBytesSent)
{
    const auto header = platform::encodeFrameHeader(dwData, cbData);
    std::vector<unsigned char> m(header.begin(), header.end());
    const auto block = bytesOf(blockBytesSent);
    m.insert(m.end(), block.begin(), block.end());
    return m;
}

// A sender that writes raw bytes and may keep the connection open.
class RawSender {
public:
    explicit RawSender(const std::string& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        timeval tv{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawSender() { close(); }
    // After result() came back empty: true when the window closed the
    // connection, false when the wait for it ran out.
    bool closedByWindow() const { return closed_; }
    bool connected() const { return connected_; }
    void send(const std::vector<unsigned char>& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void endSending() { ::shutdown(fd_, SHUT_WR); }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // The window's answer, or nothing when it closed the connection without one.
    std::optional<std::uint32_t> result()
    {
        std::array<unsigned char, 4> r{};
        std::size_t got = 0;
        while (got < r.size()) {
            const ssize_t n = ::recv(fd_, r.data() + got, r.size() - got, 0);
            closed_ = n == 0 || (n < 0 && errno == ECONNRESET);
            if (n <= 0)
                return std::nullopt;
            got += static_cast<std::size_t>(n);
        }
        return platform::decodeResult(r);
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
};

} // namespace

TEST(HandOverFrame, DecodesHeaderBlockAndLimit)
{
    const std::uint32_t limit = platform::MaxHandOverBlock;
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        FrameStatus status;
        bool headerComplete;
        std::uint32_t dwData, cbData;
        std::size_t needed, blockSize;
    } cases[] = {
        {"nothing", {}, FrameStatus::Incomplete, false, 0, 0, 8, 0},
        {"part of the header", {17, 0, 0}, FrameStatus::Incomplete, false, 0, 0, 8, 0},
        {"empty block", message(17, 0, 0), FrameStatus::Complete, true, 17, 0, 8, 0},
        {"part of the block", message(17, 1000, 999), FrameStatus::Incomplete, true, 17, 1000, 1008, 0},
        {"whole block", message(17, 1000, 1000), FrameStatus::Complete, true, 17, 1000, 1008, 1000},
        {"bytes after the message", message(17, 20, 30), FrameStatus::Complete, true, 17, 20, 28, 20},
        {"device 2^32-1, little-endian", message(0xFFFFFFFEu, 3, 3), FrameStatus::Complete, true, 0xFFFFFFFEu, 3, 11,
         3},
        {"block at the limit", message(1, limit, 0), FrameStatus::Incomplete, true, 1, limit, 8 + std::size_t{limit},
         0},
        {"block above the limit", message(1, limit + 1, 0), FrameStatus::TooLarge, true, 1, limit + 1, 8, 0},
        {"largest announced size", message(1, 0xFFFFFFFFu, 0), FrameStatus::TooLarge, true, 1, 0xFFFFFFFFu, 8, 0},
    };
    for (const auto& c : cases) {
        const platform::Frame f = platform::decodeFrame(c.bytes, limit);
        EXPECT_EQ(f.status, c.status) << c.name;
        EXPECT_EQ(f.headerComplete, c.headerComplete) << c.name;
        EXPECT_EQ(f.dwData, c.dwData) << c.name;
        EXPECT_EQ(f.cbData, c.cbData) << c.name;
        EXPECT_EQ(f.needed, c.needed) << c.name;
        EXPECT_EQ(f.block.size(), c.blockSize) << c.name;
        if (f.status == FrameStatus::Complete) {
            EXPECT_TRUE(std::equal(f.block.begin(), f.block.end(), c.bytes.begin() + 8)) << c.name;
        }
    }
    // The limit is at least 256 MiB, and byte order is fixed whatever the host's.
    EXPECT_GE(platform::MaxHandOverBlock, 256u * 1024 * 1024);
    EXPECT_EQ(platform::encodeFrameHeader(0x04030201u, 0x08070605u),
              (std::array<unsigned char, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(platform::encodeResult(0x04030201u), (std::array<unsigned char, 4>{1, 2, 3, 4}));
}

TEST(HandOverServer, DeliversEachMessageAndAnswersWithTheHandlersResult)
{
    Folder dir;
    DirectMainThread main;
    Recorder rec(main, 0x0A0B0C0Du);
    ASSERT_EQ(rec.server.start(optionsAt(dir.path("TTrevantForm"))), HandOverServer::StartResult::Listening)
        << rec.server.error();

    const auto block = bytesOf(1019);
    for (std::uint32_t device : {17u, 0x80000000u}) {
        const SendResult r = platform::sendHandOver(dir.path("TTrevantForm"), device, block);
        ASSERT_EQ(r.status, SendResult::Status::Delivered) << r.error;
        EXPECT_EQ(r.result, 0x0A0B0C0Du);
    }
    const SendResult empty = platform::sendHandOver(dir.path("TTrevantForm"), 5, {});
    EXPECT_EQ(empty.status, SendResult::Status::Delivered);

    ASSERT_EQ(rec.received().size(), 3u);
    EXPECT_EQ(rec.received()[0].dwData, 17u);
    EXPECT_EQ(rec.received()[0].block, block); // the whole block, trailing bytes included
    EXPECT_EQ(rec.received()[1].dwData, 0x80000000u);
    EXPECT_TRUE(rec.received()[2].block.empty());
    EXPECT_TRUE(rec.refused().empty());

    // Only the owner may reach the socket file.
    struct stat info {};
    ASSERT_EQ(::stat(dir.path("TTrevantForm").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(HandOverServer, TruncatedOrStalledMessageChangesNothingAndHoldsUpNobodyForLong)
{
    Folder dir;
    DirectMainThread main;
    Recorder rec(main);
    const std::string path = dir.path("TTrevantForm");
    ASSERT_EQ(rec.server.start(optionsAt(path, 300ms)), HandOverServer::StartResult::Listening);

    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
    } truncated[] = {
        {"part of the header", {17, 0, 0}},
        {"part of the block", message(17, 100, 50)},
    };
    for (const auto& c : truncated) {
        RawSender sender(path);
        ASSERT_TRUE(sender.connected()) << c.name;
        sender.send(c.bytes);
        sender.endSending(); // the sender gives up early
        EXPECT_EQ(sender.result(), std::nullopt) << c.name << ": closed without an answer";
    }

    // A stalled sender keeps its connection open until its deadline has
    // passed, and is then given up on without an answer.
    RawSender stalled(path);
    ASSERT_TRUE(stalled.connected());
    stalled.send(message(17, 100, 50));
    EXPECT_EQ(stalled.result(), std::nullopt);
    EXPECT_TRUE(stalled.closedByWindow());

    EXPECT_TRUE(rec.received().empty());
    EXPECT_TRUE(rec.refused().empty());
}

TEST(HandOverServer, IdleOrStalledPeersNeverDelayAWellBehavedSender)
{
    // Each peer below would hold the connection for the whole deadline, far
    // longer than the sender waits: the sender is served only if the server
    // serves connections side by side.
    const struct {
        const char* name;
        std::size_t peers;
        std::vector<unsigned char> bytes; // what each peer sends, then it stalls
    } cases[] = {
        {"16 idle peers", 16, {}},
        {"a peer stalled mid-header", 1, {17, 0, 0}},
        {"a peer stalled mid-message", 1, message(17, 100, 50)},
        {"a peer that sent all but the last byte", 3, message(17, 100, 99)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder dir;
        DirectMainThread main;
        Recorder rec(main, 7);
        const std::string path = dir.path("TTrevantForm");
        ASSERT_EQ(rec.server.start(optionsAt(path, 3600s)), HandOverServer::StartResult::Listening);
        std::vector<std::unique_ptr<RawSender>> peers;
        for (std::size_t i = 0; i < c.peers; ++i) {
            peers.push_back(std::make_unique<RawSender>(path));
            ASSERT_TRUE(peers.back()->connected());
            if (!c.bytes.empty())
                peers.back()->send(c.bytes);
        }
        const SendResult sent = platform::sendHandOver(path, 18, bytesOf(40), 10s);
        ASSERT_EQ(sent.status, SendResult::Status::Delivered) << sent.error;
        EXPECT_EQ(sent.result, 7u);
        ASSERT_EQ(rec.received().size(), 1u);
        EXPECT_EQ(rec.received()[0].dwData, 18u);
    }
}

TEST(HandOverServer, ConnectionsBeyondTheLimitAreClosedAtOnce)
{
    Folder dir;
    DirectMainThread main;
    Recorder rec(main);
    const std::string path = dir.path("TTrevantForm");
    ASSERT_EQ(rec.server.start(optionsAt(path, 3600s)), HandOverServer::StartResult::Listening);

    // The first connections fill the server; the server takes connections
    // in the order they were made.
    std::vector<std::unique_ptr<RawSender>> idle;
    for (std::size_t i = 0; i < platform::MaxHandOverConnections; ++i) {
        idle.push_back(std::make_unique<RawSender>(path));
        ASSERT_TRUE(idle.back()->connected());
    }
    // One more, long before any deadline: closed without an answer.
    RawSender extra(path);
    ASSERT_TRUE(extra.connected());
    EXPECT_EQ(extra.result(), std::nullopt);
    EXPECT_TRUE(extra.closedByWindow());
    const SendResult refused = platform::sendHandOver(path, 2, bytesOf(20), 10s);
    EXPECT_EQ(refused.status, SendResult::Status::NotAccepted) << refused.error;

    // A place that frees up is taken by the next sender.
    idle.front()->close();
    SendResult sent;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The server may see the freed place a moment after the close.
        sent = platform::sendHandOver(path, 3, bytesOf(20), 10s);
        if (sent.status == SendResult::Status::Delivered)
            break;
    }
    EXPECT_EQ(sent.status, SendResult::Status::Delivered) << sent.error;
    ASSERT_EQ(rec.received().size(), 1u);
    EXPECT_EQ(rec.received()[0].dwData, 3u);
}

TEST(HandOverServer, MessageIsAppliedOnlyWhileItsSenderWaits)
{
    // A message the main thread takes up too late is dropped: the sender is
    // told it was not taken, and the window never takes it afterwards.
    {
        Folder dir;
        HeldMainThread main;
        Recorder rec(main);
        const std::string path = dir.path("TTrevantForm");
        ASSERT_EQ(rec.server.start(optionsAt(path, 200ms)), HandOverServer::StartResult::Listening);
        const SendResult sent = platform::sendHandOver(path, 1, bytesOf(40), 10s);
        EXPECT_EQ(sent.status, SendResult::Status::NotAccepted) << sent.error;
        ASSERT_TRUE(main.waitForCall());
        main.runAll();
        EXPECT_TRUE(rec.received().empty());
    }
    // A sender that hung up before the main thread took its message up.
    {
        Folder dir;
        HeldMainThread main;
        Recorder rec(main);
        const std::string path = dir.path("TTrevantForm");
        ASSERT_EQ(rec.server.start(optionsAt(path, 3600s)), HandOverServer::StartResult::Listening);
        RawSender sender(path);
        ASSERT_TRUE(sender.connected());
        sender.send(message(2, 20, 20));
        ASSERT_TRUE(main.waitForCall());
        sender.close();
        main.runAll();
        EXPECT_TRUE(rec.received().empty());
        // A sender that only ended its sending still waits, and is served.
        RawSender waiting(path);
        ASSERT_TRUE(waiting.connected());
        waiting.send(message(3, 20, 20));
        waiting.endSending();
        ASSERT_TRUE(main.waitForCall());
        main.runAll();
        EXPECT_EQ(waiting.result(), 0u);
        ASSERT_EQ(rec.received().size(), 1u);
        EXPECT_EQ(rec.received()[0].dwData, 3u);
    }
}

TEST(HandOverServer, BlockAboveTheLimitIsRefusedWithoutBeingRead)
{
    Folder dir;
    DirectMainThread main;
    Recorder rec(main);
    const std::string path = dir.path("TTrevantForm");
    ASSERT_EQ(rec.server.start(optionsAt(path, 5000ms, 1000)), HandOverServer::StartResult::Listening);

    const SendResult atLimit = platform::sendHandOver(path, 3, bytesOf(1000));
    EXPECT_EQ(atLimit.status, SendResult::Status::Delivered);
    const SendResult above = platform::sendHandOver(path, 4, bytesOf(1001));
    EXPECT_EQ(above.status, SendResult::Status::NotAccepted) << above.error;

    ASSERT_EQ(rec.received().size(), 1u);
    ASSERT_EQ(rec.refused().size(), 1u);
    EXPECT_EQ(rec.refused()[0].reason, HandOverRefusal::TooLarge);
    EXPECT_EQ(rec.refused()[0].dwData, 4u);
    EXPECT_EQ(rec.refused()[0].cbData, 1001u);
}

TEST(HandOverServer, BlockThatCannotBeAllocatedIsRefused)
{
    // The server runs in a child whose address space is capped a little above
    // what it uses, and is sent a header announcing almost 4 GiB.
#ifdef KORDAVA_SANITIZED
    // A sanitizer's allocator reserves terabytes of shadow and bookkeeping
    // address space up front and reports a failed allocation as an error
    // rather than returning it, so the cap cannot be set and the refusal
    // cannot be observed under one.
    GTEST_SKIP() << "needs the plain allocator under a capped address space";
#endif
    Folder dir;
    const std::string path = dir.path("TTrevantForm");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (256u << 20);
        rlimit limit{cap, cap};
        ::setrlimit(RLIMIT_AS, &limit);
        DirectMainThread main;
        Recorder rec(main);
        if (rec.server.start(optionsAt(path, 5000ms, 0xFFFFFFFFu)) != HandOverServer::StartResult::Listening)
            ::_exit(10);
        RawSender sender(path);
        sender.send(message(9, 0xF0000000u, 0));
        const bool answered = sender.result().has_value();
        rec.server.stop();
        const auto refused = rec.refused();
        const bool refusedForMemory =
            refused.size() == 1 && refused[0].reason == HandOverRefusal::NoMemory && refused[0].cbData == 0xF0000000u;
        ::_exit(!answered && refusedForMemory && rec.received().empty() ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(HandOverServer, StaleSocketIsReplacedAndLiveOneIsLeftAlone)
{
    Folder dir;
    const std::string path = dir.path("TTrevantForm");
    {
        // What a window that died leaves behind: a socket file nobody listens on.
        const int fd = boundSocket(path);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    EXPECT_EQ(platform::sendHandOver(path, 1, {}).status, SendResult::Status::NoWindow);

    DirectMainThread main;
    Recorder first(main);
    ASSERT_EQ(first.server.start(optionsAt(path)), HandOverServer::StartResult::Listening) << first.server.error();

    Recorder second(main);
    EXPECT_EQ(second.server.start(optionsAt(path)), HandOverServer::StartResult::AlreadyRunning);
    second.server.stop(); // must not take the first one's socket with it
    EXPECT_EQ(platform::sendHandOver(path, 2, bytesOf(20)).status, SendResult::Status::Delivered);
    EXPECT_EQ(first.received().size(), 1u);
    EXPECT_TRUE(second.received().empty());

    // Once the first has gone, the socket is free for the next window.
    first.server.stop();
    EXPECT_EQ(platform::sendHandOver(path, 3, {}).status, SendResult::Status::NoWindow);
    EXPECT_EQ(second.server.start(optionsAt(path)), HandOverServer::StartResult::Listening);
}

TEST(HandOverServer, PeerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching to another user needs root";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user 'nobody'";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;

    Folder dir;
    ASSERT_EQ(::chmod(dir.dir().c_str(), 0711), 0); // the other user can reach the socket's folder
    const std::string path = dir.path("TTrevantForm");
    DirectMainThread main;
    Recorder rec(main);
    ASSERT_EQ(rec.server.start(optionsAt(path)), HandOverServer::StartResult::Listening);

    // Everything the child needs is prepared before fork: after it, the child
    // only makes system calls.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const auto bytes = message(17, 20, 20);
    enum Outcome { ConnectDenied = 20, ClosedWithoutAnswer = 21, Answered = 22, NoSwitch = 23 };
    auto runAsNobody = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::getuid() != uid)
                ::_exit(NoSwitch);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                ::_exit(ConnectDenied);
            ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            unsigned char answer[4];
            ::_exit(::recv(fd, answer, sizeof answer, MSG_WAITALL) == 4 ? Answered : ClosedWithoutAnswer);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    // As created, the socket file is closed to other users.
    EXPECT_EQ(runAsNobody(), ConnectDenied);
    // Opened up by mistake, the connection is still refused on its credentials.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    EXPECT_EQ(runAsNobody(), ClosedWithoutAnswer);
    EXPECT_EQ(rec.server.refusedPeers(), 1u);
    EXPECT_TRUE(rec.received().empty());

    // The owner is still served.
    EXPECT_EQ(platform::sendHandOver(path, 1, {}).status, SendResult::Status::Delivered);
}

TEST(HandOverServer, StopDropsAMessageThatWaitsForTheMainThread)
{
    Folder dir;
    HeldMainThread main; // never serves the call until the end
    const std::string path = dir.path("TTrevantForm");
    std::optional<SendResult> sent;
    std::thread sender;
    {
        Recorder rec(main);
        ASSERT_EQ(rec.server.start(optionsAt(path)), HandOverServer::StartResult::Listening);
        sender = std::thread([&] { sent = platform::sendHandOver(path, 1, bytesOf(40)); });
        ASSERT_TRUE(main.waitForCall());
        rec.server.stop(); // returns although the main thread never ran the call
        sender.join();
        main.runAll(); // the withdrawn call does nothing
        EXPECT_TRUE(rec.received().empty());
    }
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->status, SendResult::Status::NotAccepted) << sent->error;
}

TEST(HandOverPlace, RuntimeFolderOnlyWhenPrivateElseFallback)
{
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved ? saved : "";
    const std::string fallback = "/tmp/kordava-" + std::to_string(::geteuid());
    Folder dir;
    ASSERT_EQ(::mkdir(dir.path("private").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(dir.path("private").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.path("open").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(dir.path("open").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(dir.path("private").c_str(), dir.path("link").c_str()), 0);
    const std::string priv = dir.path("private");
    const struct {
        const char* name;
        std::optional<std::string> value; // nullopt: unset
        std::string folder;
    } cases[] = {
        {"a private folder of ours", priv, priv},
        {"the same with a trailing slash", priv + "/", priv},
        {"a folder others may enter", dir.path("open"), fallback},
        {"a world-writable folder", "/tmp", fallback},
        {"a link to a private folder", dir.path("link"), fallback},
        {"a folder that does not exist", dir.path("none"), fallback},
        {"unset", std::nullopt, fallback},
        {"empty", "", fallback},
        {"a relative path", "relative/dir", fallback},
    };
    for (const auto& c : cases) {
        if (c.value)
            ::setenv("XDG_RUNTIME_DIR", c.value->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(platform::handOverFolder(), c.folder) << c.name;
        EXPECT_EQ(platform::handOverSocketPath(), c.folder + "/TTrevantForm") << c.name;
        EXPECT_EQ(platform::handOverInRuntimeFolder(), c.folder != fallback) << c.name;
    }
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(HandOverPlace, FallbackFolderIsMadePrivateOrSaysWhyNot)
{
    using platform::HandOverProblem;
    Folder dir;
    std::string error;
    ASSERT_EQ(platform::makePrivateFolder(dir.path("made"), error), HandOverProblem::None) << error;
    struct stat info {};
    ASSERT_EQ(::stat(dir.path("made").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(platform::makePrivateFolder(dir.path("made"), error), HandOverProblem::None); // again: fine

    ASSERT_EQ(::mkdir(dir.path("open").c_str(), 0755), 0);
    ::chmod(dir.path("open").c_str(), 0755);
    EXPECT_EQ(platform::makePrivateFolder(dir.path("open"), error), HandOverProblem::FolderNotPrivate);
    ASSERT_EQ(::symlink(dir.path("made").c_str(), dir.path("link").c_str()), 0);
    EXPECT_EQ(platform::makePrivateFolder(dir.path("link"), error), HandOverProblem::FolderNotAFolder);
    std::ofstream(dir.path("file")) << "x";
    EXPECT_EQ(platform::makePrivateFolder(dir.path("file"), error), HandOverProblem::FolderNotAFolder);

    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(::mkdir(dir.path("theirs").c_str(), 0700), 0);
        ASSERT_EQ(::chown(dir.path("theirs").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        EXPECT_EQ(platform::makePrivateFolder(dir.path("theirs"), error), HandOverProblem::FolderOfAnotherUser);
    }
}

TEST(HandOverServer, LockFileThatIsALinkOrNotOursStopsTheStart)
{
    using platform::HandOverProblem;
    Folder dir;
    DirectMainThread main;
    const std::string path = dir.path("TTrevantForm");
    // A link planted in the lock's place is not followed: what it points at
    // is never created.
    ASSERT_EQ(::symlink(dir.path("planted").c_str(), (path + ".lock").c_str()), 0);
    {
        Recorder rec(main);
        EXPECT_EQ(rec.server.start(optionsAt(path)), HandOverServer::StartResult::Failed);
        EXPECT_EQ(rec.server.problem(), HandOverProblem::LockIsLink) << rec.server.error();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path("planted")));
    EXPECT_EQ(platform::sendHandOver(path, 1, {}).status, SendResult::Status::NoWindow);

    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(::unlink((path + ".lock").c_str()), 0);
        std::ofstream(path + ".lock") << "";
        ASSERT_EQ(::chown((path + ".lock").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        Recorder rec(main);
        EXPECT_EQ(rec.server.start(optionsAt(path)), HandOverServer::StartResult::Failed);
        EXPECT_EQ(rec.server.problem(), HandOverProblem::LockOfAnotherUser) << rec.server.error();
    }
}

// ---- the loop that moves whole buffers, for the server and the client ----

TEST(HandOverTransfer, ANonBlockingSocketMovesABufferInPiecesAndResumesWhereItStopped)
{
    using platform::handover_detail::receiveAll;
    using platform::handover_detail::sendAll;
    using platform::handover_detail::Transfer;
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    // Larger than the socket's buffer, so that the first send stops part way.
    std::vector<unsigned char> out(4 << 20);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<unsigned char>(i * 7 + i / 251);
    std::vector<unsigned char> in(out.size());
    std::size_t sent = 0, got = 0;
    ASSERT_EQ(sendAll(pair[0], out, sent), Transfer::Pending);
    ASSERT_GT(sent, 0u);
    ASSERT_LT(sent, out.size());
    int turns = 0;
    for (Transfer s = Transfer::Pending; s != Transfer::Done; ++turns) {
        ASSERT_LT(turns, 100000);
        ASSERT_NE(receiveAll(pair[1], in, got), Transfer::Failed);
        s = sendAll(pair[0], out, sent);
        ASSERT_TRUE(s == Transfer::Pending || s == Transfer::Done);
    }
    EXPECT_EQ(receiveAll(pair[1], in, got), Transfer::Done);
    EXPECT_EQ(got, in.size());
    EXPECT_TRUE(in == out);

    // Whatever came before the peer closed is kept; the close itself is told.
    const unsigned char two[2] = {1, 2};
    std::size_t twoSent = 0;
    ASSERT_EQ(sendAll(pair[0], two, twoSent), Transfer::Done);
    ::close(pair[0]);
    std::array<unsigned char, 4> four{};
    std::size_t fourGot = 0;
    EXPECT_EQ(receiveAll(pair[1], four, fourGot), Transfer::Closed);
    EXPECT_EQ(fourGot, 2u);
    std::size_t more = 0;
    EXPECT_EQ(sendAll(pair[1], two, more), Transfer::Closed); // a peer gone: no signal, no failure
    ::close(pair[1]);
}

// The client against a window that stops at each step of the exchange in
// turn: the step it stopped at is what the sender is told.
TEST(HandOverClient, EachStepOfTheExchangeReportsItsOwnEnd)
{
    enum class Window { NeverReads, ReadsAndNeverAnswers, ReadsAndCloses, AnswersInPieces };
    const struct {
        Window window;
        std::size_t blockSize;
        SendResult::Status status;
        const char* error;
    } cases[] = {
        {Window::NeverReads, 8 << 20, SendResult::Status::Failed, "timed out sending the message"},
        {Window::ReadsAndNeverAnswers, 100, SendResult::Status::Failed, "timed out waiting for the result"},
        {Window::ReadsAndCloses, 100, SendResult::Status::NotAccepted,
         "the window closed the connection without a result"},
        {Window::AnswersInPieces, 100, SendResult::Status::Delivered, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.window));
        Folder dir;
        const std::string path = dir.path("sock");
        const int listener = boundSocket(path);
        ASSERT_GE(listener, 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        std::atomic<bool> senderDone{false};
        std::thread window([&] {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (c.window != Window::NeverReads) {
                std::vector<unsigned char> message(platform::FrameHeaderSize + c.blockSize);
                std::size_t got = 0;
                while (got < message.size()) {
                    const ssize_t n = ::recv(fd, message.data() + got, message.size() - got, 0);
                    if (n <= 0)
                        break;
                    got += static_cast<std::size_t>(n);
                }
                if (c.window == Window::AnswersInPieces) {
                    const auto answer = platform::encodeResult(0xA1B2C3D4u);
                    ::send(fd, answer.data(), 2, MSG_NOSIGNAL);
                    std::this_thread::sleep_for(50ms);
                    ::send(fd, answer.data() + 2, 2, MSG_NOSIGNAL);
                }
            }
            if (c.window == Window::ReadsAndCloses) {
                ::close(fd);
                return;
            }
            while (!senderDone)
                std::this_thread::sleep_for(5ms);
            ::close(fd);
        });
        const SendResult r = platform::sendHandOver(path, 7, bytesOf(c.blockSize), 300ms);
        senderDone = true;
        window.join();
        ::close(listener);
        EXPECT_EQ(r.status, c.status) << r.error;
        EXPECT_EQ(r.error, c.error);
        if (c.status == SendResult::Status::Delivered) {
            EXPECT_EQ(r.result, 0xA1B2C3D4u);
        }
    }
}
