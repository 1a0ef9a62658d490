#pragma once
// The body of an entry point of a module loaded at run time (the GDAL
// module, the preview module). The programs carry their own copy of the C++
// runtime and the modules use the shared one, so an exception must never
// unwind from one into the other: whatever the body throws becomes the
// entry's error.
#include <exception>
#include <new>
#include <string>

namespace platform {

template <class Body>
int moduleEntry(std::string* error, Body body) noexcept
{
    const char* why = "unexpected error";
    try {
        return body();
    } catch (const std::bad_alloc&) {
        why = "out of memory";
    } catch (const std::exception& e) {
        try {
            *error = e.what();
            return 1;
        } catch (...) {
        }
    } catch (...) {
    }
    try {
        *error = why;
    } catch (...) {
    }
    return 1;
}

} // namespace platform
