#pragma once
// The placement rule of app/PlaceBeside.h in Qt's types, for the Qt view.
#include "app/PlaceBeside.h"

#include <QMargins>
#include <QRect>
#include <QSize>

inline QRect placeBeside(const QRect& mainFrame, const QRect& available, QSize wanted, QSize least, int gap)
{
    const auto screen = [](const QRect& r) { return ScreenRect{r.left(), r.top(), r.width(), r.height()}; };
    const ScreenRect r = placeBeside(screen(mainFrame), screen(available), ScreenSize{wanted.width(), wanted.height()},
                                     ScreenSize{least.width(), least.height()}, gap);
    return {r.left, r.top, r.width, r.height};
}

// The client rectangle of a frame, and back, with the frame's margins.
inline QRect clientOf(const QRect& frame, const QMargins& margins) { return frame.marginsRemoved(margins); }
inline QRect frameOf(const QRect& client, const QMargins& margins) { return client.marginsAdded(margins); }
