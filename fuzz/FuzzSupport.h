#pragma once
// What the fuzz targets share: a build job that runs its steps on the
// calling thread and a status sink that keeps nothing, so that one input
// costs no thread and no window.
#include "builder/Potok.h"
#include "builder/StatusSink.h"
#include "platform/Thread.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace fuzzing {

using platform::InlineMainThread;

// Keeps the last line of each kind and counts the calls, enough for the
// targets' checks.
class LastStatus : public StatusSink {
public:
    std::string input, output, alert, outer, inner;
    int progress = -1;
    long calls = 0;
    void showStatus(StatusKind kind, const std::string& t) override
    {
        ++calls;
        switch (kind) {
        case StatusKind::Input:
            input = t;
            return;
        case StatusKind::Output:
            output = t;
            return;
        case StatusKind::Alert:
            alert = t;
            return;
        case StatusKind::Outer:
            outer = t;
            return;
        case StatusKind::Inner:
        case StatusKind::Progress: // shown on the inner zones' line
            inner = t;
            return;
        }
    }
    void showProgress(int p) override
    {
        progress = p;
        ++calls;
    }
};

// A job whose Execute can be called in place.
class InlineJob : public Potok {
public:
    InlineJob(platform::MainThread& mainThread, StatusSink& sink) : Potok(mainThread, sink) {}
    using Potok::Execute;
};

// A property of the code under test does not hold: report it as a crash,
// with the reason, so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

} // namespace fuzzing
