#pragma once
// The one grammar rule every layer's texts need.
#include <cstdint>

namespace texts {

// The Russian form of a noun after a number: 1 точка, 2 точки, 5 точек, 11
// точек, 21 точка (`one`, `few`, `many`).
inline const char* plural(std::int64_t n, const char* one, const char* few, const char* many)
{
    const std::int64_t last2 = (n < 0 ? -n : n) % 100, last = last2 % 10;
    if (last2 >= 11 && last2 <= 14)
        return many;
    return last == 1 ? one : last >= 2 && last <= 4 ? few : many;
}

} // namespace texts
