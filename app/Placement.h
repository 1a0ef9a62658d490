#pragma once
// Where a window goes beside another: never over it, and within the area of
// the screen that windows may take (without panels and task bars). All in
// frame geometry, title bar and borders included, so that nothing ends up
// under the screen's edge.
#include <QMargins>
#include <QRect>
#include <QSize>

// The frame for a window beside `mainFrame`, right of it, left of it, below or
// above, whichever side gives the larger window (at most `wanted`, a frame
// size); in that order when they give the same. `least` is the smallest frame
// worth having: a side with less room than that is taken only when no side
// has it, and then the one with the most room, cut to `available`.
QRect placeBeside(const QRect& mainFrame, const QRect& available, QSize wanted, QSize least, int gap);

// The client rectangle of a frame, and back, with the frame's margins.
inline QRect clientOf(const QRect& frame, const QMargins& margins) { return frame.marginsRemoved(margins); }
inline QRect frameOf(const QRect& client, const QMargins& margins) { return client.marginsAdded(margins); }
