// The worker thread on Windows: the C locale for numbers whatever the
// process's locale, and the same floating-point unit as the main thread.
#include "platform/EventQueue.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

class Job : public platform::Thread {
public:
    Job(platform::MainThread& main, std::function<void()> body) : Thread(main), body_(std::move(body)) {}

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
