// An entry point of a run-time module: whatever its body throws comes back
// as the entry's error, never as an exception into the program.
#include "platform/ModuleEntry.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

TEST(ModuleEntry, WhatTheBodyThrowsBecomesTheError)
{
    struct Case {
        std::function<int()> body;
        int result;
        const char* error;
    };
    const Case cases[] = {
        {[] { return 0; }, 0, ""},
        {[] { return 1; }, 1, ""},
        {[]() -> int { throw std::bad_alloc(); }, 1, "out of memory"},
        {[]() -> int { throw std::runtime_error("no driver"); }, 1, "no driver"},
        {[]() -> int { throw 7; }, 1, "unexpected error"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(platform::moduleEntry(&error, c.body), c.result) << c.error;
        EXPECT_EQ(error, c.error);
    }
}
