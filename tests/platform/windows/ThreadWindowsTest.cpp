// The worker thread on Windows: the C locale for numbers whatever the
// process's locale, the same floating-point unit as the main thread, and the
// system's lock and condition variable behind its synchronized calls.
#include "platform/EventQueue.h"
#include "platform/Lock.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class Job : public platform::Thread {
public:
    Job(platform::MainThread& main, std::function<void()> body) : Thread(main), body_(std::move(body)) {}
    void call(const std::function<void()>& fn) { Synchronize(fn); }

protected:
    void Execute() override { body_(); }

private:
    std::function<void()> body_;
};

void runOnWorker(const std::function<void()>& body)
{
    platform::EventQueue queue;
    Job job(queue, body);
    job.setOnTerminate([&](platform::Thread&) { queue.stop(); });
    job.Start();
    queue.run();
}

} // namespace

TEST(ThreadWindows, BodyWritesNumbersWithADecimalPointUnderARussianLocale)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const bool comma = std::setlocale(LC_ALL, "Russian_Russia.1251") != nullptr;
    char onOwner[32] = {};
    std::snprintf(onOwner, sizeof onOwner, "%.6f", 55.755831);
    char written[32] = {};
    runOnWorker([&] { std::snprintf(written, sizeof written, "%.6f", 55.755831); });
    std::setlocale(LC_ALL, before.c_str());
    if (!comma || std::strchr(onOwner, ',') == nullptr)
        GTEST_SKIP() << "no Russian locale with a decimal comma here";
    EXPECT_STREQ(written, "55.755831");
}

TEST(ThreadWindows, BodyComputesLongDoublesAsTheMainThreadDoes)
{
    // A thread that Windows starts itself runs the x87 unit at 53 bits; the
    // builder's conversions use long double and would round differently.
    volatile long double three = 3.0L;
    const long double onOwner = 1.0L / three;
    long double onWorker = 0;
    runOnWorker([&] { onWorker = 1.0L / three; });
    EXPECT_EQ(std::memcmp(&onOwner, &onWorker, 10), 0);
}

TEST(ThreadWindows, EveryCallOfABurstHasRunWhenSynchronizeReturns)
{
    // Calls back to back, as a verbose build makes them: a lost wake-up of
    // either side hangs here, a wait that returned early leaves the count
    // behind.
    constexpr int Calls = 20000;
    platform::EventQueue queue;
    int ran = 0;
    int behind = 0;
    Job* self = nullptr;
    Job job(queue, [&] {
        for (int i = 1; i <= Calls; ++i) {
            self->call([&] { ++ran; });
            behind += ran != i;
        }
    });
    self = &job;
    job.setOnTerminate([&](platform::Thread&) { queue.stop(); });
    job.Start();
    queue.run();
    EXPECT_EQ(ran, Calls);
    EXPECT_EQ(behind, 0);
}

TEST(ThreadWindows, TheLockLetsOneThreadInAtATime)
{
    constexpr int Threads = 4;
    constexpr long long Each = 500000;
    platform::Mutex mutex;
    long long count = 0; // not atomic: only the lock keeps each increment whole
    std::atomic<int> waiting{Threads};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&] {
            // All at once, so that they meet at the lock.
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            for (long long i = 0; i < Each; ++i) {
                std::lock_guard lock(mutex);
                ++count;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(count, Threads * Each);
}
