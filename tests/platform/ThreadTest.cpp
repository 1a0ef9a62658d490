// The worker thread: termination callback on every path, synchronized calls
// on the owner's thread, free on terminate.
#include "platform/EventQueue.h"
#include "platform/Thread.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

class Job : public platform::Thread {
public:
    using Body = std::function<void(Job&)>;
    Job(platform::MainThread& main, Body body, bool* destroyed = nullptr)
        : Thread(main), body_(std::move(body)), destroyed_(destroyed)
    {
    }
    ~Job() override
    {
        if (destroyed_)
            *destroyed_ = true;
    }
    using Thread::Synchronize;

protected:
    void Execute() override { body_(*this); }

private:
    Body body_;
    bool* destroyed_;
};

} // namespace

TEST(Thread, TerminationCallbackRunsOnOwnerThreadAfterEveryOutcome)
{
    const struct {
        const char* name;
        Job::Body body;
        std::string fatal;
    } cases[] = {
        {"returns", [](Job&) {}, ""},
        {"throws std::exception", [](Job&) { throw std::runtime_error("disk on fire"); }, "disk on fire"},
        {"throws something else", [](Job&) { throw 42; }, "unknown error"},
    };
    for (const auto& c : cases) {
        platform::EventQueue queue;
        bool destroyed = false;
        std::thread::id callbackThread;
        std::string fatal;
        auto* job = new Job(queue, c.body, &destroyed);
        job->setFreeOnTerminate(true);
        job->setOnTerminate([&](platform::Thread& t) {
            callbackThread = std::this_thread::get_id();
            fatal = t.fatalError();
            queue.stop();
        });
        job->Start();
        queue.run();
        EXPECT_EQ(callbackThread, std::this_thread::get_id()) << c.name;
        EXPECT_EQ(fatal, c.fatal) << c.name;
        EXPECT_TRUE(destroyed) << c.name;
    }
}

TEST(Thread, SynchronizeRunsOnOwnerThreadAndWaits)
{
    platform::EventQueue queue;
    std::vector<std::thread::id> seen;
    int afterCall = 0;
    Job job(queue, [&](Job& self) {
        for (int i = 0; i < 3; ++i)
            self.Synchronize([&] { seen.push_back(std::this_thread::get_id()); });
        afterCall = static_cast<int>(seen.size()); // the calls have run by now
    });
    job.setOnTerminate([&](platform::Thread&) { queue.stop(); });
    job.Start();
    queue.run();
    ASSERT_EQ(seen.size(), 3u);
    for (auto id : seen)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(afterCall, 3);
}

TEST(Thread, TerminateIsSeenByTheBody)
{
    platform::EventQueue queue;
    int polls = 0;
    Job job(queue, [&](Job& self) {
        while (!self.Terminated())
            ++polls, std::this_thread::yield();
    });
    job.setOnTerminate([&](platform::Thread&) { queue.stop(); });
    job.Start();
    job.Terminate();
    queue.run();
    EXPECT_TRUE(job.Terminated());
}

// Made with localedef and LOCPATH: POSIX only (Windows: windows/ThreadWindowsTest.cpp).
#ifndef _WIN32
TEST(Thread, BodyReadsAndWritesNumbersWithADecimalPointUnderAnyLocale)
{
    // The window's toolkit sets the process locale from the environment; on
    // a Russian desktop that has a decimal comma. Such a locale is made here
    // from the system's locale sources, when it has them.
    const testing_support::TempDir folder("kordava-locale");
    const std::string& dir = folder.dir();
    const std::string command =
        "localedef -i ru_RU -f UTF-8 " + dir + "/ru_RU.UTF-8 >/dev/null 2>&1";
    const bool made = std::system(command.c_str()) == 0;
    std::string before = std::setlocale(LC_ALL, nullptr);
    setenv("LOCPATH", dir.c_str(), 1);
    const bool comma = made && std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr;
    double onOwner = 0;
    if (comma)
        std::sscanf("55.755831", "%lf", &onOwner);

    double read = 0;
    char written[32] = {};
    if (comma) {
        platform::EventQueue queue;
        Job job(queue, [&](Job&) {
            std::sscanf("55.755831", "%lf", &read);
            std::snprintf(written, sizeof written, "%.6f", read);
        });
        job.setOnTerminate([&](platform::Thread&) { queue.stop(); });
        job.Start();
        queue.run();
    }
    std::setlocale(LC_ALL, before.c_str());
    unsetenv("LOCPATH");
    if (!comma)
        GTEST_SKIP() << "no ru_RU locale could be made (package locales)";
    ASSERT_EQ(onOwner, 55.0) << "the owner's locale has a decimal comma";
    EXPECT_EQ(read, 55.755831);
    EXPECT_STREQ(written, "55.755831");
}
#endif

namespace {

// A clock that stands still until the test moves it.
struct ManualClock {
    using duration = std::chrono::steady_clock::duration;
    using time_point = std::chrono::steady_clock::time_point;
    const time_point* at;
    time_point now() const { return *at; }
};

// How many waits skipped between the waits that looked to the end (those
// that looked more than once), from the looks each wait took.
std::vector<int> skipRuns(const std::vector<int>& looksPerWait)
{
    std::vector<int> runs;
    for (int looks : looksPerWait) {
        if (looks > 1)
            runs.push_back(0);
        else if (!runs.empty())
            ++runs.back();
    }
    return runs;
}

} // namespace

TEST(BurstWait, LookThatRunsOutMakesTheNextWaitsSleepAtOnceTwiceAsManyEachTime)
{
    // Under more runnable threads than processors a busy wait only takes the
    // processor away from the thread it waits for: after a look that ran out
    // the next waits must not look, and a look that succeeds ends that.
    using namespace std::chrono_literals;
    ManualClock::time_point at{};
    platform::BasicBurstWait<ManualClock> wait(ManualClock{&at});
    // Each look takes a microsecond by the wait's clock: a wait that looks
    // until 3 us from now looks three times and runs out; one that skips
    // looks once.
    int looks = 0;
    const auto never = [&] {
        ++looks;
        at += 1us;
        return false;
    };
    auto looksOfWaits = [&](int waits) {
        std::vector<int> perWait;
        for (int i = 0; i < waits; ++i) {
            looks = 0;
            EXPECT_FALSE(wait.look(never, at + 3us));
            perWait.push_back(looks);
        }
        return perWait;
    };
    constexpr int Max = static_cast<int>(platform::BurstWait::MaxSkip);
    std::vector<int> doubling;
    int waits = 0;
    for (int skip = 1; skip <= Max; skip *= 2)
        doubling.push_back(skip), waits += 1 + skip;
    doubling.push_back(Max); // and no further
    waits += 1 + Max;
    const std::vector<int> perWait = looksOfWaits(waits);
    EXPECT_EQ(perWait.front(), 3);
    EXPECT_EQ(skipRuns(perWait), doubling);

    EXPECT_TRUE(wait.look([] { return true; }, at + 3us)); // success ends it
    EXPECT_EQ(skipRuns(looksOfWaits(2 + 1 + 2)), (std::vector<int>{1, 2}));
}
