#include "app/PlaceBeside.h"

#include <algorithm>
#include <array>

namespace {

ScreenRect between(int left, int top, int right, int bottom)
{
    return {left, top, right - left + 1, bottom - top + 1};
}

} // namespace

ScreenRect placeBeside(const ScreenRect& mainFrame, const ScreenRect& available, ScreenSize wanted, ScreenSize least,
                       int gap)
{
    // The room on each side of the main window, within the available area.
    const int top = available.top, bottom = available.bottom();
    const int left = available.left, right = available.right();
    const std::array<ScreenRect, 4> rooms = {
        between(mainFrame.right() + 1 + gap, top, right, bottom), // right
        between(left, top, mainFrame.left - 1 - gap, bottom),     // left
        between(left, mainFrame.bottom() + 1 + gap, right, bottom), // below
        between(left, top, right, mainFrame.top - 1 - gap),       // above
    };
    // In each room the window stands as near the main window as it can: level
    // with its top (beside) or its left edge (below, above), moved in where
    // it would cross the room's edge.
    const auto placeIn = [&](const ScreenRect& room, int side) {
        const int width = std::min(wanted.width, std::max(room.width, 0));
        const int height = std::min(wanted.height, std::max(room.height, 0));
        int x = 0, y = 0;
        switch (side) {
        case 0: x = room.left, y = mainFrame.top; break;
        case 1: x = room.right() + 1 - width, y = mainFrame.top; break;
        case 2: x = mainFrame.left, y = room.top; break;
        default: x = mainFrame.left, y = room.bottom() + 1 - height; break;
        }
        x = std::clamp(x, room.left, std::max(room.left, room.right() + 1 - width));
        y = std::clamp(y, room.top, std::max(room.top, room.bottom() + 1 - height));
        return ScreenRect{x, y, width, height};
    };
    const auto area = [](const ScreenRect& r) {
        return static_cast<long long>(std::max(r.width, 0)) * std::max(r.height, 0);
    };
    const auto enough = [&](const ScreenRect& r) { return r.width >= least.width && r.height >= least.height; };

    int best = -1;
    ScreenRect chosen;
    for (int side = 0; side < 4; ++side) {
        const ScreenRect r = placeIn(rooms[static_cast<std::size_t>(side)], side);
        if (!enough(r))
            continue;
        if (best < 0 || area(r) > area(chosen)) {
            best = side;
            chosen = r;
        }
    }
    if (best >= 0)
        return chosen;
    // No side has room enough: the least frame in the side with the most
    // room, cut to the available area; it may then cover the main window.
    for (int side = 0; side < 4; ++side) {
        const ScreenRect& room = rooms[static_cast<std::size_t>(side)];
        if (best < 0 || area(room) > area(rooms[static_cast<std::size_t>(best)]))
            best = side;
    }
    ScreenRect r = placeIn(rooms[static_cast<std::size_t>(best)], best);
    r.width = std::min(std::max(r.width, least.width), available.width);
    r.height = std::min(std::max(r.height, least.height), available.height);
    r.left = std::clamp(r.left, left, right + 1 - r.width);
    r.top = std::clamp(r.top, top, bottom + 1 - r.height);
    return r;
}
