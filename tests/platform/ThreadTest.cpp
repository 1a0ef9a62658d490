// The worker thread: termination callback on every path, synchronized calls
// on the owner's thread, free on terminate.
#include "platform/EventQueue.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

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
