#include "app/Placement.h"

#include <algorithm>
#include <array>

QRect placeBeside(const QRect& mainFrame, const QRect& available, QSize wanted, QSize least, int gap)
{
    // The room on each side of the main window, within the available area.
    const int top = available.top(), bottom = available.bottom();
    const int left = available.left(), right = available.right();
    const std::array<QRect, 4> rooms = {
        QRect(QPoint(mainFrame.right() + 1 + gap, top), QPoint(right, bottom)),  // right
        QRect(QPoint(left, top), QPoint(mainFrame.left() - 1 - gap, bottom)),    // left
        QRect(QPoint(left, mainFrame.bottom() + 1 + gap), QPoint(right, bottom)), // below
        QRect(QPoint(left, top), QPoint(right, mainFrame.top() - 1 - gap)),       // above
    };
    // In each room the window stands as near the main window as it can: level
    // with its top (beside) or its left edge (below, above), moved in where
    // it would cross the room's edge.
    const auto placeIn = [&](const QRect& room, int side) {
        const QSize size(std::min(wanted.width(), std::max(room.width(), 0)),
                         std::min(wanted.height(), std::max(room.height(), 0)));
        QPoint at;
        switch (side) {
        case 0: at = {room.left(), mainFrame.top()}; break;
        case 1: at = {room.right() + 1 - size.width(), mainFrame.top()}; break;
        case 2: at = {mainFrame.left(), room.top()}; break;
        default: at = {mainFrame.left(), room.bottom() + 1 - size.height()}; break;
        }
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
        return QRect(at, size);
    };
    const auto area = [](const QRect& r) { return static_cast<long long>(r.width()) * r.height(); };
    const auto enough = [&](const QRect& r) { return r.width() >= least.width() && r.height() >= least.height(); };

    int best = -1;
    QRect chosen;
    for (int side = 0; side < 4; ++side) {
        const QRect r = placeIn(rooms[static_cast<std::size_t>(side)], side);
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
        const QRect& room = rooms[static_cast<std::size_t>(side)];
        if (best < 0 || area(room) > area(rooms[static_cast<std::size_t>(best)]))
            best = side;
    }
    QRect r = placeIn(rooms[static_cast<std::size_t>(best)], best);
    r.setSize(r.size().expandedTo(least).boundedTo(available.size()));
    r.moveLeft(std::clamp(r.left(), left, right + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), top, bottom + 1 - r.height()));
    return r;
}
