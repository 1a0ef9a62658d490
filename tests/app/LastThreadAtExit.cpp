// Qt's painting hands large fills to a thread pool of its own, whose threads
// are told to end only by a static destructor at exit, and they finish on
// their own after that. The leak checker runs after every other exit handler
// and stops all of the process's threads to read them; a thread still in its
// last instructions can crash the checker's tracer, and the test then fails
// with no leak found. This handler is registered before the pool exists, so
// it runs after the pool's destructor (exit handlers run in reverse order),
// and it waits, a few seconds at most, until this thread is the last.
#if defined(__SANITIZE_ADDRESS__)

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

int threadCount()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 1;
    int count = 0;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(tasks);
    return count;
}

void waitUntilLastThread()
{
    using namespace std::chrono_literals;
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    while (threadCount() > 1 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
}

[[maybe_unused]] const bool registered = std::atexit(waitUntilLastThread) == 0;

} // namespace

#endif
