#pragma once
// Where a window goes beside another: never over it, and within the area of
// the screen that windows may take (without panels and task bars). All in
// frame geometry, title bar and borders included, so that nothing ends up
// under the screen's edge. No toolkit: the Qt view and the Windows view both
// place themselves by this rule, each in its own types.

// A rectangle in screen pixels; right and bottom are the last column and row
// inside it.
struct ScreenRect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width - 1; }
    int bottom() const { return top + height - 1; }
    bool intersects(const ScreenRect& o) const
    {
        return width > 0 && height > 0 && o.width > 0 && o.height > 0 && left <= o.right() && o.left <= right() &&
               top <= o.bottom() && o.top <= bottom();
    }
    bool contains(const ScreenRect& o) const
    {
        return o.left >= left && o.top >= top && o.right() <= right() && o.bottom() <= bottom();
    }
};

struct ScreenSize {
    int width = 0, height = 0;
};

// The frame for a window beside `mainFrame`, right of it, left of it, below or
// above, whichever side gives the larger window (at most `wanted`, a frame
// size); in that order when they give the same. `least` is the smallest frame
// worth having: a side with less room than that is taken only when no side
// has it, and then the one with the most room, cut to `available`.
ScreenRect placeBeside(const ScreenRect& mainFrame, const ScreenRect& available, ScreenSize wanted, ScreenSize least,
                       int gap);
